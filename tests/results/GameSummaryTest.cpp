// The summary line character for character, and the points rules in their order.
#include "results/GameSummary.h"

#include "support/ScreenText.h"

#include <gtest/gtest.h>

namespace delvaro {
namespace {

struct Summary {
    std::string line;
    GameOutcome outcome;
};

Summary summarise(float mineCount, float found, std::int16_t score, float lostFlag, float skillLevel = 2) {
    Screen screen;
    GameOutcome outcome;
    outcome.found = found;
    outcome.score = score;
    outcome.lostFlag = lostFlag;
    showGameSummary(screen, outcome, mineCount, skillLevel);
    const int length = screen.cursorColumn() - 1;
    return {testing::textAt(screen, 1, 1, length), outcome};
}

TEST(GameSummary, TheLineCharacterForCharacter) {
    const Summary reduced = summarise(10, 7, 5, 0);
    EXPECT_EQ(reduced.line, " 10  Mines. You found 7   Score reduced to 5   Skill level  2 ");
    EXPECT_EQ(reduced.line.size(), 62u);

    EXPECT_EQ(summarise(10, 5, 5, 0).line, " 10  Mines. You found 5   Skill level  2 ");
    // A score above the marked mines brings the part too, with a negative score's sign.
    EXPECT_EQ(summarise(3, 2, 4, 1).line, " 3  Mines. You found 2   Score reduced to 4   Skill level  2 ");
    EXPECT_EQ(summarise(3, 0, -2, 1, 1.5f).line,
              " 3  Mines. You found 0   Score reduced to-2   Skill level  1.5 ");
}

TEST(GameSummary, PointsByTheRulesInTheirOrder) {
    struct Case {
        const char* name;
        float mineCount, found;
        std::int16_t score;
        float lostFlag;
        float wonFlag, points;
    };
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
        const Summary summary = summarise(c.mineCount, c.found, c.score, c.lostFlag);
        EXPECT_EQ(summary.outcome.wonFlag, c.wonFlag) << c.name;
        EXPECT_EQ(summary.outcome.points, c.points) << c.name;
        // The score table records the score as found, not the marked mines.
        EXPECT_EQ(summary.outcome.found, static_cast<float>(c.score)) << c.name;
    }
}

TEST(GameSummary, ProductsAreFormedExactly) {
    EXPECT_EQ(pointsFromScore(10, 1.7f), 17.0f);
    EXPECT_EQ(pointsFromScore(-10, 1.7f), -18.0f) << "-17.0000005 goes down";
    EXPECT_EQ(pointsFromScore(5, 0.6f), 3.0f);
    EXPECT_EQ(pointsFromScore(-2, 0.6f), -2.0f);
    EXPECT_EQ(pointsFromScore(32767, 1.7f), 55703.0f);
}

} // namespace
} // namespace delvaro
