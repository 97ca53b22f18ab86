// What a game says as it is played: start-up's lines, the board's size, the cursor's places, each command's
// answer, the repeat key, the loss and the review, through the headless backend that records it.
#include "GameDriver.h"

#include "flow/CellCommands.h"
#include "results/ResultsReview.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace delvaro {
namespace {

using testing::GameDriver;
using testing::Utterance;

// Built from a brace list of characters, so the leading zero is kept; a plain C string literal
// would end at it. The zero marks a key with no character of its own, and the number after it
// tells such keys apart.
const std::string kUp{'\0', 72};
const std::string kLeft{'\0', 75};
const std::string kRight{'\0', 77};
const std::string kEnter = "\r";
const std::string kF2{'\0', 60};

// An interrupting utterance cuts off what is still being said, a queued one waits its turn. The
// tests compare the kind with the words, since the right words said in the wrong way could be lost
// to the player.
constexpr SpeechKind kQueued = SpeechKind::Queued;
constexpr SpeechKind kInterrupting = SpeechKind::Interrupting;

// Looks for the whole text anywhere in the record, whatever its kind, position or number of
// repeats. Tests that care about order or count compare the list itself.
bool wasSaid(const GameDriver& driver, std::string_view words) {
    return std::any_of(driver.backend.said.begin(), driver.backend.said.end(),
                       [&](const Utterance& said) { return said.words == words; });
}

// A Beginner game on a known field, the cursor on cell (1, 2): a mine in the top-left corner, a block of
// nine mines about (4, 5), one in the far corner.
class SpeechInPlayTest : public ::testing::Test {
  protected:
    // The order matters: play has to begin before the random field is replaced by the known one,
    // and the mark is set last so that a test's first look holds only what its own keys caused.
    void SetUp() override {
        driver.startUpAt("1");
        beginPlay(driver.game);
        // Rows and columns count from 1, so the first character is cell (1, 1). The field holds 1
        // + 9 + 1 = 11 mines in 6 x 12 = 72 cells, the totals the review test relies on.
        driver.layMines({
            "*...........",
            "............",
            "...***......",
            "...***......",
            "...***......",
            "...........*",
        });
        // Cell (1, 2) is free and touches one mine, the one at (1, 1), so uncovering it gives the
        // count 1.
        driver.moveCursorTo(1, 2);
        mark = driver.backend.said.size();
    }

    // What was said since the last look, and the mark moved on.
    std::vector<Utterance> saidSinceLastLook() {
        // The mark is an index and not an iterator, so it stays valid when the record grows and
        // its storage moves.
        std::vector<Utterance> said(driver.backend.said.begin() + static_cast<long>(mark),
                                    driver.backend.said.end());
        mark = driver.backend.said.size();
        return said;
    }

    GameDriver driver;
    std::size_t mark = 0;
};

TEST(SpeechAtStartUp, EveryPrintedLineTheSkillTypedAndTheBoardsSizeOnce) {
    GameDriver driver;
    driver.startUpAt("3");
    EXPECT_TRUE(wasSaid(driver, "DELVARO (Version 1.1, 22 January 1993)"));
    EXPECT_TRUE(wasSaid(driver, "Press Enter to clear Help.?"));
    EXPECT_TRUE(wasSaid(driver, "(1)Beginner, (2)Novice, (3)Expert"));
    EXPECT_TRUE(wasSaid(driver, "Enter a number?"));
    EXPECT_TRUE(wasSaid(driver, "3"));
    // Taken after start-up, so the three lines checked below can only come from beginning play and
    // the first look for a key.
    const std::size_t before = driver.backend.said.size();
    beginPlay(driver.game);
    // The help line is said when the game next looks for a key.
    EXPECT_TRUE(driver.console.readKey().empty());
    const std::vector<std::string> said = driver.backend.wordsSince(before);
    // An assertion that stops the test, because the lines below index the list up to 2.
    ASSERT_EQ(said.size(), 3u);
    EXPECT_EQ(said[0], "Board of 13 rows by 36 columns");
    // The start cell is wherever the random field put it, and covered.
    EXPECT_EQ(said[1].rfind("Row ", 0), 0u);
    // ": covered" is nine characters long, so this compares the end of the line without knowing
    // which row and column were chosen.
    EXPECT_EQ(said[1].substr(said[1].size() - 9), ": covered");
    EXPECT_EQ(said[2], "Press [H] for Help");
}

// From (1, 2) the cursor goes right to column 3, cannot go up from row 1, and comes back to column
// 2. The refused move still names the place, so the player hears where the cursor stayed.
TEST_F(SpeechInPlayTest, EachMoveSaysThePlaceAndAnEdgeSaysSo) {
    driver.press(kRight);
    driver.press(kUp);
    driver.press(kLeft);
    const std::vector<Utterance> expected = {{"Row 1, column 3: covered", kInterrupting},
                                             {"Edge. Row 1, column 3: covered", kInterrupting},
                                             {"Row 1, column 2: covered", kInterrupting}};
    EXPECT_EQ(saidSinceLastLook(), expected);
}

TEST_F(SpeechInPlayTest, UncoverMarkQueryAndTheScoreField) {
    driver.press(kEnter);
    EXPECT_EQ(saidSinceLastLook(), (std::vector<Utterance>{{"Uncovered: 1", kInterrupting}}));
    driver.press(kLeft);
    driver.press("x");
    // The mark was on a mine: the score field changes, and is heard as printed.
    const std::vector<Utterance> marked = {
        {"Row 1, column 1: covered", kInterrupting}, {"Marked", kInterrupting}, {"Score 1", kQueued}};
    EXPECT_EQ(saidSinceLastLook(), marked);
    // The cursor is on the marked cell (1, 1), where Enter is refused. The moves that follow read
    // back each cell's state: the count 1 at (1, 2), and the mark when the cursor returns to (1,
    // 1).
    driver.press(kEnter);
    driver.press(kRight);
    driver.press(kRight);
    driver.press("?");
    driver.press(kLeft);
    driver.press(kLeft);
    const std::vector<Utterance> after = {
        {"Marked: not uncovered", kInterrupting},    {"Row 1, column 2: 1", kInterrupting},
        {"Row 1, column 3: covered", kInterrupting}, {"Question mark", kInterrupting},
        {"Row 1, column 2: 1", kInterrupting},       {"Row 1, column 1: marked", kInterrupting}};
    EXPECT_EQ(saidSinceLastLook(), after);
}

TEST_F(SpeechInPlayTest, TheRepeatKeyChangesNothingAndSaysTheLastWordsAndThePlace) {
    driver.press(kEnter);
    driver.press(kRight);
    // Throws away the words of the two keys above, leaving only what the repeat key says for the
    // comparison.
    saidSinceLastLook();
    const Screen before = driver.screen();
    driver.press(kF2);
    EXPECT_EQ(driver.screen().pixels(), before.pixels());
    // The answer repeated is the last command's, not the words of the move after it. The place is
    // the cursor's present one, and it is queued so that it does not cut off the answer.
    const std::vector<Utterance> expected = {{"Uncovered: 1", kInterrupting},
                                             {"Row 1, column 3: covered", kQueued}};
    EXPECT_EQ(saidSinceLastLook(), expected);
}

TEST_F(SpeechInPlayTest, MagneticDetectionItsCountItsPauseItsMAndItsLimit) {
    driver.moveCursorTo(4, 5);
    // Enter is scripted before the command because the pause takes it while the key press is still
    // being handled; it could not be supplied afterwards. The count is 9 because (4, 5) is the
    // centre of the block and its own mine is included.
    driver.backend.pressEnter();
    driver.press("m");
    const std::vector<Utterance> first = {{"Magnetic Detection: 9. 2 uses left", kInterrupting},
                                          {"Press Enter to continue. Your score has been reduced?", kQueued},
                                          // Enter at the pause cuts off the prompt still being said.
                                          {"Score-1", kInterrupting}};
    EXPECT_EQ(saidSinceLastLook(), first);
    // Leaving the cell and coming back makes the game describe it again, now as magnetic.
    driver.press(kRight);
    driver.press(kLeft);
    EXPECT_EQ(saidSinceLastLook().back(), (Utterance{"Row 4, column 5: magnetic", kInterrupting}));
    // Enter on the M's cell uncovers a safe one: the M gives way to the count.
    driver.moveCursorTo(2, 2);
    // The second use. Around (2, 2) lie rows 1-3 and columns 1-3, which hold just the mine at (1,
    // 1), so uncovering the cell gives 1.
    driver.backend.pressEnter();
    driver.press("m");
    driver.press(kEnter);
    driver.press(kF2);
    EXPECT_EQ(saidSinceLastLook().back(), (Utterance{"Row 2, column 2: 1", kQueued}));
    driver.press("x");
    // The third use, on a marked cell, shows no count but is still spent. No Enter is scripted for
    // it, as there is no pause to end.
    driver.press("m");
    EXPECT_EQ(saidSinceLastLook().back(),
              (Utterance{"Magnetic Detection on a marked cell shows nothing. 0 uses left", kInterrupting}));
    // With all three uses gone the command gives just the refusal.
    driver.press("m");
    EXPECT_EQ(saidSinceLastLook(), (std::vector<Utterance>{{"No Magnetic Detection left", kInterrupting}}));
}

TEST_F(SpeechInPlayTest, TheLossAndTheReviewsTwoViews) {
    driver.press(kLeft);
    driver.press("x");
    driver.moveCursorTo(4, 5);
    // The loss is brought about directly instead of by pressing Enter, so the cursor's cell is
    // located first; the explosion is then reported at (4, 5).
    locateCursorCell(driver.game);
    loseGame(driver.game);
    // The list starts with the words of the move and the mark at (1, 1). Moving the cursor through
    // the driver to (4, 5) adds none of its own.
    const std::vector<Utterance> loss = {{"Row 1, column 1: covered", kInterrupting},
                                         {"Marked", kInterrupting},
                                         {"Score 1", kQueued},
                                         {"A mine at row 4, column 5 explodes", kInterrupting},
                                         {"You Lose.", kQueued}};
    EXPECT_EQ(saidSinceLastLook(), loss);

    // The review's whole script: Enter turns from the first prompt to the real layout, the next
    // key to the player's board, and x leaves. It must be queued before the call, which returns
    // only once the review is left.
    driver.backend.pressEnter();
    driver.backend.addKey("a");
    driver.backend.addKey("x");
    ProgramState& state = driver.state;
    const ReviewBoard board{state.geometry, state.minefield, state.cellSprites, state.blastSprites,
                            state.skillLevel};
    reviewResults(driver.console, board, state.outcome, state.review);
    // Of 11 mines 1 is marked, so 10 are not found; of 72 cells 1 is marked and 1 exploded, so 70
    // are covered. Row 2 has no mine and is passed over in silence.
    const std::vector<Utterance> review = {
        {"Press Enter to toggle between your results & actual. [X] to Exit?", kQueued},
        {"The real mine layout", kInterrupting},
        {"11 Mines. You found 1 Skill level 1", kQueued},
        {"11 mines: 1 marked, 0 with a question mark, 10 not found", kQueued},
        {"Row 1: a mine at column 1", kQueued},
        {"Row 3: mines at columns 4, 5 and 6", kQueued},
        {"Row 4: mines at columns 4, 5 and 6", kQueued},
        {"Row 5: mines at columns 4, 5 and 6", kQueued},
        {"Row 6: a mine at column 12", kQueued},
        {"Your board", kInterrupting},
        {"0 uncovered, 1 marked, 0 question marks, 70 covered, exploded at row 4, column 5", kQueued},
        {"Press Enter to toggle between your results & actual. [X] to Continue", kQueued},
    };
    EXPECT_EQ(saidSinceLastLook(), review);
}

} // namespace
} // namespace delvaro
