// Foresees the mine fields of the games of one run of the game on a clock the test sets, and plans the keys
// and the screen checks of the real-window tests from them.
//
// usage: delvaro_field_plan GAME...
//        delvaro_field_plan view actual|player N [R,C=STATE...] -- GAME...
//        delvaro_field_plan path R,C R,C
//   GAME  SKILL@HH:MM:SS[.hh]: the skill answer and the time of day when the board is laid, one per game of
//         the run in order (the generator goes on from game to game within a run).
// The first form prints, for every game N, shell assignments (gN_rows, gN_cols, gN_mines, gN_start,
// gN_first_mine, gN_last_mine, gN_mine_cells, gN_to_first_mine, gN_mark_all, gN_mine, gN_count), with the
// field drawn in comments. The second prints the delvaro_screen_check arguments, one a line, that the
// review's view of the real layout or of the player's board shows for game N after play left cells in
// these states: X marked, ? queried, * exploded, 0-8 uncovered, every other cell covered ("mines=X" marks
// every mine). The third prints the arrow keys from one cell to another.
#include "minefield/Minefield.h"
#include "platform/Random.h"
#include "support/FieldBuilder.h"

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

using delvaro::BoardCell;
using delvaro::Minefield;
using delvaro::testing::minesOf;

struct Game {
    float skill = 0;
    std::string clockText;
    float clockSeconds = 0;
    float mineDensity = 0;
    Minefield field;
    std::optional<BoardCell> start;
};

// The skill bands of the skill prompt: below 2 Beginner, exactly 2 (or 0) Novice, above 2 Expert.
void sizeBoard(Game& game) {
    if (game.skill == 0) game.skill = 2;
    if (game.skill > 2) {
        game.field.boardRows = 13;
        game.field.boardCols = 36;
        game.mineDensity = 1.31f;
    } else if (game.skill < 2) {
        game.field.boardRows = 6;
        game.field.boardCols = 12;
        game.mineDensity = 1.13f;
    } else {
        game.field.boardRows = 9;
        game.field.boardCols = 24;
        game.mineDensity = 1.182f;
    }
}

// The time of day as the game reads it: hundredths of a second since midnight, over 100, as a single.
float clockSecondsOf(const std::string& text) {
    int hours = 0, minutes = 0, seconds = 0, hundredths = 0;
    char end = 0;
    const int fields =
        std::sscanf(text.c_str(), "%d:%d:%d.%d%c", &hours, &minutes, &seconds, &hundredths, &end);
    if (fields != 3 && fields != 4) throw std::invalid_argument("not a time HH:MM:SS[.hh]: " + text);
    const long total = ((static_cast<long>(hours) * 60 + minutes) * 60 + seconds) * 100 + hundredths;
    return static_cast<float>(static_cast<double>(total) / 100.0);
}

std::vector<Game> layGames(const std::vector<std::string>& specs) {
    // One generator for the whole run, as the game keeps it: each game seeds it again, but the seed
    // replaces only part of its state.
    delvaro::RandomGenerator random;
    std::vector<Game> games;
    for (const std::string& spec : specs) {
        const auto at = spec.find('@');
        if (at == std::string::npos) throw std::invalid_argument("not SKILL@HH:MM:SS: " + spec);
        Game game;
        game.skill = std::stof(spec.substr(0, at));
        game.clockText = spec.substr(at + 1);
        game.clockSeconds = clockSecondsOf(game.clockText);
        sizeBoard(game);
        delvaro::placeMines(game.field, random, game.clockSeconds, game.mineDensity);
        game.start = delvaro::findStartCell(game.field);
        games.push_back(game);
    }
    return games;
}

// The arrow keys from one cell to another: rows first, then columns.
void appendPath(std::vector<std::string>& keys, BoardCell from, BoardCell to) {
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
    return game.field.boardRows == 6 ? "Beginner" : game.field.boardRows == 9 ? "Novice" : "Expert";
}

void printPlan(const std::vector<Game>& games) {
    for (std::size_t index = 0; index < games.size(); ++index) {
        const Game& game = games[index];
        const Minefield& field = game.field;
        const std::string prefix = "g" + std::to_string(index + 1) + "_";
        const auto mines = minesOf(field);
        std::printf("# Game %zu: %s board %d x %d laid at %s (clock %.2f, seed %.6f): %g mines", index + 1,
                    boardName(game), field.boardCols, field.boardRows, game.clockText.c_str(),
                    static_cast<double>(game.clockSeconds), static_cast<double>(game.clockSeconds) / 3.0,
                    static_cast<double>(field.mineCount));
        if (game.start)
            std::printf(", start cell (%d, %d)\n", game.start->row, game.start->column);
        else
            std::printf(", no start cell\n");
        for (int row = 1; row <= field.boardRows; ++row) {
            std::printf("#  ");
            for (int column = 1; column <= field.boardCols; ++column) {
                const bool isStart = game.start && game.start->row == row && game.start->column == column;
                std::printf(" %c", field.mine(row, column) == 1 ? '*' : isStart ? 'S' : '.');
            }
            std::printf("\n");
        }
        std::printf("%srows=%d\n%scols=%d\n%smines=%g\n", prefix.c_str(), field.boardRows, prefix.c_str(),
                    field.boardCols, prefix.c_str(), static_cast<double>(field.mineCount));
        // Without a start cell the cursor stands on cell (1, 1).
        const BoardCell start = game.start.value_or(BoardCell{1, 1});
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
        for (const BoardCell& mine : mines)
            mineCells.push_back(std::to_string(mine.row) + "," + std::to_string(mine.column));
        std::printf("%smine_cells=%s\n", prefix.c_str(), shellArray(mineCells).c_str());

        std::vector<std::string> markAll;
        BoardCell at = start;
        for (const BoardCell& mine : mines) {
            appendPath(markAll, at, mine);
            markAll.emplace_back("x");
            at = mine;
        }
        std::printf("%smark_all=%s\n", prefix.c_str(), shellArray(markAll).c_str());

        // Row by row: 1 where a mine lies, and the block's count that Enter or Magnetic Detection shows.
        std::vector<std::string> mineFlags, counts;
        for (std::int16_t row = 1; row <= field.boardRows; ++row) {
            for (std::int16_t column = 1; column <= field.boardCols; ++column) {
                mineFlags.push_back(field.mine(row, column) == 1 ? "1" : "0");
                counts.push_back(std::to_string(delvaro::countMinesAround(field, row, column)));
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
    const Minefield& field = game.field;
    auto stateOf = [&](int row, int column) {
        const auto found = states.find({row, column});
        return found == states.end() ? 'C' : found->second;
    };
    std::optional<std::pair<int, int>> exploded;
    for (const auto& [cell, state] : states) {
        if (state == '*') exploded = cell;
    }
    for (int row = 1; row <= field.boardRows; ++row) {
        for (int column = 1; column <= field.boardCols; ++column) {
            const int centreX = 36 + 16 * (column - 1);
            const int centreY = 39 + 16 * (row - 1);
            const int textRow = row + 2;
            const int textColumn = 2 * column + 3;
            const char state = stateOf(row, column);
            if (kind == "actual") {
                // Every text cell is painted, glyph and paper; its last pixel row is the grid line.
                if (field.mine(row, column) == 1) {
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

BoardCell cellOf(const std::string& text) {
    int row = 0, column = 0;
    char end = 0;
    if (std::sscanf(text.c_str(), "%d,%d%c", &row, &column, &end) != 2 || row < 1 || column < 1)
        throw std::invalid_argument("not a cell R,C: " + text);
    return {static_cast<std::int16_t>(row), static_cast<std::int16_t>(column)};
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
            for (const BoardCell& mine : minesOf(game.field)) states[{mine.row, mine.column}] = state;
            continue;
        }
        const BoardCell cell = cellOf(spec.substr(0, equals));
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
