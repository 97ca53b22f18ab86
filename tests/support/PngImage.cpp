// Screens as PNG files: reference images that tests compare against, and pictures to look at.
#include "support/PngImage.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace delvaro::testing {

namespace {

// Stores screens as palette PNGs through libpng and checks a screen against a stored one.
// Comparing goes from the named reference through the reader, which turns the image back into
// colour numbers, to a pixel by pixel check against the screen; the writer saves the picture
// whenever a person should look at it or a reference is replaced. Reader and writer both translate
// through kPalette, so a picture survives the round trip only as exact palette colours. The file
// handle is owned by a unique_ptr, while the libpng structs are destroyed by hand on each return
// after a successful setup.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Opened by its name as the system spells names (UTF-16 on Windows), in binary.
std::FILE* openFile(const std::filesystem::path& file, bool writing) {
#ifdef _WIN32
    return ::_wfopen(file.c_str(), writing ? L"wb" : L"rb");
#else
    return std::fopen(file.c_str(), writing ? "wb" : "rb");
#endif
}

// Only an exact match counts: a colour one step off in any channel gives -1. If two entries were
// equal, the lower number would win.
int nearestPaletteColour(std::uint32_t rgb) {
    for (int colour = 0; colour < 16; ++colour) {
        if (kPalette[static_cast<std::size_t>(colour)] == rgb) return colour;
    }
    return -1;
}

} // namespace

void writeScreenPng(const Screen::Pixels& pixels, const std::filesystem::path& file) {
    File out(openFile(file, true));
    if (!out) throw std::runtime_error("cannot write " + file.string());
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, where setjmp then returns nonzero; the structs
    // are freed before the exception leaves.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng failed writing " + file.string());
    }
    png_init_io(png, out.get());
    png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::array<png_color, 16> palette{};
    // Each entry holds 0xRRGGBB and the casts keep the low byte, so 0xAA5500 becomes 0xAA, 0x55,
    // 0x00.
    for (std::size_t colour = 0; colour < 16; ++colour) {
        palette[colour] = {static_cast<png_byte>(kPalette[colour] >> 16),
                           static_cast<png_byte>(kPalette[colour] >> 8),
                           static_cast<png_byte>(kPalette[colour])};
    }
    png_set_PLTE(png, info, palette.data(), 16);
    png_write_info(png, info);
    for (int y = 0; y < kScreenHeight; ++y) {
        png_write_row(png, pixels.data() + static_cast<std::size_t>(y * kScreenWidth));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}

// A missing file, a libpng error, another size and a colour outside the palette all give nullopt,
// so the caller can't tell them apart.
std::optional<Screen::Pixels> readScreenPng(const std::filesystem::path& file) {
    File in(openFile(file, false));
    if (!in) return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    png_init_io(png, in.get());
    png_read_info(png, info);
    if (png_get_image_width(png, info) != kScreenWidth || png_get_image_height(png, info) != kScreenHeight) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    // Whatever the stored form, read it as 8-bit RGB and map each pixel back to its palette colour.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    // Must follow the conversions above and precede png_get_rowbytes, so that the row buffer is
    // sized for three bytes a pixel, not for the stored form.
    png_read_update_info(png, info);
    std::vector<png_byte> row(png_get_rowbytes(png, info));
    auto pixels = std::make_unique<Screen::Pixels>();
    bool valid = true;
    for (int y = 0; y < kScreenHeight; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (int x = 0; x < kScreenWidth; ++x) {
            const std::size_t at = static_cast<std::size_t>(x) * 3;
            const std::uint32_t rgb =
                (std::uint32_t{row[at]} << 16) | (std::uint32_t{row[at + 1]} << 8) | row[at + 2];
            const int colour = nearestPaletteColour(rgb);
            // One unknown colour rejects the whole image after the loop; the 0 stored meanwhile is
            // never returned.
            if (colour < 0) valid = false;
            (*pixels)[static_cast<std::size_t>(y * kScreenWidth + x)] =
                static_cast<std::uint8_t>(colour < 0 ? 0 : colour);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!valid) return std::nullopt;
    return *pixels;
}

namespace {

// Whether the comma-separated list names the reference.
bool listNames(std::string_view list, std::string_view name) {
    while (!list.empty()) {
        const auto comma = list.find(',');
        // Whole names are compared, so "board" isn't found in "boar,boards". Without a comma left,
        // substr takes the rest, which is the last name. Spaces aren't trimmed.
        if (list.substr(0, comma) == name) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

} // namespace

std::string compareWithReference(const Screen& screen, const std::string& name) {
    // getenv gives nullptr only when the variable is unset; set but empty, it names nothing yet
    // still asks for pictures.
    return compareWithReference(screen, name, DELVARO_REFERENCE_DIR,
                                std::getenv("DELVARO_UPDATE_REFERENCES"));
}

std::string compareWithReference(const Screen& screen, const std::string& name,
                                 const std::filesystem::path& directory, const char* update) {
    const auto reference = directory / (name + ".png");
    const auto actual = directory / (name + "-actual.png");
    std::filesystem::create_directories(directory);
    // A named reference is overwritten without being compared, and passes.
    if (update != nullptr && listNames(update, name)) {
        writeScreenPng(screen.pixels(), reference);
        std::filesystem::remove(actual);
        return {};
    }
    // Asked for pictures, the person gets every screen compared, matching or not.
    if (update != nullptr) writeScreenPng(screen.pixels(), actual);
    const auto expected = readScreenPng(reference);
    if (!expected) {
        writeScreenPng(screen.pixels(), actual);
        return "no reference image " + reference.string() + "; wrote " + actual.string() +
               " (look at it, then run with DELVARO_UPDATE_REFERENCES=" + name + " to keep it)";
    }
    int differing = 0;
    int firstX = -1;
    int firstY = -1;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            if ((*expected)[static_cast<std::size_t>(y * kScreenWidth + x)] != screen.pixel(x, y)) {
                // True for the first difference only; the scan runs row by row, so that is the
                // leftmost one in the topmost differing row.
                if (differing++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
        }
    }
    if (differing == 0) {
        // With update set, the picture written above is kept even on a match.
        if (update == nullptr) std::filesystem::remove(actual);
        return {};
    }
    writeScreenPng(screen.pixels(), actual);
    return std::to_string(differing) + " pixels differ from " + reference.string() + ", first at (" +
           std::to_string(firstX) + ", " + std::to_string(firstY) + "); the screen is in " + actual.string() +
           " (look at it; DELVARO_UPDATE_REFERENCES=" + name + " keeps it)";
}

} // namespace delvaro::testing
