// The board's model: mine placement, the start cell, covering and the neighbour count.
#include "minefield/Minefield.h"

#include <cmath>

namespace delvaro {

bool drawGivesMine(float draw, float mineDensity) {
    // A single times a single, rounded to a single as the game computes it; then the floor.
    const float product = draw * mineDensity;
    return std::floor(product) > 0;
}

void placeMines(Minefield& field, RandomGenerator& random, float clockSeconds, float mineDensity) {
    // The quotient is formed in double precision and handed over as a double: the seed takes its high bits.
    random.seedRandom(static_cast<double>(clockSeconds) / 3.0);
    for (int row = 1; row <= field.boardRows; ++row) {
        for (int column = 1; column <= field.boardCols; ++column) {
            if (drawGivesMine(random.nextRandom(), mineDensity)) {
                field.mine(row, column) = 1;
                field.mineCount += 1;
            } else {
                field.mine(row, column) = 0;
            }
        }
    }
}

namespace {

bool blockIsClear(const Minefield& field, int row, int column) {
    for (int r = row - 1; r <= row + 1; ++r) {
        for (int c = column - 1; c <= column + 1; ++c) {
            if (field.mine(r, c) != 0) return false;
        }
    }
    return true;
}

} // namespace

std::optional<BoardCell> findStartCell(const Minefield& field) {
    for (int row = 2; row <= field.boardRows - 1; ++row) {
        for (int column = 2; column <= field.boardCols - 1; ++column) {
            if (field.mine(row, column) == 0 && blockIsClear(field, row, column)) {
                return BoardCell{static_cast<std::int16_t>(row), static_cast<std::int16_t>(column)};
            }
        }
    }
    for (int row = 3; row <= field.boardRows; ++row) {
        for (int column = 2; column <= field.boardCols; ++column) {
            if (field.mine(row, column) == 0) {
                return BoardCell{static_cast<std::int16_t>(row), static_cast<std::int16_t>(column)};
            }
        }
    }
    return std::nullopt;
}

void coverAllCells(Minefield& field) {
    for (int row = 1; row <= field.boardRows; ++row) {
        for (int column = 1; column <= field.boardCols; ++column)
            field.state(row, column) = CellState::Covered;
    }
}

std::int16_t countMinesAround(const Minefield& field, std::int16_t row, std::int16_t column) {
    const int firstRow = row == 1 ? 1 : row - 1;
    const int lastRow = row == field.boardRows ? field.boardRows : row + 1;
    const int firstColumn = column == 1 ? 1 : column - 1;
    const int lastColumn = column == field.boardCols ? field.boardCols : column + 1;
    std::int16_t count = 0;
    for (int r = firstRow; r <= lastRow; ++r) {
        for (int c = firstColumn; c <= lastColumn; ++c) {
            if (field.mine(r, c) == 1) ++count;
        }
    }
    return count;
}

} // namespace delvaro
