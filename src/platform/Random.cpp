// The game's pseudo-random generator: a 24-bit linear congruential state seeded from the clock.
#include "platform/Random.h"

#include "platform/BitCast.h"

namespace delvaro {

namespace {
constexpr std::uint64_t kMultiplier = 0x43FD43FD;
constexpr std::uint64_t kIncrement = 0xC39EC3;
constexpr std::uint64_t kStateMask = 0xFFFFFF;
constexpr float kStateRange = 16777216.0f;
} // namespace

float RandomGenerator::nextRandom() {
    // The product needs more than 32 bits before it is cut back to the 24-bit state.
    const std::uint64_t next = (std::uint64_t{state_} * kMultiplier + kIncrement) & kStateMask;
    state_ = static_cast<std::uint32_t>(next);
    // A 24-bit integer is exact in a single, so the division is exact as well.
    return static_cast<float>(state_) / kStateRange;
}

void RandomGenerator::seedRandom(double seed) {
    const auto pattern = bitCast<std::uint64_t>(seed);
    const auto high = static_cast<std::uint32_t>((pattern >> 48) & 0xFFFF);
    const auto middle = static_cast<std::uint32_t>((pattern >> 32) & 0xFFFF);
    const std::uint32_t mixed = high ^ middle;
    state_ = (mixed << 8) | (state_ & 0xFFu);
}

} // namespace delvaro
