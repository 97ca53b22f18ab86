// The game's icon: a corner of the board drawn with the game's own routines, for the window and the desktop.
#pragma once

#include <cstdint>
#include <vector>

namespace delvaro {

struct IconPixel {
    std::uint8_t red, green, blue, alpha;
};

inline constexpr int kIconSide = 64;

// A 3x3 board as the game draws it (frame, field, grid, covers), four cells uncovered to their counts, one
// mark as the results review shows it and one mine as the actual view shows it: kIconSide x kIconSide
// pixels, row by row, the black outside the frame transparent.
std::vector<IconPixel> drawGameIcon();

} // namespace delvaro
