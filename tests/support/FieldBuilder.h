// Hand-made minefields for tests, drawn as rows of text: '*' is a mine, anything else an empty cell.
#pragma once

#include "minefield/Minefield.h"

#include <initializer_list>
#include <string_view>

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

} // namespace delvaro::testing
