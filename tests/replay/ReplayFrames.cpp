// Plays a replay file back through the playback backend around the headless one, on a clock of its own and
// as fast as it goes, and prints one line a picture it shows: the 64-bit FNV-1a hash of its colour numbers,
// in 16 hexadecimal digits, each picture once however many times it was shown in a row. The last line
// says how the playback ended: "held", or "refused LINE: WHAT". Exit status 0 when held, 2 otherwise.
//
// usage: delvaro_replay_frames REPLAY
#include "flow/Program.h"
#include "platform/FileService.h"
#include "platform/replay/PlaybackBackend.h"

#include "support/HeadlessBackend.h"

#include <cinttypes>
#include <cstdio>

namespace {

// Written out from FNV-1a's definition here, not taken from the game: offset basis, then for each byte an
// exclusive or and a product with the 64-bit FNV prime.
std::uint64_t fnv1a(const delvaro::Screen::Pixels& pixels) {
    std::uint64_t hash = 14695981039346656037u;
    for (std::uint8_t byte : pixels) hash = (hash ^ byte) * 1099511628211u;
    return hash;
}

} // namespace

int main(int argc, char** argv) {
    using namespace delvaro;
    if (argc != 2) {
        std::fputs("usage: delvaro_replay_frames REPLAY\n", stderr);
        return 2;
    }
    const FileRead read = readWholeFile(argv[1], replay::kLargestReplayFile);
    if (read.outcome != FileRead::Outcome::Read) {
        std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
        return 2;
    }
    const replay::ReplayRead parsed = replay::parseReplay(read.bytes);
    if (!parsed.replay) {
        std::printf("refused %d: %s\n", parsed.problem.line, parsed.problem.what.c_str());
        return 2;
    }
    replay::PlaybackScores scores(parsed.replay->scores, "DELVARO.Dat");
    testing::HeadlessBackend viewer;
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
