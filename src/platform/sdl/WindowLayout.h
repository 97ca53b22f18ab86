// Where the 640x480 picture lies in the window: the largest whole scale that fits, centred on black.
#pragma once

namespace delvaro::sdl {

struct PictureRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const PictureRect&) const = default;
};

// The largest whole factor by which the 640x480 picture fits into the area; at least 1.
int scaleFactor(int areaWidth, int areaHeight);

// The scaled picture centred in an output of the given size; the rest of the output stays black.
PictureRect pictureRect(int outputWidth, int outputHeight);

} // namespace delvaro::sdl
