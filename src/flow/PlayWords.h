// What a key did during play, in words: the answers the play loop and the cell commands say.
#pragma once

#include "minefield/Minefield.h"

#include <string>
#include <string_view>

namespace delvaro {

// The cursor stood at the board's edge and did not move: which edge first, then the place, so the
// player knows where they stand: "Top edge: covered, row 1, column 3".
enum class Edge { Top, Bottom, Left, Right };
std::string edgeWords(Edge edge, std::string_view place);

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

// The keys that read the board during play, which the game ignores otherwise: function keys in the PC
// form (character 0 and the scan code of F3, F4, F5, F6). F2, the repeat key, is Speech's.
inline constexpr std::string_view kNeighboursKey{"\0=", 2};
inline constexpr std::string_view kRowKey{"\0>", 2};
inline constexpr std::string_view kColumnKey{"\0?", 2};
inline constexpr std::string_view kSummaryKey{"\0@", 2};
// Said once, when the program's first game starts.
inline constexpr std::string_view kQueryKeysWords =
    "F3 the cells around, F4 the row, F5 the column, F6 the score and time, F2 repeats";

// What F6 says: everything the screen shows besides the cells.
struct PlayFigures {
    int score = 0;
    long marked = 0;
    long queried = 0;
    long covered = 0;
    int magneticUsesLeft = 0;
    int rows = 0;
    int columns = 0;
    long secondsPlayed = 0;
};
// "Score minus 1, 2 marked, 1 question mark, 40 covered, 2 uses of Magnetic Detection left, board of 6 rows
// by 12 columns, 1 minute 5 seconds played".
std::string summaryWords(const PlayFigures& figures);

} // namespace delvaro
