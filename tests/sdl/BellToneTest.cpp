// The bell's samples: a quarter of a second of an 800 Hz square wave at any sample rate; and a bell with no
// sound device to play on, which stays silent on standard error too.
#include "platform/sdl/BellTone.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace delvaro::sdl {
namespace {

TEST(BellToneTest, SquareWaveOfTheBellsPitchAndLength) {
    for (const int rate : {22050, 44100, 48000}) {
        SCOPED_TRACE(rate);
        const auto samples = makeBellTone(rate);
        EXPECT_NEAR(static_cast<double>(samples.size()), rate * 0.25, 1.0);
        ASSERT_FALSE(samples.empty());

        // Two levels only, equal and opposite, starting high.
        const std::int16_t high = samples.front();
        EXPECT_GT(high, 0);
        EXPECT_TRUE(std::all_of(samples.begin(), samples.end(),
                                [high](std::int16_t sample) { return sample == high || sample == -high; }));

        // Each period has two level changes: 800 Hz for 0.25 s is 200 periods, so 399 changes between
        // the 400 half-periods.
        int changes = 0;
        std::size_t longestRun = 0;
        std::size_t shortestRun = samples.size();
        std::size_t run = 1;
        for (std::size_t index = 1; index < samples.size(); ++index) {
            if (samples[index] != samples[index - 1]) {
                ++changes;
                longestRun = std::max(longestRun, run);
                shortestRun = std::min(shortestRun, run);
                run = 1;
            } else {
                ++run;
            }
        }
        EXPECT_EQ(changes, 399);
        // Half-periods differ by at most one sample: the wave does not drift.
        EXPECT_LE(longestRun - shortestRun, 1u);
    }
}

TEST(BellToneWithoutDevice, RingsSilentlyAndWritesNothingOnStandardError) {
    bool haveAlsa = false;
    for (int index = 0; index < SDL_GetNumAudioDrivers(); ++index)
        haveAlsa = haveAlsa || std::strcmp(SDL_GetAudioDriver(index), "alsa") == 0;
    if (!haveAlsa) GTEST_SKIP() << "this SDL has no ALSA driver";
    // ALSA asked for a device that no machine has: the library has something to say about it.
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("AUDIODEV", "delvaro-no-such-device", 1);

    // Standard error into a file for the bells, then back.
    char path[] = "/tmp/delvaro-bell-stderr-XXXXXX";
    const int captured = mkstemp(path);
    ASSERT_GE(captured, 0);
    std::fflush(stderr);
    const int saved = dup(2);
    dup2(captured, 2);
    {
        BellTone bell;
        bell.ring();
        bell.ring();
        bell.close();
    }
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(captured);
    std::ifstream file(path);
    const std::string written{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::remove(path);
    unsetenv("AUDIODEV");
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(written, "");
}

} // namespace
} // namespace delvaro::sdl
