// The bell's samples: a quarter of a second of an 800 Hz square wave at any sample rate.
#include "platform/sdl/BellTone.h"

#include <gtest/gtest.h>

#include <algorithm>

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

} // namespace
} // namespace delvaro::sdl
