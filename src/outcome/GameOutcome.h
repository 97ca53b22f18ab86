// What one game leaves for the review and the score table.
#pragma once

#include <cstdint>

namespace delvaro {

struct GameOutcome {
    // The running score: +1 for X on a mine, -1 for each Magnetic Detection.
    std::int16_t score = 0;
    // What the score table records as FOUND: the review sets it to score (not to the marked mines).
    float found = 0;
    float lostFlag = 0;
    float wonFlag = 0;
    float points = 0;
    // Clock readings in seconds since midnight.
    float startTime = 0;
    float endTime = 0;
};

} // namespace delvaro
