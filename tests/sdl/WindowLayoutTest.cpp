// The picture's whole-number scale and its place in windows and desktops of several sizes.
#include "platform/sdl/WindowLayout.h"

#include <gtest/gtest.h>

namespace delvaro::sdl {
namespace {

// The tighter direction decides: 2560x1400 holds the 640x480 picture four times across but only
// twice down, so 2 is expected.
TEST(WindowLayoutTest, ScaleFactorIsTheLargestWholeFactorThatFits) {
    struct Case {
        int width;
        int height;
        // Stays at 1 even when a single picture does not fit, as for 100x100 and 0x0.
        int scale;
    } const cases[] = {
        {640, 480, 1},   {1279, 959, 1},  {1280, 959, 1},  {1279, 960, 1},  {1280, 960, 2},
        {1280, 1024, 2}, {1920, 1080, 2}, {1920, 1440, 3}, {2560, 1440, 3}, {2560, 1400, 2},
        {3840, 2160, 4}, {640, 2000, 1},  {5000, 480, 1},  {100, 100, 1},   {0, 0, 1},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(scaleFactor(test.width, test.height), test.scale) << test.width << "x" << test.height;
    }
}

// The space left over is halved on each axis: 1920x1080 takes the picture at factor 2, leaving 640
// across and 120 down, hence the corner at 320, 60.
TEST(WindowLayoutTest, PictureIsCentredWithBlackBarsAround) {
    struct Case {
        int width;
        int height;
        // An odd remainder is cut to the whole pixel: 1279 - 640 = 639 gives 319, and 1281 - 1280
        // = 1 gives 0.
        PictureRect expected;
    } const cases[] = {
        {640, 480, {0, 0, 640, 480}},       {1280, 960, {0, 0, 1280, 960}},
        {800, 600, {80, 60, 640, 480}},     {1279, 959, {319, 239, 640, 480}},
        {1281, 961, {0, 0, 1280, 960}},     {1920, 1080, {320, 60, 1280, 960}},
        {2560, 1440, {320, 0, 1920, 1440}}, {1280, 1024, {0, 32, 1280, 960}},
    };
    for (const Case& test : cases) {
        const PictureRect rect = pictureRect(test.width, test.height);
        EXPECT_EQ(rect, test.expected) << test.width << "x" << test.height << " gave " << rect.x << ","
                                       << rect.y << " " << rect.width << "x" << rect.height;
    }
}

} // namespace
} // namespace delvaro::sdl
