// The review's two views in words, for a player who hears the game; the summary line is heard as printed.
#pragma once

#include "minefield/Minefield.h"

#include <string>
#include <string_view>

namespace delvaro {

inline constexpr std::string_view kActualViewWords = "The real mine layout";
inline constexpr std::string_view kPlayerViewWords = "Your board";

// The real layout against the player's marks: "20 mines: 12 marked, 1 with a question mark, 7 missed; 2
// wrong marks" (the wrong marks only when there are some).
std::string mineLayoutWords(const Minefield& field);
// One row of it, what the player made of each mine and each mark, in that order: "Row 3: marked at
// columns 2 and 5; question mark at column 9; missed at column 4; wrong mark at column 7", or empty for a
// row with neither mines nor marks.
std::string mineRowWords(const Minefield& field, int row);
// The player's board: "40 uncovered, 15 marked, 2 question marks, 30 covered", and where the mine went off.
std::string playerBoardWords(const Minefield& field);
// One row of it, cell by cell: "Row 2: columns 1 to 3 covered, 4: 1, 5: marked, 6 to 12 covered".
std::string playerRowWords(const Minefield& field, int row);

} // namespace delvaro
