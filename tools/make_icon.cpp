// Build-time generator: draws a corner of the board with the game's own routines and writes it as the icon.
//
// Usage: delvaro_make_icon SIZE OUTPUT.png [SIZE OUTPUT.png]...
// A 3x3 board is drawn on a Screen exactly as the game draws its board (frame, field, grid, covers), with
// four cells uncovered to their counts, one mark as the results review shows it and one mine as the actual
// view shows it. A 64x64 square around the frame is scaled nearest-neighbour to each size and written as an
// RGBA PNG (zlib only), the black outside the frame made transparent.
#include "board/BoardDrawing.h"
#include "minefield/Minefield.h"
#include "platform/Screen.h"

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

using delvaro::BoardGeometry;
using delvaro::CellSprites;
using delvaro::Minefield;
using delvaro::PutAction;
using delvaro::Screen;
using delvaro::Separator;

constexpr std::int16_t kRows = 3;
constexpr std::int16_t kCols = 3;
constexpr char kMineGlyph = 15;

// The board's origin as start-up sets it: the centre of cell (1, 1) at (36, 39).
constexpr BoardGeometry kGeometry{.boardX0 = 36,
                                  .boardY0 = 39,
                                  .gridTop = 31,
                                  .gridLeft = 28,
                                  .cellHeight = 16,
                                  .cellWidth = 16,
                                  .gridWidth = kCols * 16,
                                  .gridHeight = kRows * 16};

// The frame of a 3x3 board is 61 pixels square, from (22, 25). A 64-pixel square from (20, 23) puts every
// grid line on a multiple of four, so the 1/4, 1/2 and 3/4 reductions still sample each line.
constexpr int kCropLeft = 20;
constexpr int kCropTop = 23;
constexpr int kCropSide = 64;

struct Rgba {
    std::uint8_t red, green, blue, alpha;
};
using Image = std::vector<Rgba>; // kCropSide x kCropSide, row by row

int centreX(int column) {
    return kGeometry.boardX0 + 16 * (column - 1);
}
int centreY(int row) {
    return static_cast<int>(kGeometry.boardY0) + 16 * (row - 1);
}

void locateCell(Screen& screen, int row, int column) {
    screen.locateText(row + 2, 2 * column + 3);
}

// As uncovering draws it: the cover blanked away, the count in brown, the grid put back over the edges.
void uncoverCell(Screen& screen, const CellSprites& sprites, const Minefield& field, std::int16_t row,
                 std::int16_t column) {
    screen.putSprite(centreX(column) - 7, centreY(row) - 7, sprites.blankSprite, PutAction::And);
    locateCell(screen, row, column);
    const std::int16_t count = delvaro::countMinesAround(field, row, column);
    screen.setTextColor(6);
    screen.printItem(std::string(1, static_cast<char>('0' + count % 10)), Separator::EndLine);
    screen.setTextColor(15);
    delvaro::drawGrid(screen, kGeometry, kRows, kCols);
}

// As the results review shows a mark: the cyan X with the grey square put over it with Xor, red on grey.
void drawMark(Screen& screen, const CellSprites& sprites, int row, int column) {
    screen.putSprite(centreX(column) - 7, centreY(row) - 7, sprites.blankSprite, PutAction::Copy);
    locateCell(screen, row, column);
    screen.setTextColor(3);
    screen.printItem("X", Separator::EndLine);
    screen.setTextColor(15);
    screen.putSprite(centreX(column) - 7, centreY(row) - 7, sprites.coverSprite, PutAction::Xor);
    delvaro::drawGrid(screen, kGeometry, kRows, kCols);
}

// As the actual view shows a mine that was not found: the sun glyph in red on black.
void drawMine(Screen& screen, const CellSprites& sprites, int row, int column) {
    screen.putSprite(centreX(column) - 7, centreY(row) - 7, sprites.blankSprite, PutAction::Copy);
    locateCell(screen, row, column);
    screen.setTextColor(4);
    screen.printItem(std::string_view(&kMineGlyph, 1), Separator::EndLine);
    screen.setTextColor(15);
    delvaro::drawGrid(screen, kGeometry, kRows, kCols);
}

// Covers on (1, 1), (1, 2) and (2, 1); the marked mine at (2, 2), a hidden one at (3, 3); counts elsewhere.
Screen drawBoardCorner() {
    Minefield field;
    field.boardRows = kRows;
    field.boardCols = kCols;
    field.mine(2, 2) = 1;
    field.mine(3, 3) = 1;

    Screen screen;
    screen.openGraphicsScreen();
    screen.clearScreen();
    CellSprites sprites;
    delvaro::drawBackdrop(screen, kGeometry);
    delvaro::makeCellSprites(screen, sprites);
    delvaro::drawGrid(screen, kGeometry, kRows, kCols);
    delvaro::drawCovers(screen, sprites.coverSprite, kGeometry.boardX0, kGeometry.boardY0, kRows, kCols);

    uncoverCell(screen, sprites, field, 1, 3);
    uncoverCell(screen, sprites, field, 2, 3);
    uncoverCell(screen, sprites, field, 3, 1);
    uncoverCell(screen, sprites, field, 3, 2);
    drawMark(screen, sprites, 2, 2);
    drawMine(screen, sprites, 3, 3);
    return screen;
}

// The square around the frame in the palette's colours; black that reaches the edge of the square
// without crossing the frame is the background and becomes transparent.
Image cropIcon(const Screen& screen) {
    Image image(kCropSide * kCropSide);
    std::vector<bool> background(image.size(), false);
    std::vector<int> pending;
    const auto colourAt = [&](int x, int y) { return screen.pixel(kCropLeft + x, kCropTop + y); };
    for (int i = 0; i < kCropSide; ++i) {
        for (const auto& [x, y] : {std::array{i, 0}, {i, kCropSide - 1}, {0, i}, {kCropSide - 1, i}}) {
            pending.push_back(y * kCropSide + x);
        }
    }
    while (!pending.empty()) {
        const int at = pending.back();
        pending.pop_back();
        const int x = at % kCropSide;
        const int y = at / kCropSide;
        if (background[static_cast<std::size_t>(at)] || colourAt(x, y) != 0) continue;
        background[static_cast<std::size_t>(at)] = true;
        if (x > 0) pending.push_back(at - 1);
        if (x < kCropSide - 1) pending.push_back(at + 1);
        if (y > 0) pending.push_back(at - kCropSide);
        if (y < kCropSide - 1) pending.push_back(at + kCropSide);
    }
    for (int y = 0; y < kCropSide; ++y) {
        for (int x = 0; x < kCropSide; ++x) {
            const auto index = static_cast<std::size_t>(y * kCropSide + x);
            const std::uint32_t rgb = delvaro::kPalette[colourAt(x, y)];
            image[index] = {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                            static_cast<std::uint8_t>(rgb),
                            static_cast<std::uint8_t>(background[index] ? 0 : 255)};
        }
    }
    return image;
}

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
        const int sourceY = y * kCropSide / size;
        for (int x = 0; x < size; ++x) {
            const int sourceX = x * kCropSide / size;
            const Rgba& pixel = icon[static_cast<std::size_t>(sourceY * kCropSide + sourceX)];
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
    const Image icon = cropIcon(drawBoardCorner());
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
