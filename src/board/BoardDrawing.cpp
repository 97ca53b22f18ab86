// Board drawing: the frame and field, the title, the grid, the covers and the two cell sprites.
#include "board/BoardDrawing.h"

#include "platform/NumberText.h"

namespace delvaro {

void drawBackdrop(Screen& screen, const BoardGeometry& geometry) {
    const int boardY0 = roundHalfEven(geometry.boardY0);
    screen.drawLine(geometry.boardX0 - 14, boardY0 - 14, geometry.boardX0 + geometry.gridWidth - 2,
                    geometry.gridHeight + 37, 3, LineKind::FilledBox);
    screen.drawLine(geometry.boardX0 - 8, boardY0 - 8, geometry.boardX0 + geometry.gridWidth - 7,
                    geometry.gridHeight + 32, 0, LineKind::FilledBox);
}

void makeCellSprites(Screen& screen, CellSprites& sprites) {
    screen.drawLine(0, 0, 13, 13, 7, LineKind::FilledBox);
    sprites.coverSprite = screen.captureSprite(0, 0, 13, 13);
    screen.drawLine(0, 0, 13, 13, 0, LineKind::FilledBox);
    sprites.blankSprite = screen.captureSprite(0, 0, 15, 15);
}

void drawGrid(Screen& screen, const BoardGeometry& geometry, std::int16_t boardRows, std::int16_t boardCols) {
    const int right = geometry.gridLeft + geometry.gridWidth;
    const int bottom = geometry.gridTop + geometry.gridHeight;
    for (int y = geometry.gridTop; y <= geometry.gridTop + geometry.cellHeight * boardRows;
         y += geometry.cellHeight) {
        screen.drawLine(geometry.gridLeft, y, right, y, LineKind::Line);
    }
    for (int x = geometry.gridLeft; x <= geometry.gridLeft + geometry.cellWidth * boardCols;
         x += geometry.cellWidth) {
        screen.drawLine(x, geometry.gridTop, x, bottom, LineKind::Line);
    }
}

void drawCovers(Screen& screen, const Sprite& coverSprite, std::int16_t cursorX, float cursorY,
                std::int16_t boardRows, std::int16_t boardCols) {
    for (float y = cursorY; y <= cursorY + 16.0f * static_cast<float>(boardRows - 1); y += 16) {
        for (int x = cursorX; x <= cursorX + 16 * (boardCols - 1); x += 16) {
            screen.putSprite(x - 7, roundHalfEven(y) - 7, coverSprite, PutAction::Xor);
        }
    }
}

void drawBoard(Screen& screen, const BoardGeometry& geometry, CellSprites& sprites, std::int16_t cursorX,
               float cursorY, std::int16_t boardRows, std::int16_t boardCols) {
    drawBackdrop(screen, geometry);
    screen.locateText(1, 3);
    screen.printItem(kTitle, Separator::EndLine);
    makeCellSprites(screen, sprites);
    drawGrid(screen, geometry, boardRows, boardCols);
    drawCovers(screen, sprites.coverSprite, cursorX, cursorY, boardRows, boardCols);
}

} // namespace delvaro
