// The game's pseudo-random generator: a 24-bit linear congruential state, seeded from the clock.
#pragma once

#include <cstdint>

namespace delvaro {

class RandomGenerator {
  public:
    static constexpr std::uint32_t kStartState = 0x50000;

    // The next value in [0, 1): s <- (s * 0x43FD43FD + 0xC39EC3) mod 2^24, returned as s / 2^24.
    float nextRandom();
    // Bits 48-63 xor bits 32-47 of the seed's IEEE-754 pattern replace bits 8-23 of the state.
    void seedRandom(double seed);

    std::uint32_t state() const { return state_; }
    void setState(std::uint32_t state) { state_ = state & 0xFFFFFFu; }

  private:
    std::uint32_t state_ = kStartState;
};

} // namespace delvaro
