// The program from its first start-up to its exit: start-up, play, the end of that game, run again.
#pragma once

#include "flow/Game.h"

#include "platform/Console.h"

#include <filesystem>

namespace delvaro {

// The end of one game as the player meets it: after a loss its scene, then (lost or finished) the results
// review and the score-table step. A game left with q ends with nothing.
void endGame(Game& game, GameEnd end);

// Runs games until the player quits or the window closes; returns the exit status (always 0).
int runProgram(Console& console, const std::filesystem::path& scoreFile);

} // namespace delvaro
