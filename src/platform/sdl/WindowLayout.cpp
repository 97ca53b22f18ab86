// Whole-number scaling keeps every screen pixel a square of equal size, so the glyphs stay crisp.
#include "platform/sdl/WindowLayout.h"

#include "platform/Screen.h"

#include <algorithm>

namespace delvaro::sdl {

int scaleFactor(int areaWidth, int areaHeight) {
    return std::max(1, std::min(areaWidth / kScreenWidth, areaHeight / kScreenHeight));
}

PictureRect pictureRect(int outputWidth, int outputHeight) {
    const int scale = scaleFactor(outputWidth, outputHeight);
    PictureRect rect;
    rect.width = kScreenWidth * scale;
    rect.height = kScreenHeight * scale;
    // An output smaller than the picture shows its middle.
    rect.x = (outputWidth - rect.width) / 2;
    rect.y = (outputHeight - rect.height) / 2;
    return rect;
}

} // namespace delvaro::sdl
