// DELVARO's entry point on the desktop: opens the window and runs games until the player quits or closes
// it; with --record it writes the session down as it goes, with --replay it plays one back; with --speak
// it says what it shows through speech-dispatcher.
#include "DesktopEntry.h"
#include "Version.h"
#include "app/CommandLine.h"
#include "board/GameIcon.h"
#include "flow/Program.h"
#include "platform/Console.h"
#include "platform/Failure.h"
#include "platform/FileService.h"
#include "platform/replay/PlaybackBackend.h"
#include "platform/replay/RecordingBackend.h"
#include "platform/sdl/SdlBackend.h"
#ifdef DELVARO_HAVE_SPEECHD
#include "platform/speechd/SpeechDispatcherVoice.h"
#endif
#include "scores/ScoreFile.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace replay = delvaro::replay;

constexpr const char* kReplayTitle = "DELVARO replay";
constexpr const char* kReplayEndedTitle = "DELVARO replay: ended, press a key";

// The player's voice for --speak: speech-dispatcher when this build has it.
std::unique_ptr<delvaro::Voice> openVoice() {
#ifdef DELVARO_HAVE_SPEECHD
    return std::make_unique<delvaro::speechd::SpeechDispatcherVoice>();
#else
    return nullptr;
#endif
}

void openWindow(delvaro::sdl::SdlBackend& backend, delvaro::Voice* voice) {
    backend.setVoice(voice);
    const std::vector<delvaro::IconPixel> icon = delvaro::drawGameIcon();
    static_assert(sizeof(delvaro::IconPixel) == 4);
    backend.setWindowIcon(reinterpret_cast<const std::uint8_t*>(icon.data()), delvaro::kIconSide);
}

// One line on standard error about a named file: "delvaro: FILE: what".
void complain(const std::string& file, const std::string& what) {
    std::fprintf(stderr, "delvaro: %s: %s\n", file.c_str(), what.c_str());
}

// The command line's file names are UTF-8 (on Windows too, where wmain hands them over so): read as such,
// a name outside the system's code page still names its file.
std::filesystem::path pathOf(const std::string& name) {
    return std::u8string(name.begin(), name.end());
}

std::string atLine(int line, const std::string& what) {
    return "line " + std::to_string(line) + ": " + what;
}

int play(delvaro::Voice* voice) {
    delvaro::sdl::SdlBackend backend;
    openWindow(backend, voice);
    delvaro::Console console(backend);
    return delvaro::runProgram(console, std::string(delvaro::kScoreFileName));
}

int record(const std::string& file, delvaro::Voice* voice) {
    if (delvaro::takesAScoreFilesName(file, delvaro::kScoreFileName)) {
        complain(file,
                 "a name the score file keeps for itself, never a recording's; the recording is refused");
        return 2;
    }
    delvaro::sdl::SdlBackend backend;
    openWindow(backend, voice);
    int replayFile = -1;
    try {
        replayFile = replay::createReplayFile(pathOf(file));
    } catch (const replay::ReplayFileError& error) {
        complain(file, error.what());
        return 2;
    }
    const std::string scoreFile(delvaro::kScoreFileName);
    replay::RecordingBackend recorder(backend, replayFile,
                                      replay::readScoresAtStart(scoreFile, delvaro::kLargestScoreFile),
                                      std::string("recorded by delvaro ") + delvaro::kVersion);
    delvaro::Console console(recorder);
    const int status = delvaro::runProgram(console, scoreFile);
    recorder.finish();
    if (recorder.failure()) {
        // The game went on; the replay holds the session up to the failure.
        complain(file, "the recording stopped part-way: " + *recorder.failure());
        return 1;
    }
    return status;
}

int playBack(const std::string& file, double speed, delvaro::Voice* voice) {
    // The file is read and judged before any window opens.
    const delvaro::FileRead read = delvaro::readWholeFile(pathOf(file), replay::kLargestReplayFile);
    switch (read.outcome) {
    case delvaro::FileRead::Outcome::Read:
        break;
    case delvaro::FileRead::Outcome::Missing:
        complain(file, "no such file");
        return 2;
    case delvaro::FileRead::Outcome::TooLarge:
        complain(file, atLine(1, "too large to be a replay"));
        return 2;
    case delvaro::FileRead::Outcome::Unreadable:
        complain(file, read.problem);
        return 2;
    }
    replay::ReplayRead parsed = replay::parseReplay(read.bytes);
    if (!parsed.replay) {
        complain(file, atLine(parsed.problem.line, parsed.problem.what));
        return 2;
    }
    std::optional<replay::PlaybackScores> scores;
    try {
        scores.emplace(parsed.replay->scores, std::string(delvaro::kScoreFileName));
    } catch (const replay::ReplayFileError& error) {
        std::fprintf(stderr, "delvaro: %s\n", error.what());
        return 1;
    }

    delvaro::sdl::SdlBackend backend;
    openWindow(backend, voice);
    backend.setWindowTitle(kReplayTitle);
    replay::PlaybackBackend playback(backend, std::move(*parsed.replay), speed);
    playback.onEnded = [&](const std::optional<replay::ReplayProblem>& cutShort) {
        if (cutShort) complain(file, atLine(cutShort->line, cutShort->what));
        backend.setWindowTitle(kReplayEndedTitle);
    };
    delvaro::Console console(playback);
    try {
        delvaro::runProgram(console, scores->scoreFile());
        playback.finishGame();
        playback.holdLastPicture();
        return 0;
    } catch (const replay::PlaybackStopped& stopped) {
        return stopped.why == replay::PlaybackStopped::Why::CutShort ? 2 : 0;
    } catch (const replay::ReplayMismatch& mismatch) {
        complain(file, atLine(mismatch.line(), mismatch.what()));
        return 2;
    }
}

} // namespace

int delvaro::desktopMain(int argc, char** argv) {
    const delvaro::CommandLine line = delvaro::parseCommandLine(argc, argv);
    switch (line.mode) {
    case delvaro::CommandLine::Mode::Help:
        std::fputs((std::string(delvaro::kUsage) + std::string(delvaro::kHelpAfterUsage)).c_str(), stdout);
        return 0;
    case delvaro::CommandLine::Mode::Version:
        std::printf("delvaro %s\n", delvaro::kVersion);
        return 0;
    case delvaro::CommandLine::Mode::Refused:
        std::fprintf(stderr, "delvaro: %s\n%s", line.problem.c_str(), std::string(delvaro::kUsage).c_str());
        return 2;
    case delvaro::CommandLine::Mode::Play:
    case delvaro::CommandLine::Mode::Record:
    case delvaro::CommandLine::Mode::Replay:
        break;
    }
    std::unique_ptr<delvaro::Voice> voice;
    if (line.speak) {
        try {
            voice = openVoice();
        } catch (const std::exception& error) {
            // A player who asked for speech and would hear nothing is told why, and the game does not start.
            std::fprintf(stderr, "delvaro: no speech: %s\n", error.what());
            return 1;
        }
        if (!voice) {
#ifdef _WIN32
            std::fputs("delvaro: this Windows build has no speech; the browser version speaks through your "
                       "screen reader\n",
                       stderr);
#else
            std::fputs("delvaro: this build has no speech (it was built without libspeechd-dev)\n", stderr);
#endif
            return 1;
        }
    }
    try {
        if (line.mode == delvaro::CommandLine::Mode::Record) return record(line.file, voice.get());
        if (line.mode == delvaro::CommandLine::Mode::Replay)
            return playBack(line.file, line.speed, voice.get());
        return play(voice.get());
    } catch (const delvaro::QuitRequested&) {
        // The window was closed, or the program was told to stop: not a failure.
        return 0;
    } catch (const delvaro::sdl::SdlError& error) {
        std::fprintf(stderr, "delvaro: %s\n", error.what());
        return 1;
    }
}

#ifndef _WIN32
int main(int argc, char** argv) {
    return delvaro::desktopMain(argc, argv);
}
#endif
