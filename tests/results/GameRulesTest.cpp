// The rules of a game's result as tables: the marked mines, the verdict and points in their order, the
// summary's figures, and the outcome the score table receives.
#include "results/GameRules.h"

#include "support/FieldBuilder.h"

#include <gtest/gtest.h>

namespace delvaro {
namespace {

TEST(GameRules, OnlyMarkedCellsHoldingAMineAreCounted) {
    struct Case {
        const char* name;
        float stateOnMines;
        // One float holds either a CellState constant or a revealed cell's count of mines near, so
        // the plain 1 in the exploded row means revealed with one mine near.
        float stateElsewhere;
        float marked;
    };
    // Three mines on a 2 x 4 board; every mine and every other cell in one state.
    const Case cases[] = {
        {"every mine marked", CellState::Marked, CellState::Covered, 3},
        {"marks on the cells without a mine", CellState::Covered, CellState::Marked, 0},
        {"the mines queried", CellState::Queried, CellState::Marked, 0},
        {"the mines covered", CellState::Covered, CellState::Covered, 0},
        {"the mines exploded", CellState::Exploded, 1, 0},
    };
    for (const Case& c : cases) {
        Minefield field = testing::fieldFromRows({"*..*", ".*.."});
        for (int row = 1; row <= 2; ++row) {
            for (int column = 1; column <= 4; ++column) {
                // Rows and columns count from 1. Each cell is set from whether it holds a mine, so
                // a count that looked at the marks alone would give 5 instead of 0 in the second
                // case.
                field.state(row, column) = field.mine(row, column) == 1 ? c.stateOnMines : c.stateElsewhere;
            }
        }
        EXPECT_EQ(countMarkedMines(field), c.marked) << c.name;
    }
    Minefield mixed = testing::fieldFromRows({"*..*", ".*.."});
    mixed.state(1, 1) = CellState::Marked;
    mixed.state(1, 2) = CellState::Marked;
    mixed.state(2, 2) = CellState::Queried;
    EXPECT_EQ(countMarkedMines(mixed), 1.0f) << "one marked mine, one marked empty cell, one queried mine";
}

TEST(GameRules, PointsByTheRulesInTheirOrder) {
    struct Case {
        const char* name;
        float mineCount, found;
        std::int16_t score;
        float lostFlag;
        float wonFlag, points;
    };
    // A win pays the score times 1.7 rounded down (7 gives 11.9, so 11), a loss times 0.6 (4 gives
    // 2.4, so 2), and a finished game without a win one less than its score. The loss is paid
    // first: with all 4 mines marked the won flag is set too, yet the points are 2, not the 6 of a
    // win.
    const Case cases[] = {
        {"won with 10: the single 1.7 makes 17, not 16", 10, 10, 10, 0, 1, 17},
        {"won with 7", 7, 7, 7, 0, 1, 11},
        {"finished, not every mine marked", 10, 3, 3, 0, 0, 2},
        {"finished with score 0", 10, 0, 0, 0, 0, -1},
        {"lost with 5", 10, 5, 5, 1, 0, 3},
        {"lost with 0", 10, 0, 0, 1, 0, 0},
        {"lost with -2: the floor goes toward minus infinity", 10, 0, -2, 1, 0, -2},
        {"lost with every mine marked: counted won, paid as lost", 4, 4, 4, 1, 1, 2},
        {"no mines at all: won at once", 0, 0, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        // The found count goes in before the mine count, the reverse of the table's columns; both
        // are floats, so a swap would still compile.
        EXPECT_EQ(judgeGame(c.found, c.mineCount, c.score, c.lostFlag), (GameVerdict{c.wonFlag, c.points}))
            << c.name;

        GameOutcome played;
        played.score = c.score;
        played.lostFlag = c.lostFlag;
        played.startTime = 100;
        played.endTime = 130;
        // Only the case with score -2 and 0 found can tell the two counts apart in the settled
        // result; in the others they are equal.
        const GameOutcome settled = settledOutcome(played, c.found, c.mineCount);
        EXPECT_EQ(settled.wonFlag, c.wonFlag) << c.name;
        EXPECT_EQ(settled.points, c.points) << c.name;
        // The score table records the score as found, not the marked mines.
        EXPECT_EQ(settled.found, static_cast<float>(c.score)) << c.name;
        EXPECT_EQ(settled.score, c.score) << c.name;
        EXPECT_EQ(settled.lostFlag, c.lostFlag) << c.name;
        EXPECT_EQ(settled.startTime, 100.0f) << c.name;
        EXPECT_EQ(settled.endTime, 130.0f) << c.name;
    }
}

TEST(GameRules, TheSummaryShowsTheScoreOnlyWhenItDiffersFromTheMarkedMines) {
    struct Case {
        float marked, mineCount;
        std::int16_t score;
        std::optional<std::int16_t> reducedScore;
    };
    const Case cases[] = {
        {7, 10, 5, 5}, {5, 10, 5, std::nullopt}, {2, 3, 4, 4}, {0, 3, -2, -2}, {0, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        // The call takes the marked count first, while SummaryFigures starts with the mine count.
        EXPECT_EQ(summaryFigures(c.marked, c.mineCount, c.score, 1.5f),
                  (SummaryFigures{c.mineCount, c.marked, c.reducedScore, 1.5f}))
            << c.marked << " marked, score " << c.score;
    }
}

TEST(GameRules, ProductsAreFormedExactly) {
    EXPECT_EQ(pointsFromScore(10, 1.7f), 17.0f);
    // The single 1.7 lies slightly above 1.7. Rounding the product to a float would give exactly
    // -17 and lose the fraction that takes the floor to -18.
    EXPECT_EQ(pointsFromScore(-10, 1.7f), -18.0f) << "-17.0000005 goes down";
    EXPECT_EQ(pointsFromScore(5, 0.6f), 3.0f);
    EXPECT_EQ(pointsFromScore(-2, 0.6f), -2.0f);
    // The largest 16-bit score gives about 55703.9, and the result no longer fits 16 signed bits.
    EXPECT_EQ(pointsFromScore(32767, 1.7f), 55703.0f);
}

} // namespace
} // namespace delvaro
