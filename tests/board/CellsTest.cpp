// Where a cell is (its centre, sprite corner, text position, and the cell a point lies in) and how each
// kind of cell is painted.
#include "board/Cells.h"

#include "BoardTestSupport.h"
#include "board/BoardDrawing.h"
#include "support/ScreenText.h"

#include <gtest/gtest.h>

#include <memory>

namespace delvaro {
namespace {

BoardCell cell(int row, int column) {
    return {static_cast<std::int16_t>(row), static_cast<std::int16_t>(column)};
}

std::string named(BoardCell at) {
    return "cell (" + std::to_string(at.row) + ", " + std::to_string(at.column) + ")";
}

TEST(CellGeometry, CentreSpriteCornerAndTextPosition) {
    struct Case {
        BoardCell cell;
        PixelPoint centre;
        PixelPoint corner;
        TextPosition text;
    };
    // Centre (36 + 16(c - 1), 39 + 16(r - 1)); the sprites 7 up and left of it; text row r + 2, column 2c
    // + 3.
    const Case cases[] = {
        {cell(1, 1), {36, 39}, {29, 32}, {3, 5}},        {cell(2, 3), {68, 55}, {61, 48}, {4, 9}},
        {cell(1, 12), {212, 39}, {205, 32}, {3, 27}},    {cell(6, 12), {212, 119}, {205, 112}, {8, 27}},
        {cell(9, 24), {404, 167}, {397, 160}, {11, 51}}, {cell(13, 36), {596, 231}, {589, 224}, {15, 75}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(named(c.cell));
        EXPECT_EQ(cellCentre(c.cell), c.centre);
        EXPECT_EQ(spriteCorner(c.cell), c.corner);
        EXPECT_EQ(spriteCorner(c.centre), c.corner);
        EXPECT_EQ(cellTextPosition(c.cell), c.text);
    }
}

TEST(CellGeometry, TheTextCellCoversTheBottomGridLineButNeitherSide) {
    for (int row = 1; row <= kMaxBoardRows; ++row) {
        for (int column = 1; column <= kMaxBoardCols; ++column) {
            const PixelPoint centre = cellCentre(cell(row, column));
            const TextPosition text = cellTextPosition(cell(row, column));
            // Text row n spans pixel rows 16(n - 1) to 16n - 1, text column n pixel columns 8(n - 1) to 8n
            // - 1.
            EXPECT_EQ(8 * (text.column - 1), centre.x - 4) << named(cell(row, column));
            EXPECT_EQ(8 * text.column - 1, centre.x + 3) << named(cell(row, column));
            EXPECT_EQ(16 * (text.row - 1), centre.y - 7) << named(cell(row, column));
            EXPECT_EQ(16 * text.row - 1, centre.y + 8) << named(cell(row, column));
        }
    }
}

TEST(CellGeometry, EveryPointOfACellsSquareLiesInThatCell) {
    // Cell (r, c) is bounded by the grid lines x = 28 + 16(c - 1) and 28 + 16c, y = 31 + 16(r - 1) and
    // 31 + 16r; its left and top lines belong to it.
    for (int row = 1; row <= kMaxBoardRows; ++row) {
        for (int column = 1; column <= kMaxBoardCols; ++column) {
            const int left = 28 + 16 * (column - 1);
            const int top = 31 + 16 * (row - 1);
            for (int y = top; y < top + 16; ++y) {
                for (int x = left; x < left + 16; ++x) {
                    ASSERT_EQ(cellAt({x, y}), cell(row, column)) << "(" << x << ", " << y << ")";
                }
            }
            EXPECT_EQ(cellAt(cellCentre(cell(row, column))), cell(row, column));
        }
    }
    EXPECT_EQ(cellAt({44, 31}), cell(1, 2)) << "the line between columns 1 and 2 belongs to column 2";
    EXPECT_EQ(cellAt({28, 47}), cell(2, 1)) << "the line between rows 1 and 2 belongs to row 2";
}

TEST(CellLooks, WhatPlayPaints) {
    struct Case {
        const char* what;
        CellLook look;
        PutAction blankPut;
        int colour;
        char character;
    };
    const Case cases[] = {
        {"Enter's count 0", countLook(0), PutAction::And, 6, '0'},
        {"Enter's count 8", countLook(8), PutAction::And, 6, '8'},
        {"Magnetic Detection's count 9", countLook(9), PutAction::And, 6, '9'},
        {"X", kMarkedLook, PutAction::Copy, 3, 'X'},
        {"?", kQueriedLook, PutAction::And, 7, '?'},
        {"the M Magnetic Detection leaves", kMagneticLook, PutAction::And, 6, 'M'},
        {"the icon's mine", kIconMineLook, PutAction::Copy, 4, 15},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.look.blankPut, c.blankPut) << c.what;
        EXPECT_EQ(static_cast<int>(c.look.colour), c.colour) << c.what;
        EXPECT_EQ(c.look.character, c.character) << c.what;
    }
}

TEST(CellLooks, TheReviewByCellState) {
    struct Case {
        float state;
        std::optional<CellLook> look;
        int mineColour;
    };
    const Case cases[] = {
        {CellState::Marked, CellLook{PutAction::Copy, Colour::Cyan, 'X'}, 2},
        {CellState::Queried, CellLook{PutAction::Copy, Colour::Yellow, '?'}, 14},
        {CellState::Covered, CellLook{PutAction::Copy, Colour::Yellow, ' '}, 4},
        {CellState::Exploded, std::nullopt, 4},
        {0, CellLook{PutAction::And, Colour::Brown, '0'}, 4},
        {3, CellLook{PutAction::And, Colour::Brown, '3'}, 4},
        {8, CellLook{PutAction::And, Colour::Brown, '8'}, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reviewedLook(c.state), c.look) << "state " << c.state;
        EXPECT_EQ(static_cast<int>(mineColour(c.state)), c.mineColour) << "state " << c.state;
    }
}

struct PaintedBoard {
    Screen screen;
    CellSprites sprites;
};

std::unique_ptr<PaintedBoard> beginnerBoard() {
    auto board = std::make_unique<PaintedBoard>();
    board->screen.openGraphicsScreen();
    drawBoard(board->screen, testing::geometryFor({6, 12}), board->sprites, 6, 12);
    return board;
}

TEST(CellPainting, TheBlankBlockThenTheCharacterThenWhite) {
    const auto board = beginnerBoard();
    Screen& screen = board->screen;
    paintCell(screen, board->sprites, cell(2, 3), kMarkedLook);
    EXPECT_EQ(testing::cellCharacterAt(screen, 4, 9), 'X');
    EXPECT_EQ(testing::textColourAt(screen, 4, 9), 3);
    EXPECT_EQ(screen.textColor(), 15);
    // The blank spans the centre - 7 to + 8: the right grid line (x 76) goes, the left one (x 60) stays.
    EXPECT_EQ(screen.pixel(76, 55), 0);
    EXPECT_EQ(screen.pixel(60, 55), 15);
    EXPECT_EQ(screen.pixel(61, 49), 0) << "the cover's grey is gone";
}

TEST(CellPainting, UnderTheCoverAndExploded) {
    const auto board = beginnerBoard();
    Screen& screen = board->screen;
    // A covered cell on the player's board: a plain grey square, black up to and over its right line.
    paintCellUnderCover(screen, board->sprites, cell(2, 3), *reviewedLook(CellState::Covered));
    for (int y = 48; y <= 61; ++y) {
        for (int x = 61; x <= 74; ++x) ASSERT_EQ(screen.pixel(x, y), 7) << "(" << x << ", " << y << ")";
        EXPECT_EQ(screen.pixel(75, y), 0);
        EXPECT_EQ(screen.pixel(76, y), 0);
    }
    // The exploded cell: grey, with black rings of radius 3 and 6 about (centre x - 1, centre y).
    paintExplodedCell(screen, board->sprites, cell(3, 4));
    const PixelPoint centre{84, 71};
    EXPECT_EQ(screen.pixel(centre.x - 1, centre.y), 7);
    EXPECT_EQ(screen.pixel(centre.x + 2, centre.y), 0);
    EXPECT_EQ(screen.pixel(centre.x - 4, centre.y), 0);
    EXPECT_EQ(screen.pixel(centre.x + 5, centre.y), 0);
    EXPECT_EQ(screen.pixel(centre.x - 7, centre.y), 0);
    EXPECT_EQ(screen.pixel(centre.x + 6, centre.y), 7);
}

} // namespace
} // namespace delvaro
