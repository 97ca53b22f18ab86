// Checks one installed icon: a PNG that libpng reads whole (chunk CRCs and the zlib stream included), of the
// expected size, fully transparent or fully opaque in the game's palette colours, transparent in its corner
// and showing the board's colours.
//
// usage: delvaro_icon_check ICON.png SIZE COLOUR...
//   COLOUR: a palette number that must appear among the icon's opaque pixels
// Exit status: 0 when the icon passes, 1 when it does not.
#include "platform/Screen.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

int fail(const char* path, const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", path, why.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: delvaro_icon_check ICON.png SIZE COLOUR...\n", stderr);
        return 2;
    }
    const char* path = argv[1];
    const auto size = static_cast<png_uint_32>(std::strtoul(argv[2], nullptr, 10));

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path) == 0) return fail(path, image.message);
    if (image.width != size || image.height != size) {
        png_image_free(&image);
        return fail(path, "is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                              ", expected " + std::to_string(size) + "x" + std::to_string(size));
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0)
        return fail(path, image.message);

    std::set<int> colours;
    for (std::size_t at = 0; at < pixels.size(); at += 4) {
        const png_byte alpha = pixels[at + 3];
        if (alpha == 0) continue;
        if (alpha != 255) return fail(path, "has a half-transparent pixel");
        const std::uint32_t rgb = static_cast<std::uint32_t>(pixels[at]) << 16 |
                                  static_cast<std::uint32_t>(pixels[at + 1]) << 8 |
                                  static_cast<std::uint32_t>(pixels[at + 2]);
        const auto found = std::find(delvaro::kPalette.begin(), delvaro::kPalette.end(), rgb);
        if (found == delvaro::kPalette.end()) {
            char text[16];
            std::snprintf(text, sizeof text, "%06X", rgb);
            return fail(path, std::string("has the colour ") + text + ", which is not in the game's palette");
        }
        colours.insert(static_cast<int>(found - delvaro::kPalette.begin()));
    }
    if (pixels[3] != 0) return fail(path, "is not transparent in its top-left corner");
    const std::size_t centre = 4 * (static_cast<std::size_t>(size / 2) * size + size / 2);
    if (pixels[centre + 3] != 255) return fail(path, "is not opaque in its centre");
    for (int arg = 3; arg < argc; ++arg) {
        const int wanted = std::atoi(argv[arg]);
        if (colours.count(wanted) == 0)
            return fail(path, "does not show palette colour " + std::to_string(wanted));
    }
    std::printf("%s: %ux%u, palette colours", path, size, size);
    for (const int colour : colours) std::printf(" %d", colour);
    std::printf("\n");
    return 0;
}
