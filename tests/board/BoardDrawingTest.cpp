// The board at its three sizes, pixel by pixel, and the cell sprites.
#include "board/BoardDrawing.h"

#include "BoardTestSupport.h"
#include "support/PngImage.h"
#include "support/ScreenText.h"

#include <gtest/gtest.h>

namespace delvaro {
namespace {

using namespace testing;

// Draws a whole board on a fresh in-memory screen and checks the result by formula, by single
// landmark pixels and against reference images. Each test gets its own screen and sprites from
// drawAt, which opens the graphics screen and then lets drawBoard paint it and fill the sprites,
// so tests can draw over their board without affecting one another.
struct DrawnBoard {
    Screen screen;
    CellSprites sprites;
};

std::unique_ptr<DrawnBoard> drawAt(BoardSize size) {
    auto board = std::make_unique<DrawnBoard>();
    board->screen.openGraphicsScreen();
    drawBoard(board->screen, geometryFor(size), board->sprites, size.rows, size.cols);
    return board;
}

TEST(BoardDrawing, FrameFieldGridAndCoversAtEverySize) {
    struct Expected {
        BoardSize size;
        int frameRight, frameBottom, fieldRight, fieldBottom;
    };
    // The field ends one pixel past the last grid line and the frame five pixels past the field:
    // for 12 columns the last line is at 28 + 16 * 12 = 220, so the field ends at 221 and the
    // frame at 226.
    for (const Expected e : {Expected{{6, 12}, 226, 133, 221, 128}, Expected{{9, 24}, 418, 181, 413, 176},
                             Expected{{13, 36}, 610, 245, 605, 240}}) {
        SCOPED_TRACE(std::to_string(e.size.cols) + "x" + std::to_string(e.size.rows));
        const auto board = drawAt(e.size);
        const Screen& screen = board->screen;
        const int gridRight = 28 + 16 * e.size.cols;
        const int gridBottom = 31 + 16 * e.size.rows;

        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                const bool inFrame = x >= 22 && x <= e.frameRight && y >= 25 && y <= e.frameBottom;
                const bool inField = x >= 28 && x <= e.fieldRight && y >= 31 && y <= e.fieldBottom;
                const bool onGrid = inField && x <= gridRight && y <= gridBottom &&
                                    ((x - 28) % 16 == 0 || (y - 31) % 16 == 0);
                // Within a cell, offset 0 is the grid line, 1 to 14 the cover and 15 a black gap.
                // The bounds on gridRight and gridBottom matter: column 221 has offset 1 but is
                // the field's black edge, not a cover.
                const bool inCover = inField && x < gridRight && y < gridBottom && (x - 28) % 16 != 0 &&
                                     (y - 31) % 16 != 0 && (x - 28) % 16 != 15 && (y - 31) % 16 != 15;
                // Later lines override earlier ones, so the order matters: the field lies inside
                // the frame and must replace its colour.
                int expected = 0;
                if (inFrame) expected = 3;
                if (inField) expected = 0;
                if (inCover) expected = 7;
                if (onGrid) expected = 15;
                // The title's text row is checked below; outside the board everything is black.
                if (y < 16) continue;
                // An assertion that stops at the first wrong pixel keeps one shifted edge from
                // reporting thousands of failures.
                ASSERT_EQ(screen.pixel(x, y), expected) << "(" << x << ", " << y << ")";
            }
        }
        EXPECT_EQ(rowText(screen, 1), "  DELVARO (Version 1.1,  22 January 1993)");
        EXPECT_EQ(textColourAt(screen, 1, 3), 15);
    }
}

TEST(BoardDrawing, CellOneOneLandmarks) {
    const auto board = drawAt({9, 24});
    const Screen& screen = board->screen;
    EXPECT_EQ(screen.pixel(36, 39), 7); // the centre of cell (1, 1)
    EXPECT_EQ(screen.pixel(43, 46), 0); // next to its right and bottom lines
    EXPECT_EQ(screen.pixel(29, 32), 7); // flush with its left and top lines
    EXPECT_EQ(screen.pixel(22, 25), 3);
    EXPECT_EQ(screen.pixel(404, 167), 7); // the last cell's centre
}

TEST(BoardDrawing, CellSpritesAreCapturedFromTheScreen) {
    const auto board = drawAt({6, 12});
    const CellSprites& sprites = board->sprites;
    EXPECT_EQ(sprites.coverSprite.width, 14);
    EXPECT_EQ(sprites.coverSprite.height, 14);
    EXPECT_EQ(sprites.coverSprite.pixels, std::vector<std::uint8_t>(14 * 14, 7));
    EXPECT_EQ(sprites.blankSprite.width, 16);
    EXPECT_EQ(sprites.blankSprite.height, 16);
    EXPECT_EQ(sprites.blankSprite.pixels, std::vector<std::uint8_t>(16 * 16, 0));
    // These are text columns 1 and 2 of row 1, which the title's two leading spaces leave black.
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) EXPECT_EQ(board->screen.pixel(x, y), 0);
    }
}

TEST(BoardDrawing, CoverXoredTwiceRestoresTheCell) {
    auto board = drawAt({6, 12});
    const Screen::Pixels before = board->screen.pixels();
    // Cell (3, 4) has its centre at (84, 71), so the sprite's corner is (77, 64), exactly on the
    // cover. Grey 7 xor 7 gives 0, and the second put gives 0 xor 7 = 7 again.
    board->screen.putSprite(36 + 16 * 3 - 7, 39 + 16 * 2 - 7, board->sprites.coverSprite, PutAction::Xor);
    EXPECT_EQ(board->screen.pixel(36 + 16 * 3, 39 + 16 * 2), 0); // the cursor's black square
    board->screen.putSprite(36 + 16 * 3 - 7, 39 + 16 * 2 - 7, board->sprites.coverSprite, PutAction::Xor);
    EXPECT_EQ(board->screen.pixels(), before);
}

TEST(BoardDrawing, ADigitInCellOneOneBlanksItsPartOfTheBottomLine) {
    auto board = drawAt({6, 12});
    Screen& screen = board->screen;
    screen.locateText(3, 5);
    screen.printItem("4", Separator::Stay);
    EXPECT_EQ(characterAt(screen, 3, 5), '4');
    // Text row 3, column 5 spans x 32 to 39 and y 32 to 47, and y 47 is the grid line under row 1.
    // The neighbours at 31 and 40 must stay white until drawGrid repaints the gap.
    for (int x = 32; x <= 39; ++x) EXPECT_NE(screen.pixel(x, 47), 15) << x;
    EXPECT_EQ(screen.pixel(31, 47), 15);
    EXPECT_EQ(screen.pixel(40, 47), 15);
    drawGrid(screen, geometryFor({6, 12}), 6, 12);
    for (int x = 28; x <= 220; ++x) EXPECT_EQ(screen.pixel(x, 47), 15) << x;
}

TEST(BoardDrawing, ReferenceImages) {
    const char* names[] = {"board-beginner", "board-novice", "board-expert"};
    int index = 0;
    for (const BoardSize size : kBoardSizes) {
        // Names pair with kBoardSizes by position, so both lists must keep the same order and
        // length.
        const auto board = drawAt(size);
        EXPECT_EQ(compareWithReference(board->screen, names[index++]), "");
    }
}

} // namespace
} // namespace delvaro
