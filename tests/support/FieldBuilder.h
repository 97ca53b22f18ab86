// Minefields for tests: hand-made ones drawn as rows of text ('*' a mine), and the list of a field's mines.
#pragma once

#include "minefield/Minefield.h"

#include <initializer_list>
#include <string_view>
#include <vector>

namespace delvaro::testing {

inline Minefield fieldFromRows(std::initializer_list<std::string_view> rows) {
    Minefield field;
    field.boardRows = static_cast<std::int16_t>(rows.size());
    field.boardCols = static_cast<std::int16_t>(rows.begin()->size());
    int row = 1;
    for (std::string_view text : rows) {
        for (int column = 1; column <= field.boardCols; ++column) {
            if (text[static_cast<std::size_t>(column - 1)] == '*') {
                field.mine(row, column) = 1;
                field.mineCount += 1;
            }
        }
        ++row;
    }
    return field;
}

// The mined cells of a field, row by row.
inline std::vector<BoardCell> minesOf(const Minefield& field) {
    std::vector<BoardCell> mines;
    for (std::int16_t row = 1; row <= field.boardRows; ++row) {
        for (std::int16_t column = 1; column <= field.boardCols; ++column) {
            if (field.mine(row, column) == 1) mines.push_back({row, column});
        }
    }
    return mines;
}

} // namespace delvaro::testing
