// The program from its first start-up to its exit: games in a loop, each started from a fresh program state.
#pragma once

#include "platform/Console.h"

#include <filesystem>

namespace delvaro {

// Runs games until the player quits or the window closes; returns the exit status (always 0).
int runProgram(Console& console, const std::filesystem::path& scoreFile);

} // namespace delvaro
