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
    return BoardGeometry::forBoard(size.rows, size.cols);
}

} // namespace delvaro::testing
