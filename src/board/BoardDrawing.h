// How the board is drawn: frame, field, title, grid, covers, and the cell sprites captured on the way.
#pragma once

#include "board/Cells.h"

#include "platform/Screen.h"

#include <cstdint>
#include <string_view>

namespace delvaro {

inline constexpr std::string_view kTitle = "DELVARO (Version 1.1,  22 January 1993)";

// The cyan frame and the black field inside it.
void drawBackdrop(Screen& screen, const BoardGeometry& geometry);
// Draws a cover square in the top-left corner, captures both sprites, and leaves the corner black.
void makeCellSprites(Screen& screen, CellSprites& sprites);
// boardRows + 1 horizontal lines, then boardCols + 1 vertical ones, in the current colour.
void drawGrid(Screen& screen, const BoardGeometry& geometry, std::int16_t boardRows, std::int16_t boardCols);
// A cover on every cell, rows top to bottom and each row left to right.
void drawCovers(Screen& screen, const Sprite& coverSprite, std::int16_t boardRows, std::int16_t boardCols);
// The whole board: backdrop, title, cell sprites, grid and covers.
void drawBoard(Screen& screen, const BoardGeometry& geometry, CellSprites& sprites, std::int16_t boardRows,
               std::int16_t boardCols);

} // namespace delvaro
