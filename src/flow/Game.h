// What the game flow's routines work on, and how a game can end.
#pragma once

#include "flow/ProgramState.h"

#include "platform/Console.h"

#include <filesystem>

namespace delvaro {

// Everything one game's routines work on: the platform services, the program state, the score file.
struct Game {
    Console& console;
    ProgramState& state;
    const std::filesystem::path& scoreFile;

    Screen& screen() { return console.screen(); }
};

// How a game ended: on a mine or with F (both reviewed and recorded), or with q.
enum class GameEnd { Lost, Finished, Quit };

} // namespace delvaro
