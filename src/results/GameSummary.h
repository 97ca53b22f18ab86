// The one-line summary of a game on text row 1, and the points the game earned.
#pragma once

#include "results/GameOutcome.h"

#include "platform/Screen.h"

#include <cstdint>

namespace delvaro {

// The whole part of score x factor, where the factor is a single and the product is formed exactly.
float pointsFromScore(std::int16_t score, float factor);

// Prints the summary at row 1, sets wonFlag and points by the game's rules, then replaces found by score.
// Expects found to hold the number of marked mines and wonFlag 0.
void showGameSummary(Screen& screen, GameOutcome& outcome, float mineCount, float skillLevel);

} // namespace delvaro
