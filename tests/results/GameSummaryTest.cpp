// The summary line character for character.
#include "results/GameSummary.h"

#include "support/ScreenText.h"

#include <gtest/gtest.h>

namespace delvaro {
namespace {

std::string summaryLine(float mineCount, float found, std::int16_t score, float skillLevel = 2) {
    Screen screen;
    showGameSummary(screen, summaryFigures(found, mineCount, score, skillLevel));
    const int length = screen.cursorColumn() - 1;
    return testing::textAt(screen, 1, 1, length);
}

TEST(GameSummary, TheLineCharacterForCharacter) {
    const std::string reduced = summaryLine(10, 7, 5);
    EXPECT_EQ(reduced, " 10  Mines. You found 7   Score reduced to 5   Skill level  2 ");
    EXPECT_EQ(reduced.size(), 62u);

    EXPECT_EQ(summaryLine(10, 5, 5), " 10  Mines. You found 5   Skill level  2 ");
    // A score above the marked mines brings the part too, with a negative score's sign.
    EXPECT_EQ(summaryLine(3, 2, 4), " 3  Mines. You found 2   Score reduced to 4   Skill level  2 ");
    EXPECT_EQ(summaryLine(3, 0, -2, 1.5f), " 3  Mines. You found 0   Score reduced to-2   Skill level  1.5 ");
}

} // namespace
} // namespace delvaro
