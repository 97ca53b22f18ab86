// Build-time generator: draws a corner of the board with the game's own routines and writes it as the icon.
//
// Usage: delvaro_make_icon SIZE OUTPUT.png [SIZE OUTPUT.png]...
//        delvaro_make_icon --ico OUTPUT.ico SIZE [SIZE]...   (one Windows icon holding every size as a PNG)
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

void appendLittleEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value, int count) {
    for (int index = 0; index < count; ++index)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * index)));
}

// The icon at size x size as a PNG file's bytes, empty when it cannot be compressed: each output pixel
// takes the source pixel its top-left corner falls on.
std::vector<std::uint8_t> makePng(const Image& icon, int size) {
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
        return {};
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
    return png;
}

bool writeFile(const std::vector<std::uint8_t>& bytes, const std::string& path) {
    if (bytes.empty()) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

// A Windows icon file: a directory of six-byte header and 16-byte entries, then each image, here PNGs (which
// every Windows since Vista reads). A size of 256 is written as 0 in the entry's one-byte fields.
std::vector<std::uint8_t> makeIco(const Image& icon, const std::vector<int>& sizes) {
    std::vector<std::vector<std::uint8_t>> images;
    for (const int size : sizes) {
        images.push_back(makePng(icon, size));
        if (images.back().empty()) return {};
    }
    std::vector<std::uint8_t> ico;
    appendLittleEndian(ico, 0, 2); // reserved
    appendLittleEndian(ico, 1, 2); // an icon, not a cursor
    appendLittleEndian(ico, static_cast<std::uint32_t>(sizes.size()), 2);
    auto offset = static_cast<std::uint32_t>(6 + 16 * sizes.size());
    for (std::size_t index = 0; index < sizes.size(); ++index) {
        const auto side = static_cast<std::uint32_t>(sizes[index] >= 256 ? 0 : sizes[index]);
        appendLittleEndian(ico, side, 1); // width
        appendLittleEndian(ico, side, 1); // height
        appendLittleEndian(ico, 0, 1);    // no palette
        appendLittleEndian(ico, 0, 1);    // reserved
        appendLittleEndian(ico, 1, 2);    // colour planes
        appendLittleEndian(ico, 32, 2);   // bits per pixel
        appendLittleEndian(ico, static_cast<std::uint32_t>(images[index].size()), 4);
        appendLittleEndian(ico, offset, 4);
        offset += static_cast<std::uint32_t>(images[index].size());
    }
    for (const auto& image : images) ico.insert(ico.end(), image.begin(), image.end());
    return ico;
}

// A size from 1 to 1024, or 0 after saying why it is not one.
int sizeOf(const char* text, int largest) {
    char* end = nullptr;
    const long size = std::strtol(text, &end, 10);
    if (*end != '\0' || size < 1 || size > largest) {
        std::fprintf(stderr, "delvaro_make_icon: %s is not a size from 1 to %d\n", text, largest);
        return 0;
    }
    return static_cast<int>(size);
}

} // namespace

int main(int argc, char** argv) {
    const Image icon = delvaro::drawGameIcon();
    if (argc >= 4 && std::string_view(argv[1]) == "--ico") {
        std::vector<int> sizes;
        for (int arg = 3; arg < argc; ++arg) {
            // An icon's directory has one byte for a side, 0 standing for 256.
            sizes.push_back(sizeOf(argv[arg], 256));
            if (sizes.back() == 0) return 2;
        }
        if (!writeFile(makeIco(icon, sizes), argv[2])) {
            std::fprintf(stderr, "delvaro_make_icon: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc < 3 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: delvaro_make_icon SIZE OUTPUT.png [SIZE OUTPUT.png]...\n"
                             "       delvaro_make_icon --ico OUTPUT.ico SIZE [SIZE]...\n");
        return 2;
    }
    for (int arg = 1; arg + 1 < argc; arg += 2) {
        const int size = sizeOf(argv[arg], 1024);
        if (size == 0) return 2;
        if (!writeFile(makePng(icon, size), argv[arg + 1])) {
            std::fprintf(stderr, "delvaro_make_icon: cannot write %s\n", argv[arg + 1]);
            return 1;
        }
    }
    return 0;
}
