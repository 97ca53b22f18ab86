// The board in words, for a player who hears the game: what a cell shows, where the cursor is, how big
// the board is, and the readings of the board the query keys give. Said from the same cell states the
// drawing paints from, what the cell shows always first, so that a player who moves on before the end
// has heard what matters.
#pragma once

#include "minefield/Minefield.h"

#include "platform/Backend.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace delvaro {

// What a cell shows during play: "covered", its count ("0" to "8"), "marked", "question mark",
// "exploded", or "magnetic" where Magnetic Detection left its M.
std::string_view cellWords(float cellState, bool showsMagnetic);
// The same for a cell of the board as the player sees it.
std::string_view cellWords(const BoardView& board, int row, int column);

// "covered, row 3, column 5".
std::string placeWords(BoardCell cell, std::string_view shows);
// After a move along a row only the new column is news, along a column only the new row:
// "covered, column 6", "2, row 4".
std::string columnMoveWords(std::string_view shows, int column);
std::string rowMoveWords(std::string_view shows, int row);

// A line of cells by what each shows, numbered from 1, runs of the same squeezed into one: with the unit
// "column", "columns 1 to 4 covered, 5: 1, 6: marked, 7 to 12 covered". The unit comes with the first
// item only.
std::string cellRunWords(std::string_view unit, std::span<const std::string_view> shows);
// The most cells in a line of the board, which cellRunWords takes.
inline constexpr std::size_t kMostLineCells = 36;

// The eight neighbours of the cursor's cell, clockwise from the one above it, "edge" beyond the board:
// "up: 2, up right: covered, right: marked, down right: 0, down: 1, down left: edge, left: edge,
// up left: edge".
std::string neighbourWords(const BoardView& board);
// The cursor's row and its column, cell by cell: "Row 3: columns 1 to 4 covered, 5: 1, ...",
// "Column 5: rows 1 to 6 covered".
std::string cursorRowWords(const BoardView& board);
std::string cursorColumnWords(const BoardView& board);

// "Board of 9 rows by 24 columns".
std::string boardSizeWords(std::int16_t boardRows, std::int16_t boardCols);

// "1 mine" or "3 mines": a count of things, with its noun in the singular for one.
std::string countWords(long count, std::string_view singular, std::string_view plural);

} // namespace delvaro
