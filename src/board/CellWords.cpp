// The board in words: a cell, a place, the board's size.
#include "board/CellWords.h"

#include "board/Cells.h"

namespace delvaro {

std::string cellWords(float cellState, bool showsMagnetic) {
    if (showsMagnetic) return "magnetic";
    if (cellState == CellState::Marked) return "marked";
    if (cellState == CellState::Queried) return "question mark";
    if (cellState == CellState::Covered) return "covered";
    if (cellState == CellState::Exploded) return "exploded";
    // A count shows as the digit the cell holds.
    return std::string(1, countCharacter(static_cast<int>(cellState)));
}

std::string placeWords(BoardCell cell, std::string_view shows) {
    return "Row " + std::to_string(cell.row) + ", column " + std::to_string(cell.column) + ": " +
           std::string(shows);
}

std::string boardSizeWords(std::int16_t boardRows, std::int16_t boardCols) {
    return "Board of " + std::to_string(boardRows) + " rows by " + std::to_string(boardCols) + " columns";
}

std::string countWords(long count, std::string_view singular, std::string_view plural) {
    return std::to_string(count) + " " + std::string(count == 1 ? singular : plural);
}

} // namespace delvaro
