// The board's geometry at each size, as start-up sets it.
#pragma once

#include "board/BoardDrawing.h"

namespace delvaro::testing {

struct BoardSize {
    std::int16_t rows;
    std::int16_t cols;
};

inline constexpr BoardSize kBoardSizes[] = {{6, 12}, {9, 24}, {13, 36}};

inline BoardGeometry geometryFor(BoardSize size) {
    BoardGeometry geometry;
    geometry.boardX0 = 36;
    geometry.boardY0 = 39;
    geometry.gridTop = 31;
    geometry.gridLeft = 28;
    geometry.cellHeight = 16;
    geometry.cellWidth = 16;
    geometry.gridWidth = static_cast<std::int16_t>(size.cols * 16);
    geometry.gridHeight = static_cast<std::int16_t>(size.rows * 16);
    return geometry;
}

} // namespace delvaro::testing
