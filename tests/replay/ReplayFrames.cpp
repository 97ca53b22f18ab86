// The native game's side of the replay tests. "play" plays a replay file back through the playback backend
// around the headless one, on a clock of its own and as fast as it goes, and prints one line a picture it
// shows: the 64-bit FNV-1a hash of its colour numbers, in 16 hexadecimal digits, each picture once however
// many times it was shown in a row; the last line says how the playback ended: "held", or "refused LINE:
// WHAT", and the exit status is 0 when held, 2 otherwise. "record" records the replay tests' scripted
// session (SessionScript.h) through the recording backend around the headless one, in a fresh folder.
//
// usage: delvaro_replay_frames play REPLAY
//        delvaro_replay_frames record REPLAY
#include "SessionScript.h"

#include "flow/Program.h"
#include "platform/FileService.h"
#include "platform/replay/PlaybackBackend.h"
#include "platform/replay/RecordingBackend.h"

#include "support/HeadlessBackend.h"
#include "support/TemporaryDirectory.h"

#include <cinttypes>
#include <cstdio>
#include <string_view>

namespace {

// Written out from FNV-1a's definition here, not taken from the game: offset basis, then for each byte an
// exclusive or and a product with the 64-bit FNV prime.
std::uint64_t fnv1a(const delvaro::Screen::Pixels& pixels) {
    std::uint64_t hash = 14695981039346656037u;
    for (std::uint8_t byte : pixels) hash = (hash ^ byte) * 1099511628211u;
    return hash;
}

int record(const char* file) {
    using namespace delvaro;
    delvaro::testing::TemporaryDirectory folder;
    delvaro::testing::HeadlessBackend live;
    delvaro::testing::scriptSession(live);
    replay::RecordingBackend recorder(live, replay::createReplayFile(file),
                                      replay::readScoresAtStart(folder.path() / "DELVARO.Dat", 1024 * 1024),
                                      "recorded by the replay tests", [&] { return live.pausedSeconds; });
    Console console(recorder);
    runProgram(console, folder.path() / "DELVARO.Dat");
    recorder.finish();
    return recorder.failure() || live.ranOutOfKeys ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    using namespace delvaro;
    const std::string_view mode = argc == 3 ? argv[1] : "";
    if (mode == "record") return record(argv[2]);
    if (mode != "play") {
        std::fputs("usage: delvaro_replay_frames play|record REPLAY\n", stderr);
        return 2;
    }
    const FileRead read = readWholeFile(argv[2], replay::kLargestReplayFile);
    if (read.outcome != FileRead::Outcome::Read) {
        std::fprintf(stderr, "%s: cannot be read\n", argv[2]);
        return 2;
    }
    const replay::ReplayRead parsed = replay::parseReplay(read.bytes);
    if (!parsed.replay) {
        std::printf("refused %d: %s\n", parsed.problem.line, parsed.problem.what.c_str());
        return 2;
    }
    replay::PlaybackScores scores(parsed.replay->scores, "DELVARO.Dat");
    delvaro::testing::HeadlessBackend viewer;
    viewer.setClock({4, 44, 0, 0});
    bool any = false;
    Screen::Pixels last{};
    viewer.onPresent = [&](const Screen& screen) {
        if (any && screen.pixels() == last) return;
        any = true;
        last = screen.pixels();
        std::printf("%016" PRIx64 "\n", fnv1a(last));
    };
    // Paced by the headless backend's own clock, which its pauses move on at once: as fast as it goes.
    replay::PlaybackBackend playback(viewer, *parsed.replay, 1, [&] { return viewer.pausedSeconds; });
    replay::ReplayProblem cutShort;
    playback.onEnded = [&](const std::optional<replay::ReplayProblem>& problem) {
        if (problem) cutShort = *problem;
    };
    Console console(playback);
    try {
        runProgram(console, scores.scoreFile());
        playback.finishGame();
        playback.holdLastPicture();
    } catch (const replay::ReplayMismatch& mismatch) {
        std::printf("refused %d: %s\n", mismatch.line(), mismatch.what());
        return 2;
    } catch (const replay::PlaybackStopped&) {
        std::printf("refused %d: %s\n", cutShort.line, cutShort.what.c_str());
        return 2;
    }
    std::puts("held");
    return 0;
}
