// The desktop program's command line: play, record a session, play a replay back, or say what it is.
#pragma once

#include <string>
#include <string_view>

namespace delvaro {

inline constexpr std::string_view kUsage =
    "usage: delvaro                              play the game\n"
    "       delvaro --record FILE                play, and write the session to FILE as a replay\n"
    "       delvaro --replay FILE [--speed N]    play a replay back, N times as fast as it was played\n"
    "       delvaro --help | --version\n";

// The fastest playback asked for is this many times the recorded pace.
inline constexpr double kFastestSpeed = 1000;

struct CommandLine {
    enum class Mode { Play, Record, Replay, Help, Version, Refused };
    Mode mode = Mode::Play;
    std::string file;    // Record, Replay
    double speed = 1;    // Replay
    std::string problem; // Refused: what was wrong, in a few words
};

CommandLine parseCommandLine(int argc, const char* const* argv);

} // namespace delvaro
