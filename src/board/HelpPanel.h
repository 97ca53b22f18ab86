// The help panel below the board: eight lines about the keys, shown until Enter.
#pragma once

#include "platform/Console.h"
#include "platform/Screen.h"
#include "platform/TextLayout.h"

#include <array>
#include <string_view>

namespace delvaro {

inline constexpr std::array<std::string_view, 8> kHelpLines{
    "Traverse the Mine Field with the arrow keys.",
    "Press Enter to determine if any square has a mine in it.",
    "If it does, you lose. If not, a number will appear indicating",
    "how many mines are in the adjacent squares [8 max].",
    "Press [X] to mark a mine you've found, or [?] for further investigation.",
    "Press [M] to use Magnetic Detection for adjacent mines. Score reduced by 1",
    "You may use [M] only 3 times. Warning! an M marked square may have a mine",
    "Press [F] when you've found all the mines, or [q] to Quit.",
};
// The panel's pixels: x 0-635, y 248-440.
inline constexpr int kHelpPanelLeft = 0;
inline constexpr int kHelpPanelTop = 248;
inline constexpr int kHelpPanelRight = 635;
inline constexpr int kHelpPanelBottom = 440;

// Prints the help on rows 18-25, waits at "Press Enter to clear Help." on row 26, then clears the panel.
// The prompt is a pause: it takes a number, as every prompt of the game does, and the number is not used.
void showHelp(Console& console);

void clearHelpPanel(Screen& screen);

} // namespace delvaro
