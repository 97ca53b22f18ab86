// The review's two views in words, for a player who hears the game; the summary line is heard as printed.
#pragma once

#include "minefield/Minefield.h"

#include <string>
#include <string_view>

namespace delvaro {

inline constexpr std::string_view kActualViewWords = "The real mine layout";
inline constexpr std::string_view kPlayerViewWords = "Your board";

// The real layout by the colours it shows: "20 mines: 12 marked, 1 with a question mark, 7 not found".
std::string mineLayoutWords(const Minefield& field);
// One row of the real layout: "Row 3: mines at columns 2, 5 and 9", "Row 4: a mine at column 1", or empty
// for a row without mines.
std::string mineRowWords(const Minefield& field, int row);
// The player's board: "40 uncovered, 15 marked, 2 question marks, 30 covered", and where the mine went off.
std::string playerBoardWords(const Minefield& field);

} // namespace delvaro
