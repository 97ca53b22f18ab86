// The player who only hears: the words it understands, the keys it answers with, its deductions.
#include "support/EarPlayer.h"

#include <cstdlib>
#include <string_view>

namespace delvaro::testing {

namespace {

// Plays the game from the lines it hears alone. Each turn passes the new lines to nextKey, which
// first lets hear update the board picture, the cursor place and the phase, then returns one key:
// the next planned answer to a prompt, or what playKey chooses. playKey reads the board row by row
// from time to time, and otherwise has deduce turn the counts heard into safe cells and mines and
// walks to the nearest one to act on. The board is known only through hear, so a key's result
// counts once its words have come back.
const std::string kUp{'\0', 72};
// Built from a character list because the first character is NUL: the same text as a plain literal
// would end there and give an empty string.
const std::string kDown{'\0', 80};
const std::string kLeft{'\0', 75};
const std::string kRight{'\0', 77};
const std::string kRowKey{'\0', 62};
const std::string kEnter = "\r";

// Reads commands only this often without looking at the whole board again.
constexpr int kCommandsBetweenReads = 12;

// A text shorter than the start compares unequal, since substr stops at the end of the text.
bool startsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

// Gives at least one part: a text without the separator comes back whole, an empty one as a single
// empty part. The separator must not be empty, or nothing would be cut off and the loop would not
// end.
std::vector<std::string> split(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.emplace_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + separator.size());
    }
}

// Reads the leading digits and stops at the first other character, so "5: 1" gives 5; text without
// a number gives 0.
int numberOf(std::string_view text) {
    return std::atoi(std::string(text).c_str());
}

EarPlayer::Cell cellFromWords(std::string_view words) {
    using Shows = EarPlayer::Shows;
    if (words == "covered") return {Shows::Covered, 0};
    if (words == "marked") return {Shows::Marked, 0};
    if (words == "question mark") return {Shows::Queried, 0};
    if (words == "magnetic") return {Shows::Magnetic, 0};
    if (words == "exploded") return {Shows::Exploded, 0};
    // Only a lone digit up to 8 is a count, as a cell has at most eight neighbours; "9" or "10"
    // falls through to the default cell.
    if (words.size() == 1 && words[0] >= '0' && words[0] <= '8') return {Shows::Count, words[0] - '0'};
    return {};
}

} // namespace

// All lines are heard before a key is chosen, so the key answers the latest state. Planned keys go
// out one a call and come before play. An empty result means the player has no answer, and the
// last line heard is kept in puzzles_ to show where it got stuck.
std::string EarPlayer::nextKey(const std::vector<std::string>& heard) {
    for (const std::string& line : heard) hear(line);
    if (!planned_.empty()) {
        std::string key = planned_.front();
        planned_.erase(planned_.begin());
        lastKey_ = key;
        return key;
    }
    lastKey_ = phase_ == Phase::Play ? playKey() : std::string();
    if (lastKey_.empty()) puzzles_.push_back(heard.empty() ? "(nothing heard)" : heard.back());
    return lastKey_;
}

// Prompts are matched first and in every phase, and each replaces whatever was still planned. The
// order of the tests below matters, since each one returns and keeps its line from the looser ones
// after it.
void EarPlayer::hear(const std::string& line) {
    // The prompts, wherever they come.
    if (line == "Press Enter to clear Help.?" ||
        line == "Press Enter to continue. Your score has been reduced?" ||
        line == "Press Enter to toggle between your results & actual. [X] to Exit?" ||
        line == "To delete names from this list, enter the name [or press Enter]?") {
        planned_ = {kEnter};
        return;
    }
    if (line == "Enter a number?") {
        planned_ = {"1", kEnter};
        return;
    }
    if (line == "The real mine layout") {
        planned_ = {"x"};
        return;
    }
    if (line == "Name?") {
        planned_ = {"E", "A", "R", kEnter};
        return;
    }
    if (line == "Enter [R] to run again or [Q] to quit?") {
        planned_ = {"q", kEnter};
        return;
    }
    if (startsWith(line, "Board of ")) {
        // The third and sixth words are the row and column counts, so the line needs at least six
        // words. In known_, -1 stands for not yet known, 0 for no mine and 1 for a mine.
        const std::vector<std::string> words = split(line, " ");
        rows_ = numberOf(words[2]);
        columns_ = numberOf(words[5]);
        board_.assign(static_cast<std::size_t>(rows_ * columns_), Cell{});
        known_.assign(board_.size(), -1);
        phase_ = Phase::Play;
        // A row key left from before must not be taken by playKey for a row already read on this
        // board.
        lastKey_.clear();
        return;
    }
    if (phase_ == Phase::After) {
        if (startsWith(line, "1, ")) tableRows_.push_back(line);
        return;
    }
    if (phase_ != Phase::Play) return;
    if (startsWith(line, "Row ") && line.find(": column") != std::string::npos) {
        hearRow(line);
        return;
    }
    if (startsWith(line, "Uncovered: ")) {
        // The line names no place, so the result belongs to the cell where the cursor was last
        // heard.
        board_[index(cursorRow_, cursorColumn_)] = {Shows::Count, numberOf(line.substr(11))};
        return;
    }
    if (line == "Marked") {
        board_[index(cursorRow_, cursorColumn_)] = {Shows::Marked, 0};
        return;
    }
    if (line == "Question mark") {
        board_[index(cursorRow_, cursorColumn_)] = {Shows::Queried, 0};
        return;
    }
    if (startsWith(line, "Magnetic Detection: ")) {
        // The count covers the cell's whole block, the cell itself too; its M stands there afterwards.
        magneticCounts_.push_back({std::vector<int>(), numberOf(line.substr(20))});
        for (const int cell : around(cursorRow_, cursorColumn_, true))
            magneticCounts_.back().cells.push_back(cell);
        board_[index(cursorRow_, cursorColumn_)] = {Shows::Magnetic, 0};
        return;
    }
    if (startsWith(line, "A mine at row ")) {
        phase_ = Phase::After;
        return;
    }
    // A place: "covered, row 3, column 5", "covered, column 6", "2, row 4", "Top edge: covered, row 1, ...".
    const bool cursorWords =
        line.find(", row ") != std::string::npos || line.find(", column ") != std::string::npos;
    // Lines starting with "Row " or "Column " also hold these words, but their first part is no
    // cell description, and hearPlace would write it over the cell.
    if (cursorWords && !startsWith(line, "Row ") && !startsWith(line, "Column ")) hearPlace(line);
}

// Only the coordinates named change: with the cursor in row 3, "covered, column 6" means row 3,
// column 6. Nothing is written to the board until both coordinates have been heard.
void EarPlayer::hearPlace(const std::string& words) {
    std::string_view place = words;
    const std::size_t edge = place.find(" edge: ");
    if (edge != std::string_view::npos) place.remove_prefix(edge + 7);
    const std::vector<std::string> parts = split(place, ", ");
    for (std::size_t part = 1; part < parts.size(); ++part) {
        if (startsWith(parts[part], "row ")) cursorRow_ = numberOf(parts[part].substr(4));
        if (startsWith(parts[part], "column ")) cursorColumn_ = numberOf(parts[part].substr(7));
    }
    if (cursorRow_ >= 1 && cursorColumn_ >= 1)
        board_[index(cursorRow_, cursorColumn_)] = cellFromWords(parts[0]);
}

// Writes a whole row without moving the cursor. "Row 3: columns 1 to 4 covered, 5: 1" gives row 3,
// then covered for columns 1 to 4 and a count of 1 for column 5.
void EarPlayer::hearRow(const std::string& words) {
    const std::size_t colon = words.find(": ");
    const int row = numberOf(std::string_view(words).substr(4, colon - 4));
    for (std::string item : split(std::string_view(words).substr(colon + 2), ", ")) {
        if (startsWith(item, "columns ")) item.erase(0, 8);
        if (startsWith(item, "column ")) item.erase(0, 7);
        // "5: 1", "1 to 4 covered" or "2 to 4: 0".
        const std::size_t to = item.find(" to ");
        const std::size_t itemColon = item.find(": ");
        int first = 0;
        int last = 0;
        std::string shows;
        // The " to " marks a range only when it comes before the item's colon; after the colon it
        // would belong to the description.
        if (to != std::string::npos && (itemColon == std::string::npos || to < itemColon)) {
            first = numberOf(item.substr(0, to));
            const std::string rest = item.substr(to + 4);
            const std::size_t end = rest.find_first_not_of("0123456789");
            last = numberOf(rest.substr(0, end));
            shows = rest.substr(end);
            if (startsWith(shows, ": ")) shows.erase(0, 2);
            if (startsWith(shows, " ")) shows.erase(0, 1);
        } else {
            first = last = numberOf(item.substr(0, itemColon));
            shows = item.substr(itemColon + 2);
        }
        const Cell cell = cellFromWords(shows);
        // Words not understood are kept with their whole line, so that a failure shows what was
        // said.
        if (cell.shows == Shows::Unknown) puzzles_.push_back(words);
        for (int column = first; column <= last; ++column) board_[index(row, column)] = cell;
    }
}

// Rows and columns count from 1, and cells beyond the edges are left out, so a rule never names a
// cell that is not there.
std::vector<int> EarPlayer::around(int row, int column, bool withItself) const {
    std::vector<int> cells;
    for (int r = row - 1; r <= row + 1; ++r) {
        for (int c = column - 1; c <= column + 1; ++c) {
            if (r < 1 || r > rows_ || c < 1 || c > columns_) continue;
            if (r == row && c == column && !withItself) continue;
            cells.push_back(static_cast<int>(index(r, c)));
        }
    }
    return cells;
}

void EarPlayer::deduce() {
    // Every count heard is a rule on the cells not yet known: singly, then each pair whose unknown cells
    // nest, until nothing more comes of them.
    for (std::size_t cell = 0; cell < board_.size(); ++cell) {
        // What is heard overrides an earlier deduction. A magnetic cell is taken as free of a
        // mine, which lets playKey uncover it later.
        if (board_[cell].shows == Shows::Count || board_[cell].shows == Shows::Magnetic) known_[cell] = 0;
        if (board_[cell].shows == Shows::Marked) known_[cell] = 1;
    }
    for (bool changed = true; changed;) {
        changed = false;
        // A copy, because the rules are cut down below, while the counts heard must stay whole for
        // the next round.
        std::vector<Constraint> rules = magneticCounts_;
        for (int row = 1; row <= rows_; ++row) {
            for (int column = 1; column <= columns_; ++column) {
                const Cell& here = board_[index(row, column)];
                if (here.shows == Shows::Count) rules.push_back({around(row, column, false), here.count});
            }
        }
        // Each rule down to its unknown cells and the mines still among them.
        for (Constraint& rule : rules) {
            // A count of 3 with one neighbour known as a mine and two unknown becomes 2 mines
            // among 2 cells, so both are mines.
            std::vector<int> unknown;
            for (const int cell : rule.cells) {
                if (known_[static_cast<std::size_t>(cell)] == 1) --rule.mines;
                if (known_[static_cast<std::size_t>(cell)] == -1) unknown.push_back(cell);
            }
            rule.cells = unknown;
        }
        // Only a cell that was still unknown counts as a change. Each further round has therefore
        // settled at least one cell, which is what ends the loop.
        const auto settle = [&](const std::vector<int>& cells, int value) {
            for (const int cell : cells) {
                if (known_[static_cast<std::size_t>(cell)] != -1) continue;
                known_[static_cast<std::size_t>(cell)] = value;
                changed = true;
            }
        };
        for (const Constraint& rule : rules) {
            if (rule.cells.empty()) continue;
            if (rule.mines == 0) settle(rule.cells, 0);
            if (rule.mines == static_cast<int>(rule.cells.size())) settle(rule.cells, 1);
        }
        // The rules still list cells just settled, so they are built again before the costlier
        // comparison of pairs.
        if (changed) continue;
        for (const Constraint& small : rules) {
            for (const Constraint& large : rules) {
                // The smaller rule must have strictly fewer cells, which also keeps a rule from
                // being compared with itself and leaves at least one cell in the rest.
                if (small.cells.empty() || small.cells.size() >= large.cells.size()) continue;
                std::vector<int> rest;
                bool nested = true;
                for (const int cell : small.cells) {
                    bool found = false;
                    for (const int other : large.cells) found = found || other == cell;
                    nested = nested && found;
                }
                if (!nested) continue;
                for (const int cell : large.cells) {
                    bool inSmall = false;
                    for (const int other : small.cells) inSmall = inSmall || other == cell;
                    if (!inSmall) rest.push_back(cell);
                }
                // With 1 mine in {a, b} and 1 in {a, b, c}, c has 0 and is safe; with 2 in {a, b,
                // c}, c is a mine.
                const int restMines = large.mines - small.mines;
                if (restMines == 0) settle(rest, 0);
                if (restMines == static_cast<int>(rest.size())) settle(rest, 1);
            }
        }
    }
}

// One key for one step, rows before columns; empty once the cursor is there.
std::string EarPlayer::stepTowards(int row, int column) const {
    if (cursorRow_ > row) return kUp;
    if (cursorRow_ < row) return kDown;
    if (cursorColumn_ > column) return kLeft;
    if (cursorColumn_ < column) return kRight;
    return {};
}

std::string EarPlayer::playKey() {
    if (finished_) return {};
    // A reading of the whole board: from the top row down, the row key on each.
    if (reading_) {
        // The row key sent last has been answered by now, so the last row is in the board. This
        // branch returns no key: play goes on below with the fresh reading.
        if (lastKey_ == kRowKey && readRow_ == rows_) {
            reading_ = false;
            ++boardReads_;
            commandsSinceRead_ = 0;
            if (onBoardRead) onBoardRead(*this);
        } else if (lastKey_ == kRowKey) {
            ++readRow_;
            // On three rows a reading goes row key, down, row key, down, row key.
            return kDown;
        } else if (cursorRow_ != readRow_) {
            return stepTowards(readRow_, cursorColumn_);
        } else {
            return kRowKey;
        }
    }
    // Only commands on a cell count towards the next reading; cursor steps do not.
    if (readPending_ || commandsSinceRead_ >= kCommandsBetweenReads) {
        readPending_ = false;
        reading_ = true;
        readRow_ = 1;
        return cursorRow_ == 1 ? kRowKey : stepTowards(1, cursorColumn_);
    }
    // The start cell's block holds no mine: Magnetic Detection on it says so, and leaves its M to be read.
    if (!detected_) {
        detected_ = true;
        readPending_ = true;
        ++commandsSinceRead_;
        return "m";
    }
    deduce();
    // The nearest cell there is something to do on: uncover a safe one, mark a mine.
    int best = -1;
    int bestDistance = 0;
    for (int row = 1; row <= rows_; ++row) {
        for (int column = 1; column <= columns_; ++column) {
            const std::size_t cell = index(row, column);
            const Shows shows = board_[cell].shows;
            // A cell with a question mark is not uncovered here, but a known mine that carries one
            // still gets its mark.
            const bool toUncover = known_[cell] == 0 && (shows == Shows::Covered || shows == Shows::Magnetic);
            const bool toMark = known_[cell] == 1 && shows != Shows::Marked;
            if (!toUncover && !toMark) continue;
            const int distance = std::abs(row - cursorRow_) + std::abs(column - cursorColumn_);
            // On equal distance the first cell found stays, the upper row first and then the left
            // column.
            if (best < 0 || distance < bestDistance) {
                best = static_cast<int>(cell);
                bestDistance = distance;
            }
        }
    }
    if (best < 0) {
        // Every cell settled: one last reading, then the search is declared finished.
        bool settled = true;
        for (std::size_t cell = 0; cell < board_.size(); ++cell) settled = settled && known_[cell] != -1;
        if (!settled) gaveUp_ = true;
        // Anything done since the last reading is read back before finishing. The pending flag
        // sends the inner call straight into a reading, so it goes one level deep, and the count
        // at 0 lets the search end afterwards if nothing new turns up.
        if (commandsSinceRead_ > 0) {
            readPending_ = true;
            commandsSinceRead_ = 0;
            return playKey();
        }
        finished_ = true;
        phase_ = Phase::After;
        return "f";
    }
    // Undoes the row-by-row cell number: with 8 columns, 19 is row 3, column 4.
    const int row = best / columns_ + 1;
    const int column = best % columns_ + 1;
    // The target is not stored but chosen again on the next call, so words heard on the way can
    // change it.
    if (const std::string step = stepTowards(row, column); !step.empty()) return step;
    ++commandsSinceRead_;
    if (known_[static_cast<std::size_t>(best)] == 0) return kEnter;
    // The first mine found gets a question mark first, read back with the board, then its mark.
    if (!queried_) {
        // The cell stays a known mine without a mark, so a later call comes back to it and sends
        // the mark.
        queried_ = true;
        readPending_ = true;
        return "?";
    }
    return "x";
}

} // namespace delvaro::testing
