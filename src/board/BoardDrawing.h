// Where the board lies on the screen and how it is drawn: frame, field, title, grid, covers, cell sprites.
#pragma once

#include "platform/Screen.h"

#include <cstdint>
#include <string_view>

namespace delvaro {

inline constexpr std::string_view kTitle = "DELVARO (Version 1.1,  22 January 1993)";

// The board's pixel layout: the centre of cell (1, 1) at (boardX0, boardY0), 16-pixel cells, grid lines
// from (gridLeft, gridTop). Cell (r, c) has its centre at (boardX0 + 16(c - 1), boardY0 + 16(r - 1)).
struct BoardGeometry {
    std::int16_t boardX0 = 0;
    float boardY0 = 0;
    std::int16_t gridTop = 0;
    std::int16_t gridLeft = 0;
    std::int16_t cellHeight = 0;
    std::int16_t cellWidth = 0;
    std::int16_t gridWidth = 0;
    std::int16_t gridHeight = 0;
};

// The cursor and the blanking block, captured from the screen at run time.
struct CellSprites {
    // 14x14 of colour 7: a cell's cover, and (put again with Xor) the cursor.
    Sprite coverSprite;
    // 16x16 of colour 0: blanks a cell's inside and its right and bottom grid lines.
    Sprite blankSprite;
};

// The cyan frame and the black field inside it.
void drawBackdrop(Screen& screen, const BoardGeometry& geometry);
// Draws a cover square in the top-left corner, captures both sprites, and leaves the corner black.
void makeCellSprites(Screen& screen, CellSprites& sprites);
// boardRows + 1 horizontal lines, then boardCols + 1 vertical ones, in the current colour.
void drawGrid(Screen& screen, const BoardGeometry& geometry, std::int16_t boardRows, std::int16_t boardCols);
// A cover on every cell, laid out from the cursor position (which is cell (1, 1) whenever the board is
// drawn).
void drawCovers(Screen& screen, const Sprite& coverSprite, std::int16_t cursorX, float cursorY,
                std::int16_t boardRows, std::int16_t boardCols);
// The whole board: backdrop, title, cell sprites, grid and covers.
void drawBoard(Screen& screen, const BoardGeometry& geometry, CellSprites& sprites, std::int16_t cursorX,
               float cursorY, std::int16_t boardRows, std::int16_t boardCols);

} // namespace delvaro
