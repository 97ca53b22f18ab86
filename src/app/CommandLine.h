// The desktop program's command line: play, record a session, play a replay back, or say what it is.
#pragma once

#include <string>
#include <string_view>

namespace delvaro {

inline constexpr std::string_view kUsage =
    "usage: delvaro                              play the game\n"
    "       delvaro --record FILE                play, and write the session to FILE as a replay\n"
    "       delvaro --replay FILE [--speed N]    play a replay back, N times as fast as it was played\n"
    "       delvaro --help | --version\n"
#ifdef _WIN32
    "  --speak is for speech-dispatcher on Linux: this build has no speech (the browser version's page is\n"
    "  read by a screen reader)\n";
#else
    "  --speak, with any of the first three, says what the game shows through speech-dispatcher, for\n"
    "  players who cannot see the screen; F2 repeats the last thing said and the cursor's place\n";
#endif

// What --help prints: the usage, the keys, and where the score table is kept.
inline constexpr std::string_view kHelpAfterUsage =
    "\n"
    "Keys during play:\n"
    "  arrow keys       move the cursor one cell\n"
    "  Enter            uncover the cell under the cursor (a mine ends the game)\n"
    "  X                mark the cell as a mine\n"
    "  ?                mark the cell for further investigation\n"
    "  M                Magnetic Detection: the mines in the cell's 3 x 3 block, three times a game\n"
    "  F                declare the search finished\n"
    "  q                abandon the game, which is not recorded\n"
    "  H                show the help panel\n"
    "  Alt+Enter, F11   switch between a window and fullscreen\n"
    "  F2               with --speak: say the last thing again, then the cursor's place\n"
    "  F3               with --speak: say the 8 cells around the cursor\n"
    "  F4, F5           with --speak: say the cursor's row, or its column, cell by cell\n"
    "  F6               with --speak: say the score, the marks, the cells left and the time played\n"
    "At the prompts (the skill level 1, 2 or 3, your name, running again), type the answer and press\n"
    "Enter; Backspace takes back a character, Esc the whole line.\n"
    "\n"
#ifdef _WIN32
    "The score table is the file DELVARO.Dat in the folder the game is started from (started from the\n"
    "Start menu's shortcut, %APPDATA%\\DELVARO). Delete it to start a fresh table.\n";
#else
    "The score table is the file DELVARO.Dat in the directory the game is started from (started from the\n"
    "desktop menu, ~/.local/share/delvaro). Delete it to start a fresh table.\n";
#endif

// The fastest playback asked for is this many times the recorded pace.
inline constexpr double kFastestSpeed = 1000;

struct CommandLine {
    enum class Mode { Play, Record, Replay, Help, Version, Refused };
    Mode mode = Mode::Play;
    std::string file;    // Record, Replay
    double speed = 1;    // Replay
    std::string problem; // Refused: what was wrong, in a few words
    bool speak = false;  // Play, Record, Replay: --speak
};

CommandLine parseCommandLine(int argc, const char* const* argv);

// Whether a recording under this name would take one of the score file's names in the folder the game
// keeps it in (the current folder): the score file itself, its backup, its lock file, or a name its saves
// give their new files. Those are refused whether they exist or not, since the game would read its own
// recording as a damaged score file and write its table over it.
bool takesAScoreFilesName(std::string_view recording, std::string_view scoreFile);

} // namespace delvaro
