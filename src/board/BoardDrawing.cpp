// Board drawing: the frame and field, the title, the grid, the covers and the two cell sprites.
#include "board/BoardDrawing.h"

#include "platform/NumberText.h"
#include "platform/TextLayout.h"

namespace delvaro {

// The frame is what the smaller black box leaves of the cyan one, so cyan has to come first: 6
// pixels at the left and top (14 - 8), 5 at the right (7 - 2) and bottom (37 - 32).
void drawBackdrop(Screen& screen, const BoardGeometry& geometry) {
    const int boardX0 = BoardGeometry::boardX0;
    const int boardY0 = roundHalfEven(BoardGeometry::boardY0);
    screen.drawLine(boardX0 - 14, boardY0 - 14, boardX0 + geometry.gridWidth - 2, geometry.gridHeight + 37,
                    Colour::Cyan, LineKind::FilledBox);
    screen.drawLine(boardX0 - 8, boardY0 - 8, boardX0 + geometry.gridWidth - 7, geometry.gridHeight + 32,
                    Colour::Black, LineKind::FilledBox);
}

// Each sprite is captured right after its box is painted, since the black box overwrites the
// cover. The blank capture reaches two pixels beyond its box, to 15, and takes in whatever the
// screen already shows there.
void makeCellSprites(Screen& screen, CellSprites& sprites) {
    screen.drawLine(0, 0, 13, 13, Colour::LightGrey, LineKind::FilledBox);
    sprites.coverSprite = screen.captureSprite(0, 0, 13, 13);
    screen.drawLine(0, 0, 13, 13, Colour::Black, LineKind::FilledBox);
    sprites.blankSprite = screen.captureSprite(0, 0, 15, 15);
}

void drawGrid(Screen& screen, const BoardGeometry& geometry, std::int16_t boardRows, std::int16_t boardCols) {
    constexpr int left = BoardGeometry::gridLeft;
    constexpr int top = BoardGeometry::gridTop;
    const int right = left + geometry.gridWidth;
    const int bottom = top + geometry.gridHeight;
    // The end is included, so 9 rows give 10 lines. Line lengths come from geometry but their
    // spacing from boardRows and boardCols, so the two must describe the same board for the lines
    // to meet at the edges.
    for (int y = top; y <= top + BoardGeometry::cellHeight * boardRows; y += BoardGeometry::cellHeight) {
        screen.drawLine(left, y, right, y, LineKind::Line);
    }
    for (int x = left; x <= left + BoardGeometry::cellWidth * boardCols; x += BoardGeometry::cellWidth) {
        screen.drawLine(x, top, x, bottom, LineKind::Line);
    }
}

// Cells count from 1. Xor shows the cover in its own colour only over black, and a second put at
// the same place would take it off again.
void drawCovers(Screen& screen, const Sprite& coverSprite, std::int16_t boardRows, std::int16_t boardCols) {
    for (std::int16_t row = 1; row <= boardRows; ++row) {
        for (std::int16_t column = 1; column <= boardCols; ++column) {
            const PixelPoint corner = spriteCorner(BoardCell{row, column});
            screen.putSprite(corner.x, corner.y, coverSprite, PutAction::Xor);
        }
    }
}

// The order matters: the backdrop's filled boxes would wipe out a grid drawn earlier, and the
// covers need the sprite that makeCellSprites captures. The caller keeps both sprites for painting
// cells later.
void drawBoard(Screen& screen, const BoardGeometry& geometry, CellSprites& sprites, std::int16_t boardRows,
               std::int16_t boardCols) {
    drawBackdrop(screen, geometry);
    screen.locateText(kTitleAt);
    screen.printItem(kTitle, Separator::EndLine);
    makeCellSprites(screen, sprites);
    drawGrid(screen, geometry, boardRows, boardCols);
    drawCovers(screen, sprites.coverSprite, boardRows, boardCols);
}

} // namespace delvaro
