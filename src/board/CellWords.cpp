// The board in words: a cell, a place, lines of cells, the neighbours, the board's size.
#include "board/CellWords.h"

#include "board/Cells.h"

#include "platform/WordWriter.h"

#include <array>

namespace delvaro {

namespace {

// One step from a cell to a neighbour. Rows grow downwards and columns to the right, so a rowStep
// of -1 is the row above; neighbourWords adds both steps to the cursor's place.
struct Direction {
    std::string_view name;
    int rowStep;
    int columnStep;
};

// Clockwise from straight up, the order the neighbours are always said in.
constexpr std::array<Direction, 8> kDirections = {{
    {"up", -1, 0},
    {"up right", -1, 1},
    {"right", 0, 1},
    {"down right", 1, 1},
    {"down", 1, 0},
    {"down left", 1, -1},
    {"left", 0, -1},
    {"up left", -1, -1},
}};

// Texts with static storage, so that cellWords can return a view of a count that stays valid after
// the call without building a string.
constexpr std::array<std::string_view, 10> kDigits = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};

// Room for any line of cells: per cell at most "36 to 36: question mark, ".
constexpr std::size_t kLineRoom = 16 + kMostLineCells * 28;

// Among the texts cellWords gives, only the counts begin with a digit, so the first character
// decides. The test for empty has to come first, as shows[0] needs a character to read.
bool isCount(std::string_view shows) {
    return !shows.empty() && shows[0] >= '0' && shows[0] <= '9';
}

// Finds each longest run of equal neighbours and writes it as one item, turning indexes from 0
// into numbers from 1. For "0", "covered", "covered" the first pass has first = last = 0 and
// writes "column 1: 0"; the second has first = 1, last = 2 and adds ", 2 to 3 covered". An empty
// span writes nothing.
void writeRuns(WordWriter& words, std::string_view unit, std::span<const std::string_view> shows) {
    std::size_t first = 0;
    while (first < shows.size()) {
        std::size_t last = first;
        while (last + 1 < shows.size() && shows[last + 1] == shows[first]) ++last;
        // Only the first item names the unit, in the plural when that item is itself a run,
        // whatever the later items are.
        const bool firstItem = first == 0;
        if (!firstItem) words.add(", ");
        if (last == first) {
            if (firstItem) words.add(unit).add(' ');
            words.add(static_cast<long>(first + 1)).add(": ").add(shows[first]);
        } else {
            if (firstItem) words.add(unit).add("s ");
            // A run of counts takes a colon, so that its last number and its count do not run together.
            words.add(static_cast<long>(first + 1)).add(" to ").add(static_cast<long>(last + 1));
            words.add(isCount(shows[first]) ? ": " : " ").add(shows[first]);
        }
        first = last + 1;
    }
}

std::string lineWords(std::string_view name, int number, std::string_view unit,
                      std::span<const std::string_view> shows) {
    WordWriter words(kLineRoom);
    words.add(name).add(' ').add(number).add(": ");
    writeRuns(words, unit, shows);
    return words.take();
}

} // namespace

// The magnetic flag wins over whatever state the cell holds. The named states must all be ruled
// out before the last line, which takes what is left for a count: 3 gives the character '3', then
// index 3 of kDigits.
std::string_view cellWords(float cellState, bool showsMagnetic) {
    if (showsMagnetic) return "magnetic";
    if (cellState == CellState::Marked) return "marked";
    if (cellState == CellState::Queried) return "question mark";
    if (cellState == CellState::Covered) return "covered";
    if (cellState == CellState::Exploded) return "exploded";
    // A count shows as the digit the cell holds.
    return kDigits[static_cast<std::size_t>(countCharacter(static_cast<int>(cellState)) - '0')];
}

// The states lie row by row, with places counted from 1: on a board of 24 columns, row 3, column 5
// is index 2 * 24 + 4 = 52. The place is not checked here, so it must be on the board.
std::string_view cellWords(const BoardView& board, int row, int column) {
    const auto index = static_cast<std::size_t>((row - 1) * board.columns + (column - 1));
    return cellWords(static_cast<float>(board.states[index]), board.magnetic[index]);
}

std::string placeWords(BoardCell cell, std::string_view shows) {
    WordWriter words(64);
    words.add(shows)
        .add(", row ")
        .add(static_cast<int>(cell.row))
        .add(", column ")
        .add(static_cast<int>(cell.column));
    return words.take();
}

std::string columnMoveWords(std::string_view shows, int column) {
    WordWriter words(48);
    words.add(shows).add(", column ").add(column);
    return words.take();
}

std::string rowMoveWords(std::string_view shows, int row) {
    WordWriter words(48);
    words.add(shows).add(", row ").add(row);
    return words.take();
}

std::string cellRunWords(std::string_view unit, std::span<const std::string_view> shows) {
    WordWriter words(kLineRoom);
    writeRuns(words, unit, shows);
    return words.take();
}

std::string neighbourWords(const BoardView& board) {
    WordWriter words(256);
    for (const Direction& direction : kDirections) {
        const int row = board.cursorRow + direction.rowStep;
        const int column = board.cursorColumn + direction.columnStep;
        // Decided before any lookup, since cellWords would index outside the board's cells. With
        // the cursor in row 1, the three upward directions give row 0 and are said as "edge".
        const bool onBoard = row >= 1 && row <= board.rows && column >= 1 && column <= board.columns;
        if (!words.empty()) words.add(", ");
        words.add(direction.name).add(": ").add(onBoard ? cellWords(board, row, column) : "edge");
    }
    return words.take();
}

std::string cursorRowWords(const BoardView& board) {
    // Holds a full line of the largest board, so board.columns must not exceed kMostLineCells. On
    // a smaller board the entries past count stay empty, and the span leaves them out.
    std::array<std::string_view, kMostLineCells> shows{};
    const auto count = static_cast<std::size_t>(board.columns);
    for (std::size_t column = 0; column < count; ++column) {
        shows[column] = cellWords(board, board.cursorRow, static_cast<int>(column + 1));
    }
    return lineWords("Row", board.cursorRow, "column", std::span(shows.data(), count));
}

std::string cursorColumnWords(const BoardView& board) {
    // The same room serves a column, so board.rows has the same limit.
    std::array<std::string_view, kMostLineCells> shows{};
    const auto count = static_cast<std::size_t>(board.rows);
    for (std::size_t row = 0; row < count; ++row) {
        shows[row] = cellWords(board, static_cast<int>(row + 1), board.cursorColumn);
    }
    return lineWords("Column", board.cursorColumn, "row", std::span(shows.data(), count));
}

std::string boardSizeWords(std::int16_t boardRows, std::int16_t boardCols) {
    WordWriter words(48);
    words.add("Board of ")
        .add(static_cast<int>(boardRows))
        .add(" rows by ")
        .add(static_cast<int>(boardCols))
        .add(" columns");
    return words.take();
}

// Only exactly 1 takes the singular; 0 takes the plural, as in "0 mines".
std::string countWords(long count, std::string_view singular, std::string_view plural) {
    WordWriter words(24 + plural.size());
    words.add(count).add(' ').add(count == 1 ? singular : plural);
    return words.take();
}

} // namespace delvaro
