// Mine placement, the start cell, covering and the neighbour count.
#include "minefield/Minefield.h"

#include "support/FieldBuilder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace delvaro {
namespace {

using testing::fieldFromRows;

TEST(MinePlacement, TheDensityIsASingle) {
    // 14193922 / 2^24 times the single 1.182 reaches 1; times the double 1.182 it would stay below.
    const float draw = 14193922.0f / 16777216.0f;
    EXPECT_TRUE(drawGivesMine(draw, 1.182f));
    EXPECT_LT(static_cast<double>(draw) * 1.182, 1.0);
    EXPECT_FALSE(drawGivesMine(0.0f, 1.31f));
    EXPECT_FALSE(drawGivesMine(0.5f, 1.13f));
    EXPECT_TRUE(drawGivesMine(0.99f, 1.13f));
}

TEST(MinePlacement, SameGeneratorStateAndClockGiveTheSameField) {
    for (const auto& [rows, cols] : {std::pair{6, 12}, {9, 24}, {13, 36}}) {
        Minefield first;
        Minefield second;
        first.boardRows = second.boardRows = static_cast<std::int16_t>(rows);
        first.boardCols = second.boardCols = static_cast<std::int16_t>(cols);
        RandomGenerator a;
        RandomGenerator b;
        placeMines(first, a, 45678.25f, 1.31f);
        placeMines(second, b, 45678.25f, 1.31f);
        EXPECT_EQ(first.mineMap, second.mineMap);
        EXPECT_EQ(first.mineCount, second.mineCount);
    }
}

TEST(MinePlacement, DrawsOncePerCellRowByRowAndCountsTheMines) {
    Minefield field;
    field.boardRows = 9;
    field.boardCols = 24;
    RandomGenerator random;
    placeMines(field, random, 36000.0f, 1.182f);

    // The same draws by hand, in the same order, from a generator seeded the same way.
    RandomGenerator replay;
    replay.seedRandom(36000.0 / 3.0);
    float mines = 0;
    for (int row = 1; row <= 9; ++row) {
        for (int column = 1; column <= 24; ++column) {
            const bool expected = std::floor(replay.nextRandom() * 1.182f) > 0;
            EXPECT_EQ(field.mine(row, column), expected ? 1.0f : 0.0f) << row << "," << column;
            mines += expected ? 1.0f : 0.0f;
        }
    }
    EXPECT_EQ(field.mineCount, mines);
    // Cells outside the board and index 0 are never written.
    EXPECT_EQ(field.mine(10, 1), 0.0f);
    EXPECT_EQ(field.mine(1, 25), 0.0f);
    EXPECT_EQ(field.mine(0, 0), 0.0f);
    EXPECT_EQ(random.state(), replay.state());
}

TEST(MinePlacement, MineShareFollowsTheDensity) {
    struct Level {
        int rows, cols;
        float density;
        double share;
    };
    for (const Level level :
         {Level{6, 12, 1.13f, 0.115}, Level{9, 24, 1.182f, 0.154}, Level{13, 36, 1.31f, 0.237}}) {
        RandomGenerator random;
        double mines = 0;
        double cells = 0;
        // One board for every second of an hour's clock readings, as successive games would see them.
        for (int second = 0; second < 3600; second += 3) {
            Minefield field;
            field.boardRows = static_cast<std::int16_t>(level.rows);
            field.boardCols = static_cast<std::int16_t>(level.cols);
            placeMines(field, random, 30000.0f + static_cast<float>(second) + 0.37f, level.density);
            mines += field.mineCount;
            cells += level.rows * level.cols;
        }
        EXPECT_NEAR(mines / cells, level.share, 0.01) << "density " << level.density;
    }
}

TEST(StartCell, FirstInnerCellWithAClearBlock) {
    const Minefield field = fieldFromRows({
        "*.....",
        "......",
        "......",
        "......",
    });
    // (2, 2) touches the mine at (1, 1); (2, 3) is the first inner cell with a clear block.
    EXPECT_EQ(findStartCell(field), (BoardCell{2, 3}));
}

TEST(StartCell, SecondPassStartsAtRowThreeColumnTwo) {
    // Every inner cell has a mine in its block; mine-free cells in rows 1-2 and column 1 are never chosen.
    const Minefield field = fieldFromRows({
        "......",
        "..*.*.",
        ".**.*.",
        "**.*..",
    });
    EXPECT_EQ(findStartCell(field), (BoardCell{3, 4}));
}

TEST(StartCell, NoneWhenEveryCellFromRowThreeColumnTwoHoldsAMine) {
    const Minefield field = fieldFromRows({
        "......",
        "......",
        ".*****",
        ".*****",
    });
    EXPECT_EQ(findStartCell(field), std::nullopt);
}

TEST(StartCell, BeginnerPassAScansRowsTwoToFiveColumnsTwoToEleven) {
    // The only clear block is centred on (5, 11): the last cell pass A looks at.
    Minefield field = fieldFromRows({
        "************",
        "************",
        "************",
        "*********...",
        "*********...",
        "*********...",
    });
    EXPECT_EQ(findStartCell(field), (BoardCell{5, 11}));
    // Clear blocks centred on the border are outside pass A; pass B then finds row 4's first free cell.
    field = fieldFromRows({
        "************",
        "************",
        "************",
        "**********..",
        "**********..",
        "**********..",
    });
    EXPECT_EQ(findStartCell(field), (BoardCell{4, 11}));
}

TEST(NeighbourCount, EdgesCornersAndTheCellItself) {
    const Minefield field = fieldFromRows({
        "**..*",
        "*...*",
        "..***",
        "..***",
    });
    struct Case {
        std::int16_t row, column, expected;
    };
    for (const Case c : {
             Case{1, 1, 3}, // a corner: rows 1-2, columns 1-2
             Case{1, 3, 1}, // the top edge: 2 x 3
             Case{2, 1, 3}, // the left edge: 3 x 2
             Case{4, 5, 4}, // the far corner: the last two rows and columns
             Case{3, 4, 7}, // a mined cell counts its own mine
             Case{2, 3, 3}, // inside
         }) {
        EXPECT_EQ(countMinesAround(field, c.row, c.column), c.expected) << c.row << "," << c.column;
    }
    const Minefield ringed = fieldFromRows({"***", "***", "***"});
    EXPECT_EQ(countMinesAround(ringed, 2, 2), 9);
}

TEST(CoverAllCells, CoversExactlyTheBoard) {
    Minefield field;
    field.boardRows = 6;
    field.boardCols = 12;
    coverAllCells(field);
    for (int row = 0; row <= kMaxBoardRows; ++row) {
        for (int column = 0; column <= kMaxBoardCols; ++column) {
            const bool inside = row >= 1 && row <= 6 && column >= 1 && column <= 12;
            EXPECT_EQ(field.state(row, column), inside ? CellState::Covered : 0.0f);
        }
    }
}

} // namespace
} // namespace delvaro
