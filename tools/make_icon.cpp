// Build-time generator: draws a corner of the board with the game's own routines and writes it as the icon.
//
// Usage: delvaro_make_icon SIZE OUTPUT.png [SIZE OUTPUT.png]...
// The picture itself is drawGameIcon (src/board/GameIcon.h), which the window uses too.
// A 3x3 board is drawn on a Screen exactly as the game draws its board (frame, field, grid, covers), with
// four cells uncovered to their counts, one mark as the results review shows it and one mine as the actual
// view shows it. A 64x64 square around the frame is scaled nearest-neighbour to each size and written as an
// RGBA PNG (zlib only), the black outside the frame made transparent.
#include "board/GameIcon.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using delvaro::IconPixel;
using delvaro::kIconSide;
using Image = std::vector<IconPixel>;

void appendBigEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

void appendChunk(std::vector<std::uint8_t>& png, std::string_view type,
                 const std::vector<std::uint8_t>& data) {
    appendBigEndian(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = png.size();
    png.insert(png.end(), type.begin(), type.end());
    png.insert(png.end(), data.begin(), data.end());
    // The chunk's CRC covers its type and its data.
    const uLong crc = crc32(0L, png.data() + typeAt, static_cast<uInt>(png.size() - typeAt));
    appendBigEndian(png, static_cast<std::uint32_t>(crc));
}

// The icon at size x size: each output pixel takes the source pixel its top-left corner falls on.
bool writePng(const Image& icon, int size, const std::string& path) {
    std::vector<std::uint8_t> rows;
    rows.reserve(static_cast<std::size_t>(size * (1 + 4 * size)));
    for (int y = 0; y < size; ++y) {
        rows.push_back(0); // filter type None
        const int sourceY = y * kIconSide / size;
        for (int x = 0; x < size; ++x) {
            const int sourceX = x * kIconSide / size;
            const IconPixel& pixel = icon[static_cast<std::size_t>(sourceY * kIconSide + sourceX)];
            rows.insert(rows.end(), {pixel.red, pixel.green, pixel.blue, pixel.alpha});
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        return false;
    }
    packed.resize(packedSize);

    std::vector<std::uint8_t> header;
    appendBigEndian(header, static_cast<std::uint32_t>(size));
    appendBigEndian(header, static_cast<std::uint32_t>(size));
    header.insert(header.end(),
                  {8, 6, 0, 0, 0}); // 8 bits per sample, RGBA, deflate, no filter choice, no interlace

    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", {});

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(out.flush());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: delvaro_make_icon SIZE OUTPUT.png [SIZE OUTPUT.png]...\n");
        return 2;
    }
    const Image icon = delvaro::drawGameIcon();
    for (int arg = 1; arg + 1 < argc; arg += 2) {
        char* end = nullptr;
        const long size = std::strtol(argv[arg], &end, 10);
        if (*end != '\0' || size < 1 || size > 1024) {
            std::fprintf(stderr, "delvaro_make_icon: %s is not a size from 1 to 1024\n", argv[arg]);
            return 2;
        }
        if (!writePng(icon, static_cast<int>(size), argv[arg + 1])) {
            std::fprintf(stderr, "delvaro_make_icon: cannot write %s\n", argv[arg + 1]);
            return 1;
        }
    }
    return 0;
}
