// Plans the keys and the screen checks of the real-window tests from the mine fields of the games they play
// on a clock the test sets. The fields are facts written here, not worked out by the game's code: a wrong
// mine, count or start cell in the game shows as a failed check on the window.
//
// usage: delvaro_field_plan GAME...
//        delvaro_field_plan view actual|player N [R,C=STATE...] -- GAME...
//        delvaro_field_plan path R,C R,C
//   GAME  SKILL@HH:MM:SS: the skill answer and the time of day when the board is laid, one per game of the
//         run in order (the generator goes on from game to game within a run).
// The first form prints, for every game N, shell assignments (gN_rows, gN_cols, gN_mines, gN_start,
// gN_first_mine, gN_last_mine, gN_mine_cells, gN_to_first_mine, gN_mark_all, gN_mine, gN_count), with the
// field drawn in comments. The second prints the delvaro_screen_check arguments, one a line, that the
// review's view of the real layout or of the player's board shows for game N after play left cells in
// these states: X marked, ? queried, * exploded, 0-8 uncovered, every other cell covered ("mines=X" marks
// every mine). The third prints the arrow keys from one cell to another.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

struct Cell {
    int row = 0;
    int column = 0;
};

// One game's field as the game must lay it: a row of text for each board row, '*' for a mine, 'S' for the
// start cell, '.' for any other cell.
struct KnownGame {
    const char* spec;
    std::vector<std::string_view> rows;
};

// The runs that the tests play, each the games of one run of the program in order. Every field was worked
// out apart from the game's code, from the game's rules: the generator's state 0x50000 at program start,
// its seed from the clock reading over 3 replacing bits 8 to 23 of the state, one draw a cell row by row,
// a mine where the draw times the skill's density is 1 or more; the start cell the first cell off the
// border whose 3 x 3 block holds no mine.
const std::vector<std::vector<KnownGame>> kKnownRuns = {
    {{"1@10:00:00",
      {".*..........", // 9 mines
       "...*.S..*...", "*...........", "..........*.", ".*..........", "*.....**...."}}},
    {{"1@11:00:00",
      {".......*....", // 5 mines
       "*.S.......*.", ".........*..", "............", "............", "...........*"}},
     {"1@11:10:00",
      {"....*......*", // 7 mines
       "....*.S.....", ".*.......*..", "............", "............", "...*......*."}},
     {"2@11:20:00",
      {".......*.........**.....", // 26 mines
       "...*.*...S..............", "..*.........*...*.......", "*..*......*.....*..*.*..",
       "..........**.....*.*....", ".........*..............", "....*....*.*....*.......",
       "....................**..", ".....................*.."}}},
    {{"1@12:00:00",
      {"..*....*.**.", // 10 mines
       "....S...**..", "..*.........", "........*...", ".*..........", "....*......."}}},
    {{"1@13:00:00",
      {"............", // 6 mines
       ".S......**..", "............", "*.....*.....", ".....**.....", "............"}}},
};

struct Game {
    std::string spec;
    int rows = 0;
    int cols = 0;
    std::vector<std::string_view> field;
    std::optional<Cell> start;

    bool mine(int row, int column) const {
        return field[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)] == '*';
    }
    // The mined cells, row by row.
    std::vector<Cell> mines() const {
        std::vector<Cell> cells;
        for (int row = 1; row <= rows; ++row) {
            for (int column = 1; column <= cols; ++column) {
                if (mine(row, column)) cells.push_back({row, column});
            }
        }
        return cells;
    }
    // The mines of the 3 x 3 block around the cell, the cell's own included, cut off at the board's edges:
    // what Enter and Magnetic Detection show.
    int count(int row, int column) const {
        int mines = 0;
        for (int r = std::max(row - 1, 1); r <= std::min(row + 1, rows); ++r) {
            for (int c = std::max(column - 1, 1); c <= std::min(column + 1, cols); ++c) mines += mine(r, c);
        }
        return mines;
    }
};

Game gameOf(const KnownGame& known) {
    Game game;
    game.spec = known.spec;
    game.field = known.rows;
    game.rows = static_cast<int>(known.rows.size());
    game.cols = static_cast<int>(known.rows.front().size());
    for (int row = 1; row <= game.rows; ++row) {
        const std::string_view text = known.rows[static_cast<std::size_t>(row - 1)];
        if (static_cast<int>(text.size()) != game.cols)
            throw std::logic_error("a field row of the wrong size");
        const auto at = text.find('S');
        if (at != std::string_view::npos) game.start = Cell{row, static_cast<int>(at) + 1};
    }
    return game;
}

// The games of a run: a known run that begins with these games, in this order.
std::vector<Game> layGames(const std::vector<std::string>& specs) {
    for (const auto& run : kKnownRuns) {
        if (run.size() < specs.size()) continue;
        bool same = true;
        for (std::size_t index = 0; index < specs.size() && same; ++index)
            same = specs[index] == run[index].spec;
        if (!same) continue;
        std::vector<Game> games;
        for (std::size_t index = 0; index < specs.size(); ++index) games.push_back(gameOf(run[index]));
        return games;
    }
    std::string text;
    for (const std::string& spec : specs) text += " " + spec;
    throw std::invalid_argument("no field is written down for the run" + text +
                                ": work it out from the rules and add it to kKnownRuns");
}

// The arrow keys from one cell to another: rows first, then columns.
void appendPath(std::vector<std::string>& keys, Cell from, Cell to) {
    for (int row = from.row; row < to.row; ++row) keys.emplace_back("Down");
    for (int row = from.row; row > to.row; --row) keys.emplace_back("Up");
    for (int column = from.column; column < to.column; ++column) keys.emplace_back("Right");
    for (int column = from.column; column > to.column; --column) keys.emplace_back("Left");
}

std::string shellArray(const std::vector<std::string>& items) {
    std::string text = "(";
    for (std::size_t index = 0; index < items.size(); ++index) text += (index ? " " : "") + items[index];
    return text + ")";
}

const char* boardName(const Game& game) {
    return game.rows == 6 ? "Beginner" : game.rows == 9 ? "Novice" : "Expert";
}

void printPlan(const std::vector<Game>& games) {
    for (std::size_t index = 0; index < games.size(); ++index) {
        const Game& game = games[index];
        // Appended, not a literal put before a string: GCC 12 warns of that in an optimised build.
        std::string prefix = "g";
        prefix += std::to_string(index + 1);
        prefix += '_';
        const auto mines = game.mines();
        std::printf("# Game %zu: %s board %d x %d laid at %s: %zu mines", index + 1, boardName(game),
                    game.cols, game.rows, game.spec.c_str(), mines.size());
        if (game.start)
            std::printf(", start cell (%d, %d)\n", game.start->row, game.start->column);
        else
            std::printf(", no start cell\n");
        for (int row = 1; row <= game.rows; ++row) {
            std::printf("#  ");
            for (int column = 1; column <= game.cols; ++column)
                std::printf(
                    " %c",
                    game.field[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)]);
            std::printf("\n");
        }
        std::printf("%srows=%d\n%scols=%d\n%smines=%zu\n", prefix.c_str(), game.rows, prefix.c_str(),
                    game.cols, prefix.c_str(), mines.size());
        // Without a start cell the cursor stands on cell (1, 1).
        const Cell start = game.start.value_or(Cell{1, 1});
        std::printf("%sstart=(%d %d)\n", prefix.c_str(), start.row, start.column);

        std::vector<std::string> toFirstMine;
        if (!mines.empty()) {
            std::printf("%sfirst_mine=(%d %d)\n", prefix.c_str(), mines.front().row, mines.front().column);
            std::printf("%slast_mine=(%d %d)\n", prefix.c_str(), mines.back().row, mines.back().column);
            appendPath(toFirstMine, start, mines.front());
        } else {
            std::printf("%sfirst_mine=()\n%slast_mine=()\n", prefix.c_str(), prefix.c_str());
        }
        std::printf("%sto_first_mine=%s\n", prefix.c_str(), shellArray(toFirstMine).c_str());

        std::vector<std::string> mineCells;
        for (const Cell& mine : mines)
            mineCells.push_back(std::to_string(mine.row) + "," + std::to_string(mine.column));
        std::printf("%smine_cells=%s\n", prefix.c_str(), shellArray(mineCells).c_str());

        std::vector<std::string> markAll;
        Cell at = start;
        for (const Cell& mine : mines) {
            appendPath(markAll, at, mine);
            markAll.emplace_back("x");
            at = mine;
        }
        std::printf("%smark_all=%s\n", prefix.c_str(), shellArray(markAll).c_str());

        // Row by row: 1 where a mine lies, and the block's count that Enter or Magnetic Detection shows.
        std::vector<std::string> mineFlags, counts;
        for (int row = 1; row <= game.rows; ++row) {
            for (int column = 1; column <= game.cols; ++column) {
                mineFlags.push_back(game.mine(row, column) ? "1" : "0");
                counts.push_back(std::to_string(game.count(row, column)));
            }
        }
        std::printf("%smine=%s\n%scount=%s\n", prefix.c_str(), shellArray(mineFlags).c_str(), prefix.c_str(),
                    shellArray(counts).c_str());
    }
}

// One check for delvaro_screen_check, an argument a line.
void printCheck(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) std::printf("%s\n", argument.c_str());
}

void printGlyph(int textRow, int textColumn, const std::string& text, int ink, int paper, int lines) {
    printCheck({"glyph", std::to_string(textRow), std::to_string(textColumn), text, std::to_string(ink),
                std::to_string(paper), std::to_string(lines)});
}

void printPixel(int x, int y, int colour) {
    printCheck({"pixel", std::to_string(x), std::to_string(y), std::to_string(colour)});
}

// Glyph 15 of code page 437, the mine of the real layout.
constexpr const char* kMineGlyph = "\u263C";

void printView(const Game& game, const std::string& kind, const std::map<std::pair<int, int>, char>& states) {
    auto stateOf = [&](int row, int column) {
        const auto found = states.find({row, column});
        return found == states.end() ? 'C' : found->second;
    };
    std::optional<std::pair<int, int>> exploded;
    for (const auto& [cell, state] : states) {
        if (state == '*') exploded = cell;
    }
    for (int row = 1; row <= game.rows; ++row) {
        for (int column = 1; column <= game.cols; ++column) {
            const int centreX = 36 + 16 * (column - 1);
            const int centreY = 39 + 16 * (row - 1);
            const int textRow = row + 2;
            const int textColumn = 2 * column + 3;
            const char state = stateOf(row, column);
            if (kind == "actual") {
                // Every text cell is painted, glyph and paper; its last pixel row is the grid line.
                if (game.mine(row, column)) {
                    const int ink = state == 'X' ? 2 : state == '?' ? 14 : 4;
                    printGlyph(textRow, textColumn, kMineGlyph, ink, 0, 15);
                } else {
                    printGlyph(textRow, textColumn, " ", 15, 0, 15);
                }
                continue;
            }
            // The player's board: the blast over the exploded cell reaches into its eight neighbours, whose
            // glyphs are therefore not checked; the exploded cell itself by three pixels that the blast
            // leaves alone or is known to change.
            if (exploded && std::abs(exploded->first - row) <= 1 &&
                std::abs(exploded->second - column) <= 1) {
                if (state == '*') {
                    printPixel(centreX + 5, centreY, 0);     // the outer ring's rightmost point
                    printPixel(centreX + 3, centreY, 7);     // the cover between the rings
                    printPixel(centreX - 1, centreY - 1, 5); // the blast's centre, colour 2, over the cover
                }
                continue;
            }
            // Glyphs come out in their colour XOR 7 on the grey cover, which ends above the cell's last two
            // pixel rows.
            switch (state) {
            case 'X':
                printGlyph(textRow, textColumn, "X", 3 ^ 7, 7, 14);
                break;
            case '?':
                printGlyph(textRow, textColumn, "?", 14 ^ 7, 7, 14);
                break;
            case 'C':
                printGlyph(textRow, textColumn, " ", 15, 7, 14);
                break;
            default:
                if (state >= '0' && state <= '8')
                    printGlyph(textRow, textColumn, std::string(1, state), 6 ^ 7, 7, 14);
                else
                    throw std::invalid_argument(std::string("unknown cell state ") + state);
            }
        }
    }
}

Cell cellOf(const std::string& text) {
    int row = 0, column = 0;
    char end = 0;
    if (std::sscanf(text.c_str(), "%d,%d%c", &row, &column, &end) != 2 || row < 1 || column < 1)
        throw std::invalid_argument("not a cell R,C: " + text);
    return {row, column};
}

int run(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) throw std::invalid_argument("no games given");
    if (args.front() == "path") {
        if (args.size() != 3) throw std::invalid_argument("path needs two cells");
        std::vector<std::string> keys;
        appendPath(keys, cellOf(args[1]), cellOf(args[2]));
        for (std::size_t index = 0; index < keys.size(); ++index)
            std::printf("%s%s", index ? " " : "", keys[index].c_str());
        std::printf("\n");
        return 0;
    }
    if (args.front() != "view") {
        printPlan(layGames(args));
        return 0;
    }
    if (args.size() < 4) throw std::invalid_argument("view needs a kind, a game number and --");
    const std::string kind = args[1];
    if (kind != "actual" && kind != "player") throw std::invalid_argument("view is actual or player");
    const std::size_t gameNumber = std::stoul(args[2]);
    std::size_t index = 3;
    std::vector<std::string> cellSpecs;
    for (; index < args.size() && args[index] != "--"; ++index) cellSpecs.push_back(args[index]);
    if (index == args.size()) throw std::invalid_argument("view needs -- before the games");
    const auto games = layGames({args.begin() + static_cast<long>(index) + 1, args.end()});
    if (gameNumber < 1 || gameNumber > games.size()) throw std::invalid_argument("no such game");
    const Game& game = games[gameNumber - 1];

    std::map<std::pair<int, int>, char> states;
    for (const std::string& spec : cellSpecs) {
        const auto equals = spec.find('=');
        if (equals == std::string::npos || equals + 2 != spec.size())
            throw std::invalid_argument("not R,C=STATE: " + spec);
        const char state = spec.back();
        if (std::string_view("X?*012345678").find(state) == std::string_view::npos)
            throw std::invalid_argument("unknown cell state in " + spec);
        if (spec.substr(0, equals) == "mines") {
            for (const Cell& mine : game.mines()) states[{mine.row, mine.column}] = state;
            continue;
        }
        const Cell cell = cellOf(spec.substr(0, equals));
        states[{cell.row, cell.column}] = state;
    }
    printView(game, kind, states);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "delvaro_field_plan: %s\n", error.what());
        return 2;
    }
}
