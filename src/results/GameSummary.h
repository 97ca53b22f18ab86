// The one-line summary of a game on text row 1.
#pragma once

#include "results/GameRules.h"

#include "platform/Screen.h"

namespace delvaro {

// Prints the figures from row 1, column 1, item after item; the text cursor stays behind the last one.
void showGameSummary(Screen& screen, const SummaryFigures& figures);

} // namespace delvaro
