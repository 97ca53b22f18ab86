// The game's random generator: exact values from the start state and the seeding rule.
#include "platform/Random.h"
#include "platform/BitCast.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace delvaro {
namespace {

// A state of the generator as the value nextRandom returns for it.
float stateValue(std::uint32_t state) {
    return static_cast<float>(state) / 16777216.0f;
}

TEST(Random, FirstValuesFromTheStartState) {
    struct Expected {
        std::uint32_t state;
        double decimal;
    };
    // States worked out beforehand from s * 0x43FD43FD + 0xC39EC3 mod 2^24, starting from 0x50000.
    const Expected expected[] = {
        {0xB49EC3, 0.7055475}, {0x888E7A, 0.5334240}, {0x945B55, 0.5795186}, {0x4A20C4, 0.2895625}};
    RandomGenerator generator;
    EXPECT_EQ(generator.state(), 0x50000u);
    for (const Expected& step : expected) {
        const float value = generator.nextRandom();
        EXPECT_EQ(generator.state(), step.state);
        EXPECT_EQ(value, stateValue(step.state));
        EXPECT_NEAR(value, step.decimal, 5e-8);
    }
}

TEST(Random, ValuesRunFromZeroToJustBelowOne) {
    struct Case {
        std::uint32_t stateBefore;
        std::uint32_t stateAfter;
        float value;
    };
    // The states before the smallest and the largest result, found by inverting the step beforehand.
    const Case cases[] = {
        {0xCDF641, 0x000000, 0.0f},
        {0xC4C4EC, 0xFFFFFF, 16777215.0f / 16777216.0f},
    };
    for (const Case& example : cases) {
        RandomGenerator generator;
        generator.setState(example.stateBefore);
        const float value = generator.nextRandom();
        EXPECT_EQ(generator.state(), example.stateAfter);
        EXPECT_EQ(value, example.value);
        EXPECT_LT(value, 1.0f);
    }
}

TEST(Random, SetStateKeepsTwentyFourBits) {
    RandomGenerator generator;
    generator.setState(0x12345678);
    EXPECT_EQ(generator.state(), 0x345678u);
}

TEST(Random, SeedingReplacesTheMiddleAndHighBitsOnly) {
    struct Case {
        std::uint32_t stateBefore;
        double seed;
        std::uint32_t stateAfter;
    };
    const Case cases[] = {
        {0x50000, 12000.0, 0x30C700},        // 0x40C77000_00000000: 0x40C7 ^ 0x7000
        {0xABCDEF, 12000.0, 0x30C7EF},       // the low byte stays
        {0x123456, 0.5, 0x3FE056},           // 0x3FE00000_00000000
        {0x0000FF, -1.0, 0xBFF0FF},          // the sign bit takes part
        {0x50000, 28799.99 / 3.0, 0xFF3D00}, // a clock seed: 0x40C2BFFF_92C5F92D
        {0x777777, 0.0, 0x000077},
    };
    for (const Case& example : cases) {
        RandomGenerator generator;
        generator.setState(example.stateBefore);
        generator.seedRandom(example.seed);
        EXPECT_EQ(generator.state(), example.stateAfter) << "seed " << example.seed;
    }
}

TEST(Random, SeedsLowThirtyTwoBitsPlayNoPart) {
    const double seed = 28799.99 / 3.0;
    const auto pattern = bitCast<std::uint64_t>(seed);
    ASSERT_NE(pattern & 0xFFFFFFFFu, 0u);
    const double highHalfOnly = bitCast<double>(pattern & 0xFFFFFFFF00000000u);

    RandomGenerator first;
    RandomGenerator second;
    first.seedRandom(seed);
    second.seedRandom(highHalfOnly);
    EXPECT_EQ(first.state(), second.state());
    for (int draw = 0; draw < 5; ++draw) EXPECT_EQ(first.nextRandom(), second.nextRandom());
}

TEST(Random, SeededSequenceFollowsTheSameRule) {
    RandomGenerator generator;
    generator.seedRandom(12000.0);
    ASSERT_EQ(generator.state(), 0x30C700u);
    // 0x30C700 * 0x43FD43FD + 0xC39EC3 mod 2^24, worked out beforehand.
    const float value = generator.nextRandom();
    EXPECT_EQ(generator.state(), 0x0D49C3u);
    EXPECT_EQ(value, stateValue(0x0D49C3));
}

} // namespace
} // namespace delvaro
