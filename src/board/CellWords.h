// The board in words, for a player who hears the game: what a cell shows, where the cursor is, how big
// the board is. Said from the same cell states the drawing paints from.
#pragma once

#include "minefield/Minefield.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace delvaro {

// What a cell shows during play: "covered", its count ("0" to "8"), "marked", "question mark",
// "exploded", or "magnetic" where Magnetic Detection left its M.
std::string cellWords(float cellState, bool showsMagnetic);

// "Row 3, column 5: covered".
std::string placeWords(BoardCell cell, std::string_view shows);

// "Board of 9 rows by 24 columns".
std::string boardSizeWords(std::int16_t boardRows, std::int16_t boardCols);

// "1 mine" or "3 mines": a count of things, with its noun in the singular for one.
std::string countWords(long count, std::string_view singular, std::string_view plural);

} // namespace delvaro
