// The game's icon: a corner of the board drawn with the game's own routines.
#include "board/GameIcon.h"

#include "board/BoardDrawing.h"
#include "minefield/Minefield.h"
#include "platform/Screen.h"

#include <array>
#include <string>
#include <string_view>

namespace delvaro {

namespace {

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
constexpr int kCropSide = kIconSide;

using Image = std::vector<IconPixel>; // kCropSide x kCropSide, row by row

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
    const std::int16_t count = countMinesAround(field, row, column);
    screen.setTextColor(6);
    screen.printItem(std::string(1, static_cast<char>('0' + count % 10)), Separator::EndLine);
    screen.setTextColor(15);
    drawGrid(screen, kGeometry, kRows, kCols);
}

// As the results review shows a mark: the cyan X with the grey square put over it with Xor, red on grey.
void drawMark(Screen& screen, const CellSprites& sprites, int row, int column) {
    screen.putSprite(centreX(column) - 7, centreY(row) - 7, sprites.blankSprite, PutAction::Copy);
    locateCell(screen, row, column);
    screen.setTextColor(3);
    screen.printItem("X", Separator::EndLine);
    screen.setTextColor(15);
    screen.putSprite(centreX(column) - 7, centreY(row) - 7, sprites.coverSprite, PutAction::Xor);
    drawGrid(screen, kGeometry, kRows, kCols);
}

// As the actual view shows a mine that was not found: the sun glyph in red on black.
void drawMine(Screen& screen, const CellSprites& sprites, int row, int column) {
    screen.putSprite(centreX(column) - 7, centreY(row) - 7, sprites.blankSprite, PutAction::Copy);
    locateCell(screen, row, column);
    screen.setTextColor(4);
    screen.printItem(std::string_view(&kMineGlyph, 1), Separator::EndLine);
    screen.setTextColor(15);
    drawGrid(screen, kGeometry, kRows, kCols);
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
    drawBackdrop(screen, kGeometry);
    makeCellSprites(screen, sprites);
    drawGrid(screen, kGeometry, kRows, kCols);
    drawCovers(screen, sprites.coverSprite, kGeometry.boardX0, kGeometry.boardY0, kRows, kCols);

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
            const std::uint32_t rgb = kPalette[colourAt(x, y)];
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
