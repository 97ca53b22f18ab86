// Checks a screenshot of the real window (an XWD file) against what the game draws: the 640x480 picture
// found inside the window at its whole-number scale, every pixel an exact palette colour, and text cells
// and pixels where the test expects them.
//
// usage: delvaro_screen_check SHOT.xwd [--save-png FILE] CHECK...
//   text ROW COL TEXT [COLOUR]   the cells from (ROW, COL) show TEXT's glyphs (UTF-8, taken as code page 437)
//                                in COLOUR (or any one colour) on black, exactly
//   no-text ROW COL TEXT         the cells do not show TEXT
//   glyph ROW COL TEXT INK PAPER LINES
//                                the top LINES pixel rows of the cells show TEXT's glyphs in INK on PAPER:
//                                for text in a board cell, whose last pixel row is the cell's grid line and
//                                whose paper is the grey cover in the review's view of the player's board
//   pixel X Y COLOUR             the picture's pixel (X, Y) has colour number COLOUR
//   same PNG                     every pixel of the picture is the one in PNG (saved before by --save-png)
// Exit status: 0 when every check holds, 1 when one fails, 2 when the screenshot cannot be used.
#include "platform/Glyphs.h"
#include "platform/Screen.h"
#include "support/PngImage.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using delvaro::kScreenHeight;
using delvaro::kScreenWidth;

struct Unusable {
    std::string why;
};

// The picture as the window shows it, 0xRRGGBB a pixel.
struct WindowImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgb;
};

std::uint32_t bigEndian32(const std::vector<unsigned char>& bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

// The value of one colour channel scaled to 8 bits, from the pixel and the channel's mask.
std::uint32_t channel(std::uint32_t pixel, std::uint32_t mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) ++shift;
    const std::uint32_t maximum = mask >> shift;
    return ((pixel & mask) >> shift) * 255u / maximum;
}

// An XWD file as xwd writes it: a header of big-endian 32-bit fields, the window's name, the colour map,
// then the pixels in ZPixmap form.
WindowImage readXwd(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw Unusable{"cannot open " + path};
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(file),
                                           std::istreambuf_iterator<char>()};
    constexpr std::size_t kHeaderFields = 25;
    if (bytes.size() < kHeaderFields * 4) throw Unusable{path + " is too short for an XWD header"};
    std::array<std::uint32_t, kHeaderFields> field{};
    for (std::size_t index = 0; index < kHeaderFields; ++index) field[index] = bigEndian32(bytes, index * 4);
    const std::uint32_t headerSize = field[0], version = field[1], format = field[2];
    const std::uint32_t width = field[4], height = field[5], byteOrder = field[7];
    const std::uint32_t bitsPerPixel = field[11], bytesPerLine = field[12], visualClass = field[13];
    const std::uint32_t redMask = field[14], greenMask = field[15], blueMask = field[16];
    const std::uint32_t colourCount = field[19];
    constexpr std::uint32_t kZPixmap = 2, kTrueColor = 4, kDirectColor = 5;
    if (version != 7 || format != kZPixmap) throw Unusable{path + " is not a version-7 ZPixmap XWD file"};
    if (visualClass != kTrueColor && visualClass != kDirectColor) throw Unusable{path + " is not TrueColor"};
    if (bitsPerPixel != 24 && bitsPerPixel != 32)
        throw Unusable{path + " has neither 24 nor 32 bits a pixel"};
    if (width == 0 || height == 0 || width > 16384 || height > 16384)
        throw Unusable{path + " has no usable size"};
    const std::size_t pixelsAt = std::size_t{headerSize} + std::size_t{colourCount} * 12;
    if (bytesPerLine < width * (bitsPerPixel / 8) ||
        bytes.size() < pixelsAt + std::size_t{bytesPerLine} * height) {
        throw Unusable{path + " ends before its pixels do"};
    }
    WindowImage image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.rgb.resize(std::size_t{width} * height);
    const std::size_t pixelBytes = bitsPerPixel / 8;
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            const std::size_t at = pixelsAt + y * bytesPerLine + x * pixelBytes;
            std::uint32_t pixel = 0;
            for (std::size_t byte = 0; byte < pixelBytes; ++byte) {
                // Byte order 0 is least significant byte first.
                const std::size_t shift = byteOrder == 0 ? byte : pixelBytes - 1 - byte;
                pixel |= std::uint32_t{bytes[at + byte]} << (8 * shift);
            }
            image.rgb[y * width + x] =
                (channel(pixel, redMask) << 16) | (channel(pixel, greenMask) << 8) | channel(pixel, blueMask);
        }
    }
    return image;
}

std::optional<std::uint8_t> paletteColour(std::uint32_t rgb) {
    for (std::size_t colour = 0; colour < delvaro::kPalette.size(); ++colour) {
        if (delvaro::kPalette[colour] == rgb) return static_cast<std::uint8_t>(colour);
    }
    return std::nullopt;
}

std::string hex(std::uint32_t rgb) {
    char text[16];
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(rgb));
    return text;
}

// The game's screen as the window shows it. The picture is the largest whole multiple of 640x480 that
// fits, centred; each screen pixel must be a square of one palette colour and everything around it black.
delvaro::Screen::Pixels findPicture(const WindowImage& image) {
    const int scale = std::min(image.width / kScreenWidth, image.height / kScreenHeight);
    if (scale < 1) {
        throw Unusable{"the window (" + std::to_string(image.width) + "x" + std::to_string(image.height) +
                       ") is smaller than the picture"};
    }
    const int left = (image.width - kScreenWidth * scale) / 2;
    const int top = (image.height - kScreenHeight * scale) / 2;
    std::ostringstream faults;
    int faultCount = 0;
    auto fault = [&](const std::string& text) {
        if (++faultCount <= 5) faults << "  " << text << "\n";
    };
    auto at = [&](int x, int y) { return image.rgb[static_cast<std::size_t>(y * image.width + x)]; };

    delvaro::Screen::Pixels pixels{};
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const std::uint32_t rgb = at(left + x * scale, top + y * scale);
            const auto colour = paletteColour(rgb);
            if (!colour)
                fault("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " + hex(rgb) +
                      ", no palette colour");
            pixels[static_cast<std::size_t>(y * kScreenWidth + x)] = colour.value_or(0);
            for (int dy = 0; dy < scale; ++dy) {
                for (int dx = 0; dx < scale; ++dx) {
                    if (at(left + x * scale + dx, top + y * scale + dy) != rgb) {
                        fault("pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                              ") is not one colour at scale " + std::to_string(scale));
                        dx = dy = scale;
                    }
                }
            }
        }
    }
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const bool inside =
                x >= left && x < left + kScreenWidth * scale && y >= top && y < top + kScreenHeight * scale;
            if (!inside && at(x, y) != 0) {
                fault("window pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                      ") around the picture is " + hex(at(x, y)) + ", not black");
            }
        }
    }
    if (faultCount > 0) {
        throw Unusable{"the window does not show a " + std::to_string(scale) +
                       "x scaled picture in the palette (" + std::to_string(faultCount) + " faults):\n" +
                       faults.str()};
    }
    return pixels;
}

// Code-page-437 bytes of UTF-8 text: ASCII as itself, anything else through the font's table.
std::vector<std::uint8_t> codePage437(std::string_view utf8) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t index = 0; index < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[index]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (index + length > utf8.size()) throw Unusable{"malformed UTF-8 in a check"};
        char32_t codePoint = length == 1 ? lead : lead & (0x7Fu >> length);
        for (std::size_t next = 1; next < length; ++next) {
            codePoint = (codePoint << 6) | (static_cast<unsigned char>(utf8[index + next]) & 0x3Fu);
        }
        index += length;
        if (codePoint < 0x80) {
            bytes.push_back(static_cast<std::uint8_t>(codePoint));
        } else if (const auto byte = delvaro::codePage437FromUnicode(codePoint)) {
            bytes.push_back(*byte);
        } else {
            throw Unusable{"a check names a character the font lacks"};
        }
    }
    return bytes;
}

std::uint8_t pixelAt(const delvaro::Screen::Pixels& pixels, int x, int y) {
    return pixels[static_cast<std::size_t>(y * kScreenWidth + x)];
}

// The character a text cell shows in one colour on black, or '~' when it shows anything else.
char readCell(const delvaro::Screen::Pixels& pixels, int row, int column) {
    const int left = (column - 1) * delvaro::kGlyphWidth;
    const int top = (row - 1) * delvaro::kGlyphHeight;
    for (int character = 32; character < 256; ++character) {
        const auto& glyph = delvaro::kGlyphs[static_cast<std::size_t>(character)];
        int ink = -1;
        bool same = true;
        for (int y = 0; same && y < delvaro::kGlyphHeight; ++y) {
            for (int x = 0; same && x < delvaro::kGlyphWidth; ++x) {
                const bool set = ((glyph[static_cast<std::size_t>(y)] >> (7 - x)) & 1) != 0;
                const int colour = pixelAt(pixels, left + x, top + y);
                if (!set)
                    same = colour == 0;
                else if (ink < 0)
                    ink = colour;
                else
                    same = colour == ink;
            }
        }
        if (same && ink != 0) return character < 127 ? static_cast<char>(character) : '?';
    }
    return '~';
}

std::string readCells(const delvaro::Screen::Pixels& pixels, int row, int column, std::size_t count) {
    std::string text;
    for (std::size_t index = 0; index < count && column + static_cast<int>(index) <= delvaro::kTextColumns;
         ++index) {
        text += readCell(pixels, row, column + static_cast<int>(index));
    }
    return text;
}

// Empty when the top `lines` pixel rows of the cells show the text's glyphs in the ink (any one colour but
// the paper when none is given) on the paper, else what differs.
std::string compareText(const delvaro::Screen::Pixels& pixels, int row, int column, std::string_view text,
                        std::optional<int> wantedColour, int paper = 0, int lines = delvaro::kGlyphHeight) {
    const auto characters = codePage437(text);
    if (row < 1 || row > delvaro::kTextRows || column < 1 ||
        column + static_cast<int>(characters.size()) - 1 > delvaro::kTextColumns) {
        return "the text does not fit on the screen there";
    }
    std::optional<int> ink = wantedColour;
    for (std::size_t index = 0; index < characters.size(); ++index) {
        const int cellColumn = column + static_cast<int>(index);
        const auto& glyph = delvaro::kGlyphs[characters[index]];
        for (int y = 0; y < lines; ++y) {
            for (int x = 0; x < delvaro::kGlyphWidth; ++x) {
                const bool set = ((glyph[static_cast<std::size_t>(y)] >> (7 - x)) & 1) != 0;
                const int px = (cellColumn - 1) * delvaro::kGlyphWidth + x;
                const int py = (row - 1) * delvaro::kGlyphHeight + y;
                const int colour = pixelAt(pixels, px, py);
                if (set && !ink) ink = colour;
                const int expected = set ? *ink : paper;
                if (colour != expected || (set && colour == paper)) {
                    return "column " + std::to_string(cellColumn) + ": pixel (" + std::to_string(px) + ", " +
                           std::to_string(py) + ") is colour " + std::to_string(colour) + ", expected " +
                           (set && colour == paper ? std::string("ink") : std::to_string(expected)) +
                           "; the cells read \"" + readCells(pixels, row, column, characters.size()) + "\"";
                }
            }
        }
    }
    return {};
}

int parseNumber(const std::string& text) {
    std::size_t used = 0;
    const int value = std::stoi(text, &used, 0);
    if (used != text.size()) throw Unusable{"not a number: " + text};
    return value;
}

int run(int argc, char** argv) {
    if (argc < 2) throw Unusable{"usage: delvaro_screen_check SHOT.xwd [--save-png FILE] CHECK..."};
    const std::vector<std::string> args(argv + 2, argv + argc);
    const auto pixels = findPicture(readXwd(argv[1]));
    int failures = 0;
    for (std::size_t index = 0; index < args.size();) {
        const std::string& kind = args[index];
        auto argument = [&](std::size_t offset) -> const std::string& {
            if (index + offset >= args.size()) throw Unusable{"check \"" + kind + "\" lacks arguments"};
            return args[index + offset];
        };
        if (kind == "--save-png") {
            delvaro::testing::writeScreenPng(pixels, argument(1));
            index += 2;
        } else if (kind == "text" || kind == "no-text") {
            const int row = parseNumber(argument(1));
            const int column = parseNumber(argument(2));
            const std::string& text = argument(3);
            index += 4;
            std::optional<int> colour;
            if (kind == "text" && index < args.size() && !args[index].empty() &&
                args[index].find_first_not_of("0123456789") == std::string::npos) {
                colour = parseNumber(args[index++]);
            }
            const std::string difference = compareText(pixels, row, column, text, colour);
            if (kind == "text" && !difference.empty()) {
                std::fprintf(stderr, "text at row %d, column %d is not \"%s\": %s\n", row, column,
                             text.c_str(), difference.c_str());
                ++failures;
            } else if (kind == "no-text" && difference.empty()) {
                std::fprintf(stderr, "text at row %d, column %d shows \"%s\", which it must not\n", row,
                             column, text.c_str());
                ++failures;
            }
        } else if (kind == "glyph") {
            const int row = parseNumber(argument(1));
            const int column = parseNumber(argument(2));
            const std::string& text = argument(3);
            const int ink = parseNumber(argument(4));
            const int paper = parseNumber(argument(5));
            const int lines = parseNumber(argument(6));
            index += 7;
            if (lines < 1 || lines > delvaro::kGlyphHeight) throw Unusable{"glyph lines must be 1 to 16"};
            const std::string difference = compareText(pixels, row, column, text, ink, paper, lines);
            if (!difference.empty()) {
                std::fprintf(stderr, "glyphs at row %d, column %d are not \"%s\" in %d on %d: %s\n", row,
                             column, text.c_str(), ink, paper, difference.c_str());
                ++failures;
            }
        } else if (kind == "pixel") {
            const int x = parseNumber(argument(1));
            const int y = parseNumber(argument(2));
            const int colour = parseNumber(argument(3));
            index += 4;
            if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight)
                throw Unusable{"pixel off the screen"};
            if (pixelAt(pixels, x, y) != colour) {
                std::fprintf(stderr, "pixel (%d, %d) is colour %d, expected %d\n", x, y,
                             pixelAt(pixels, x, y), colour);
                ++failures;
            }
        } else if (kind == "same") {
            const std::string& file = argument(1);
            index += 2;
            const auto before = delvaro::testing::readScreenPng(file);
            if (!before) throw Unusable{"cannot read the picture " + file};
            int differing = 0;
            std::size_t first = 0;
            for (std::size_t at = pixels.size(); at-- > 0;) {
                if (pixels[at] != (*before)[at]) {
                    ++differing;
                    first = at;
                }
            }
            if (differing > 0) {
                const int x = static_cast<int>(first % kScreenWidth);
                const int y = static_cast<int>(first / kScreenWidth);
                std::fprintf(stderr, "%d pixels differ from %s, the first (%d, %d): colour %d, was %d\n",
                             differing, file.c_str(), x, y, pixelAt(pixels, x, y), pixelAt(*before, x, y));
                ++failures;
            }
        } else {
            throw Unusable{"unknown check \"" + kind + "\""};
        }
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const Unusable& unusable) {
        std::fprintf(stderr, "delvaro_screen_check: %s\n", unusable.why.c_str());
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "delvaro_screen_check: %s\n", error.what());
        return 2;
    }
}
