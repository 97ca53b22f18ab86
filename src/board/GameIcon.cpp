// The game's icon: a corner of the board drawn with the game's own routines.
#include "board/GameIcon.h"

#include "board/BoardDrawing.h"
#include "board/Cells.h"
#include "minefield/Minefield.h"
#include "platform/Screen.h"

#include <array>

namespace delvaro {

namespace {

constexpr std::int16_t kRows = 3;
constexpr std::int16_t kCols = 3;
constexpr BoardGeometry kGeometry = BoardGeometry::forBoard(kRows, kCols);

// The frame of a 3x3 board is 61 pixels square, from (22, 25). A 64-pixel square from (20, 23) puts every
// grid line on a multiple of four, so the 1/4, 1/2 and 3/4 reductions still sample each line.
constexpr int kCropLeft = 20;
constexpr int kCropTop = 23;
constexpr int kCropSide = kIconSide;

using Image = std::vector<IconPixel>; // kCropSide x kCropSide, row by row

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
    drawBackdrop(screen, kGeometry);
    makeCellSprites(screen, sprites);
    drawGrid(screen, kGeometry, kRows, kCols);
    drawCovers(screen, sprites.coverSprite, kRows, kCols);

    // Each cell as the game paints it, with the grid put back over the edges the blank block took: four
    // uncovered to their counts, a mark as the results review shows it, a mine as the real layout does.
    for (const BoardCell cell : {BoardCell{1, 3}, BoardCell{2, 3}, BoardCell{3, 1}, BoardCell{3, 2}}) {
        paintCell(screen, sprites, cell, countLook(countMinesAround(field, cell.row, cell.column)));
        drawGrid(screen, kGeometry, kRows, kCols);
    }
    paintCellUnderCover(screen, sprites, {2, 2}, kMarkedLook);
    drawGrid(screen, kGeometry, kRows, kCols);
    paintCell(screen, sprites, {3, 3}, kIconMineLook);
    drawGrid(screen, kGeometry, kRows, kCols);
    return screen;
}

// The colour number at a point of the square around the frame.
std::uint8_t colourInSquare(const Screen& screen, int x, int y) {
    return screen.pixel(kCropLeft + x, kCropTop + y);
}

// The black of the square that reaches its edge without crossing the frame: the background, filled from
// every pixel of the edge.
std::array<bool, kCropSide * kCropSide> backgroundOf(const Screen& screen) {
    std::array<bool, kCropSide * kCropSide> background{};
    std::vector<int> pending;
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
        const auto index = static_cast<std::size_t>(at);
        if (background[index] || colourInSquare(screen, x, y) != static_cast<int>(Colour::Black)) continue;
        background[index] = true;
        if (x > 0) pending.push_back(at - 1);
        if (x < kCropSide - 1) pending.push_back(at + 1);
        if (y > 0) pending.push_back(at - kCropSide);
        if (y < kCropSide - 1) pending.push_back(at + kCropSide);
    }
    return background;
}

// The square around the frame in the palette's colours, its background transparent.
Image cropIcon(const Screen& screen) {
    const std::array<bool, kCropSide* kCropSide> background = backgroundOf(screen);
    Image image(kCropSide * kCropSide);
    for (int y = 0; y < kCropSide; ++y) {
        for (int x = 0; x < kCropSide; ++x) {
            const auto index = static_cast<std::size_t>(y * kCropSide + x);
            const std::uint32_t rgb = kPalette[colourInSquare(screen, x, y)];
            image[index] = {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                            static_cast<std::uint8_t>(rgb),
                            static_cast<std::uint8_t>(background[index] ? 0 : 255)};
        }
    }
    return image;
}

} // namespace

std::vector<IconPixel> drawGameIcon() {
    return cropIcon(drawBoardCorner());
}

} // namespace delvaro
