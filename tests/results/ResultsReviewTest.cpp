// The results review: both views of every kind of cell, the toggle sequence and its prompts.
#include "results/ResultsReview.h"

#include "results/GameRules.h"

#include "support/FieldBuilder.h"
#include "support/HeadlessBackend.h"
#include "support/PngImage.h"
#include "support/ScreenText.h"

#include <gtest/gtest.h>

#include <memory>

namespace delvaro {
namespace {

using testing::rowText;

// A Beginner board as a lost game leaves it: every kind of cell the player can leave behind.
struct ReviewFixture {
    testing::HeadlessBackend backend;
    Console console{backend};
    BoardGeometry geometry;
    Minefield field = testing::fieldFromRows({
        "**..........",
        ".*..........",
        "............",
        "......*.....",
        "............",
        "...........*",
    });
    CellSprites cellSprites;
    BlastSprites blastSprites;
    GameOutcome outcome;
    ReviewState review;

    explicit ReviewFixture(bool lost) {
        geometry = BoardGeometry::forBoard(6, 12);
        Screen& screen = console.screen();
        makeBlastSprites(screen, blastSprites);
        screen.clearScreen();
        drawBoard(screen, geometry, cellSprites, 6, 12);
        for (int row = 1; row <= 6; ++row) {
            for (int column = 1; column <= 12; ++column) field.state(row, column) = CellState::Covered;
        }
        field.state(1, 1) = CellState::Marked;  // a marked mine: green on the layout
        field.state(1, 2) = CellState::Queried; // a queried mine: yellow
        field.state(3, 3) = CellState::Marked;  // a marked cell without a mine
        field.state(3, 9) = 0;                  // revealed, no mine near
        field.state(5, 6) = 1;                  // revealed, one mine near
        field.state(4, 1) = CellState::Queried; // a queried cell without a mine
        if (lost) field.state(4, 7) = CellState::Exploded;
        outcome.score = 1;
        outcome.lostFlag = lost ? 1.0f : 0.0f;
    }

    ReviewBoard board() const { return {geometry, field, cellSprites, blastSprites, 1}; }
};

TEST(ResultsReview, TheLayoutAndTheBoardOfALostGame) {
    ReviewFixture fixture(true);
    Screen& screen = fixture.console.screen();

    drawActualView(screen, fixture.board(), fixture.outcome);
    EXPECT_EQ(rowText(screen, 1), " 5  Mines. You found 1   Skill level  1");
    EXPECT_EQ(countMarkedMines(fixture.field), 1.0f) << "the marked mine (1, 1), not the marked (3, 3)";
    struct Mine {
        int row, column, colour;
    };
    for (const Mine mine : {Mine{1, 1, 2}, Mine{1, 2, 14}, Mine{2, 2, 4}, Mine{4, 7, 4}, Mine{6, 12, 4}}) {
        EXPECT_EQ(testing::cellCharacterAt(screen, mine.row + 2, 2 * mine.column + 3), 15);
        EXPECT_EQ(testing::textColourAt(screen, mine.row + 2, 2 * mine.column + 3), mine.colour);
    }
    EXPECT_EQ(testing::cellCharacterAt(screen, 5, 9), ' ') << "a marked cell without a mine shows nothing";
    EXPECT_EQ(testing::compareWithReference(screen, "review-lost-layout"), "");

    drawPlayerView(screen, fixture.board());
    EXPECT_EQ(rowText(screen, 1), " 5  Mines. You found 1   Skill level  1") << "the summary stays";
    // Grey squares: X in 4 on marked cells, ? in 9, digits in 1, covered plain; the exploded cell ringed.
    EXPECT_EQ(screen.pixel(36 + 16 * 2, 39 + 16 * 2), 7 ^ 3) << "the X of (3, 3)";
    EXPECT_EQ(screen.pixel(36 + 16 * 5 + 5, 39 + 16 * 5), 7) << "a covered cell";
    // The blast's medium sprite XORed with its centre on (cx - 1, cy - 1) of the exploded cell.
    EXPECT_EQ(testing::compareWithReference(screen, "review-lost-board"), "");
}

TEST(ResultsReview, AFinishedGameHasNoBlast) {
    ReviewFixture withoutBlast(false);
    ReviewFixture lost(true);
    Screen& finished = withoutBlast.console.screen();
    drawPlayerView(finished, withoutBlast.board());
    drawPlayerView(lost.console.screen(), lost.board());
    // Outside the exploded cell and the blast's reach the two boards are the same.
    const int blastLeft = 36 + 16 * 6 - 16;
    const int blastTop = 39 + 16 * 3 - 16;
    int differing = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const bool nearBlast =
                x >= blastLeft - 8 && x < blastLeft + 36 && y >= blastTop - 8 && y < blastTop + 33;
            if (finished.pixel(x, y) != lost.console.screen().pixel(x, y)) {
                ++differing;
                EXPECT_TRUE(nearBlast) << "(" << x << ", " << y << ")";
            }
        }
    }
    EXPECT_GT(differing, 0);
    EXPECT_EQ(testing::compareWithReference(finished, "review-finished-board"), "");
}

TEST(ResultsReview, EveryKeyButXTogglesAndTheLastViewStays) {
    ReviewFixture fixture(true);
    testing::HeadlessBackend& backend = fixture.backend;
    const Screen& screen = fixture.console.screen();
    // A covered cell without a mine: grey on the player's board, black on the layout.
    const auto view = [&] { return screen.pixel(36 + 16 * 4, 39 + 16 * 4) == 7 ? "board" : "layout"; };
    std::vector<std::string> seen;
    std::vector<std::string> prompts;
    const auto record = [&] {
        seen.emplace_back(view());
        prompts.push_back(rowText(screen, 28));
    };
    backend.type("x"); // refused at the first prompt
    backend.pressEnter();
    backend.addAction(record);
    for (const std::string& key :
         {std::string("a"), std::string{'\0', 72}, std::string("\r"), std::string("7")}) {
        backend.addKey(key);
        backend.addAction(record);
    }
    backend.addKey("X");
    reviewResults(fixture.console, fixture.board(), fixture.outcome, fixture.review);

    EXPECT_EQ(seen, (std::vector<std::string>{"layout", "board", "layout", "board", "layout"}));
    EXPECT_EQ(prompts[0], "") << "the first layout stands without a prompt";
    for (std::size_t at = 1; at < prompts.size(); ++at) {
        EXPECT_EQ(prompts[at], "Press Enter to toggle between your results & actual. [X] to Continue");
    }
    EXPECT_STREQ(view(), "layout") << "X leaves with the last view on the screen";
    EXPECT_TRUE(backend.scriptFinished());
}

TEST(ResultsReview, XAtTheFirstPromptIsRedoneAndXLeavesFromTheBoardToo) {
    ReviewFixture fixture(false);
    testing::HeadlessBackend& backend = fixture.backend;
    std::unique_ptr<Screen> atRedo;
    backend.type("x");
    backend.addAction([&] { atRedo = std::make_unique<Screen>(fixture.console.screen()); });
    backend.pressEnter();
    backend.addKey("k");
    backend.addKey("x");
    reviewResults(fixture.console, fixture.board(), fixture.outcome, fixture.review);
    ASSERT_TRUE(atRedo);
    // Moving down from row 29 scrolls rows 1-29 up, so the lines stand one row higher each time.
    EXPECT_EQ(rowText(*atRedo, 27), "Press Enter to toggle between your results & actual. [X] to Exit? x");
    EXPECT_EQ(rowText(*atRedo, 28), "Redo from start");
    EXPECT_EQ(rowText(*atRedo, 29), "?");
    EXPECT_EQ(fixture.console.screen().pixel(36 + 16 * 4, 39 + 16 * 4), 7) << "the board stays";
    EXPECT_EQ(fixture.outcome.points, 0.0f) << "finished, score 1, not won";
}

} // namespace
} // namespace delvaro
