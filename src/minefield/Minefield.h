// The board's model: where the mines are, what the player did to each cell, and how many mines were laid.
#pragma once

#include "platform/Random.h"

#include <array>
#include <cstdint>
#include <optional>

namespace delvaro {

// The codes of a cell, kept as singles like every grid value of the game. 0-8 are revealed counts.
struct CellState {
    static constexpr float Marked = 9;
    static constexpr float Queried = 10;
    static constexpr float Covered = 13;
    static constexpr float Exploded = 14;
};

inline constexpr int kMaxBoardRows = 13;
inline constexpr int kMaxBoardCols = 36;

struct BoardCell {
    std::int16_t row = 0;
    std::int16_t column = 0;

    bool operator==(const BoardCell&) const = default;
};

struct Minefield {
    // Both grids are indexed (row, column) from 1; index 0 and cells outside the board stay 0.
    using Grid = std::array<std::array<float, kMaxBoardCols + 1>, kMaxBoardRows + 1>;

    std::int16_t boardRows = 0;
    std::int16_t boardCols = 0;
    Grid mineMap{};
    Grid cellState{};
    float mineCount = 0;

    float& mine(int row, int column) {
        return mineMap[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    }
    float mine(int row, int column) const {
        return mineMap[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    }
    float& state(int row, int column) {
        return cellState[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    }
    float state(int row, int column) const {
        return cellState[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    }
};

// The placement rule for one draw: the floor of draw x density, a single product, is above 0.
bool drawGivesMine(float draw, float mineDensity);

// Seeds the generator with clockSeconds / 3 and draws once per cell, row by row: a cell gets a mine when
// the floor of the draw times the density is above 0. Adds to mineCount, which starts each game at 0.
// (The board's grid lines are redrawn by the caller, which owns the screen.)
void placeMines(Minefield& field, RandomGenerator& random, float clockSeconds, float mineDensity);

// Pass A: the first inner cell whose 3x3 block holds no mine. Pass B, only when A finds none: the first
// mine-free cell from row 3, column 2 on. None when both fail.
std::optional<BoardCell> findStartCell(const Minefield& field);

void coverAllCells(Minefield& field);

// The mines in the block around a cell, the cell itself included (so 9 on a mined cell ringed by mines).
std::int16_t countMinesAround(const Minefield& field, std::int16_t row, std::int16_t column);

} // namespace delvaro
