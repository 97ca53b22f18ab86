// The board in words: a cell, a place, lines of cells, the neighbours, the board's size.
#include "board/CellWords.h"

#include "board/Cells.h"

#include <array>

namespace delvaro {

namespace {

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

std::string lineWords(std::string_view name, int number, std::string_view unit,
                      const std::vector<std::string>& shows) {
    return std::string(name) + " " + std::to_string(number) + ": " + cellRunWords(unit, shows);
}

} // namespace

std::string cellWords(float cellState, bool showsMagnetic) {
    if (showsMagnetic) return "magnetic";
    if (cellState == CellState::Marked) return "marked";
    if (cellState == CellState::Queried) return "question mark";
    if (cellState == CellState::Covered) return "covered";
    if (cellState == CellState::Exploded) return "exploded";
    // A count shows as the digit the cell holds.
    return std::string(1, countCharacter(static_cast<int>(cellState)));
}

std::string cellWords(const BoardView& board, int row, int column) {
    const auto index = static_cast<std::size_t>((row - 1) * board.columns + (column - 1));
    return cellWords(static_cast<float>(board.states[index]), board.magnetic[index]);
}

std::string placeWords(BoardCell cell, std::string_view shows) {
    return std::string(shows) + ", row " + std::to_string(cell.row) + ", column " +
           std::to_string(cell.column);
}

std::string columnMoveWords(std::string_view shows, int column) {
    return std::string(shows) + ", column " + std::to_string(column);
}

std::string rowMoveWords(std::string_view shows, int row) {
    return std::string(shows) + ", row " + std::to_string(row);
}

std::string cellRunWords(std::string_view unit, const std::vector<std::string>& shows) {
    std::string words;
    std::size_t first = 0;
    while (first < shows.size()) {
        std::size_t last = first;
        while (last + 1 < shows.size() && shows[last + 1] == shows[first]) ++last;
        if (!words.empty()) words += ", ";
        const std::string from = std::to_string(first + 1);
        if (last == first) {
            if (words.empty()) words += std::string(unit) + " ";
            words += from + ": " + shows[first];
        } else {
            if (words.empty()) words += std::string(unit) + "s ";
            // A run of counts takes a colon, so that its last number and its count do not run together.
            const bool count = !shows[first].empty() && shows[first][0] >= '0' && shows[first][0] <= '9';
            words += from + " to " + std::to_string(last + 1) + (count ? ": " : " ") + shows[first];
        }
        first = last + 1;
    }
    return words;
}

std::string neighbourWords(const BoardView& board) {
    std::string words;
    for (const Direction& direction : kDirections) {
        const int row = board.cursorRow + direction.rowStep;
        const int column = board.cursorColumn + direction.columnStep;
        const bool onBoard = row >= 1 && row <= board.rows && column >= 1 && column <= board.columns;
        if (!words.empty()) words += ", ";
        words += std::string(direction.name) + ": " + (onBoard ? cellWords(board, row, column) : "edge");
    }
    return words;
}

std::string cursorRowWords(const BoardView& board) {
    std::vector<std::string> shows;
    for (int column = 1; column <= board.columns; ++column)
        shows.push_back(cellWords(board, board.cursorRow, column));
    return lineWords("Row", board.cursorRow, "column", shows);
}

std::string cursorColumnWords(const BoardView& board) {
    std::vector<std::string> shows;
    for (int row = 1; row <= board.rows; ++row) shows.push_back(cellWords(board, row, board.cursorColumn));
    return lineWords("Column", board.cursorColumn, "row", shows);
}

std::string boardSizeWords(std::int16_t boardRows, std::int16_t boardCols) {
    return "Board of " + std::to_string(boardRows) + " rows by " + std::to_string(boardCols) + " columns";
}

std::string countWords(long count, std::string_view singular, std::string_view plural) {
    return std::to_string(count) + " " + std::string(count == 1 ? singular : plural);
}

std::string listWords(const std::vector<int>& numbers) {
    std::string words;
    for (std::size_t index = 0; index < numbers.size(); ++index) {
        if (index > 0) words += index + 1 == numbers.size() ? " and " : ", ";
        words += std::to_string(numbers[index]);
    }
    return words;
}

} // namespace delvaro
