// What a key did during play, in words: the answers the play loop and the cell commands say.
#pragma once

#include "minefield/Minefield.h"

#include <string>
#include <string_view>

namespace delvaro {

// The cursor stood at the board's edge and did not move: the place again, so the player knows.
std::string edgeWords(std::string_view place);

// Enter: "Uncovered: 3"; on a marked cell nothing happens: "Marked: not uncovered".
std::string uncoveredWords(int count);
inline constexpr std::string_view kStillMarkedWords = "Marked: not uncovered";
inline constexpr std::string_view kMarkedWords = "Marked";
inline constexpr std::string_view kQueriedWords = "Question mark";

// Magnetic Detection: the count it shows while it pauses, and the uses left after this one.
std::string magneticWords(int count, int usesLeft);
// On a marked cell the use is spent and nothing is shown.
std::string magneticOnMarkedWords(int usesLeft);
inline constexpr std::string_view kMagneticUsedUpWords = "No Magnetic Detection left";

// The loss: where the mine went off.
std::string explosionWords(BoardCell cell);

} // namespace delvaro
