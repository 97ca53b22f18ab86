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

const std::string kUp{'\0', 72};
const std::string kLeft{'\0', 75};
const std::string kDown{'\0', 80};
const std::string kRight{'\0', 77};
const std::string kEnter = "\r";
const std::string kF2{'\0', 60};
const std::string kF3{'\0', 61};
const std::string kF4{'\0', 62};
const std::string kF5{'\0', 63};
const std::string kF6{'\0', 64};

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
    const std::size_t before = driver.backend.said.size();
    beginPlay(driver.game);
    // The help line is said when the game next looks for a key.
    EXPECT_TRUE(driver.console.readKey().empty());
    const std::vector<std::string> said = driver.backend.wordsSince(before);
    ASSERT_EQ(said.size(), 4u);
    EXPECT_EQ(said[0], "Board of 13 rows by 36 columns");
    // The start cell is wherever the random field put it, and covered.
    EXPECT_EQ(said[1].rfind("covered, row ", 0), 0u);
    // The keys that read the board, heard (never shown) when the program's first game starts.
    EXPECT_EQ(said[2], "F3 the cells around, F4 the row, F5 the column, F6 the score and time, F2 repeats");
    EXPECT_EQ(said[3], "Press [H] for Help");
    // A second game of the same program does not tell them again.
    const std::size_t again = driver.backend.said.size();
    beginPlay(driver.game);
    EXPECT_TRUE(driver.console.readKey().empty());
    EXPECT_EQ(driver.backend.wordsSince(again).size(), 3u);
}

TEST_F(SpeechInPlayTest, EachMoveSaysWhatTheCellShowsThenOnlyWhatChangedAndAnEdgeSaysWhichEdge) {
    const struct {
        std::string key;
        std::string words;
    } cases[] = {
        {kRight, "covered, column 3"},
        {kUp, "Top edge: covered, row 1, column 3"},
        {kDown, "covered, row 2"},
        {kLeft, "covered, column 2"},
        {kLeft, "covered, column 1"},
        {kLeft, "Left edge: covered, row 2, column 1"},
        // Shift+P and Shift+K carry the codes of Down and Left: they move, and are heard as moves.
        {"P", "covered, row 3"},
        {"K", "Left edge: covered, row 3, column 1"},
    };
    for (const auto& entry : cases) {
        driver.press(entry.key);
        EXPECT_EQ(saidSinceLastLook(), (std::vector<Utterance>{{entry.words, kInterrupting}})) << entry.words;
    }
    driver.moveCursorTo(6, 12);
    saidSinceLastLook();
    driver.press(kRight);
    driver.press(kDown);
    const std::vector<Utterance> corner = {{"Right edge: covered, row 6, column 12", kInterrupting},
                                           {"Bottom edge: covered, row 6, column 12", kInterrupting}};
    EXPECT_EQ(saidSinceLastLook(), corner);
}

TEST_F(SpeechInPlayTest, UncoverMarkQueryAndTheScoreField) {
    driver.press(kEnter);
    EXPECT_EQ(saidSinceLastLook(), (std::vector<Utterance>{{"Uncovered: 1", kInterrupting}}));
    driver.press(kLeft);
    driver.press("x");
    // The mark was on a mine: the score field changes, and is heard as printed.
    const std::vector<Utterance> marked = {
        {"covered, column 1", kInterrupting}, {"Marked", kInterrupting}, {"Score 1", kQueued}};
    EXPECT_EQ(saidSinceLastLook(), marked);
    driver.press(kEnter);
    driver.press(kRight);
    driver.press(kRight);
    driver.press("?");
    driver.press(kLeft);
    driver.press(kLeft);
    const std::vector<Utterance> after = {
        {"Marked: not uncovered", kInterrupting}, {"1, column 2", kInterrupting},
        {"covered, column 3", kInterrupting},     {"Question mark", kInterrupting},
        {"1, column 2", kInterrupting},           {"marked, column 1", kInterrupting}};
    EXPECT_EQ(saidSinceLastLook(), after);
}

TEST_F(SpeechInPlayTest, TheRepeatKeyChangesNothingAndSaysTheLastWordsAndThePlace) {
    driver.press(kEnter);
    driver.press(kRight);
    saidSinceLastLook();
    const Screen before = driver.screen();
    driver.press(kF2);
    EXPECT_EQ(driver.screen().pixels(), before.pixels());
    const std::vector<Utterance> expected = {{"Uncovered: 1", kInterrupting},
                                             {"covered, row 1, column 3", kQueued}};
    EXPECT_EQ(saidSinceLastLook(), expected);
}

TEST_F(SpeechInPlayTest, MagneticDetectionItsCountItsPauseItsMAndItsLimit) {
    driver.moveCursorTo(4, 5);
    driver.backend.pressEnter();
    driver.press("m");
    const std::vector<Utterance> first = {{"Magnetic Detection: 9. 2 uses left", kInterrupting},
                                          {"Press Enter to continue. Your score has been reduced?", kQueued},
                                          // Enter at the pause cuts off the prompt still being said.
                                          {"Score minus 1", kInterrupting}};
    EXPECT_EQ(saidSinceLastLook(), first);
    driver.press(kRight);
    driver.press(kLeft);
    EXPECT_EQ(saidSinceLastLook().back(), (Utterance{"magnetic, column 5", kInterrupting}));
    // Enter on the M's cell uncovers a safe one: the M gives way to the count.
    driver.moveCursorTo(2, 2);
    driver.backend.pressEnter();
    driver.press("m");
    driver.press(kEnter);
    driver.press(kF2);
    EXPECT_EQ(saidSinceLastLook().back(), (Utterance{"1, row 2, column 2", kQueued}));
    driver.press("x");
    driver.press("m");
    EXPECT_EQ(saidSinceLastLook().back(),
              (Utterance{"Magnetic Detection on a marked cell shows nothing. 0 uses left", kInterrupting}));
    driver.press("m");
    EXPECT_EQ(saidSinceLastLook(), (std::vector<Utterance>{{"No Magnetic Detection left", kInterrupting}}));
}

TEST_F(SpeechInPlayTest, TheQueryKeysReadTheBoardAndChangeNothing) {
    // Row 1 as the player leaves it: (1, 1) marked, (1, 2) uncovered with its count, (1, 3) a question mark.
    driver.press(kEnter);
    driver.press(kLeft);
    driver.press("x");
    driver.press(kRight);
    driver.press(kRight);
    driver.press("?");
    driver.press(kLeft);
    driver.press(kDown);
    driver.backend.setClock({12, 1, 5, 0});
    saidSinceLastLook();
    const Screen before = driver.screen();
    const auto cursorX = driver.state.cursorX;
    const float cursorY = driver.state.cursorY;
    const struct {
        std::string key;
        std::string words;
    } cases[] = {
        {kF3,
         "up: 1, up right: question mark, right: covered, down right: covered, down: covered, down left: "
         "covered, left: covered, up left: marked"},
        {kF4, "Row 2: columns 1 to 12 covered"},
        {kF5, "Column 2: row 1: 1, 2 to 6 covered"},
        // The clock was set at 12:00:00 when play began; one mine marked, no Magnetic Detection used.
        {kF6,
         "Score 1, 1 marked, 1 question mark, 69 covered, 3 uses of Magnetic Detection left, board of 6 rows "
         "by 12 columns, 1 minute 5 seconds played"},
    };
    for (const auto& entry : cases) {
        driver.press(entry.key);
        EXPECT_EQ(saidSinceLastLook(), (std::vector<Utterance>{{entry.words, kInterrupting}})) << entry.words;
        EXPECT_EQ(driver.screen().pixels(), before.pixels()) << entry.words;
        EXPECT_EQ(driver.state.cursorX, cursorX);
        EXPECT_EQ(driver.state.cursorY, cursorY);
    }
    // F2 says the last answer again, then the place.
    driver.press(kF2);
    const std::vector<Utterance> repeated = {{cases[3].words, kInterrupting},
                                             {"covered, row 2, column 2", kQueued}};
    EXPECT_EQ(saidSinceLastLook(), repeated);
}

TEST_F(SpeechInPlayTest, AKeyThePlayIgnoresSaysNothingAndCutsOffNothing) {
    driver.press(kF3);
    saidSinceLastLook();
    for (const std::string& key : {std::string("z"), std::string{'\0', 65}, std::string{'\0', 59}}) {
        driver.press(key);
        EXPECT_TRUE(saidSinceLastLook().empty());
    }
    // The next printed line is not made to cut off what the ignored key left being said.
    showScore(driver.game);
    EXPECT_EQ(saidSinceLastLook(), (std::vector<Utterance>{{"Score 0", kQueued}}));
}

TEST_F(SpeechInPlayTest, ShiftMSaysItsNewPlaceBeforeTheDetectionsAnswer) {
    driver.backend.pressEnter();
    driver.press("M");
    const std::vector<Utterance> expected = {
        {"covered, column 3", kInterrupting},
        {"Magnetic Detection: 0. 2 uses left", kQueued},
        {"Press Enter to continue. Your score has been reduced?", kQueued},
        {"Score minus 1", kInterrupting}};
    EXPECT_EQ(saidSinceLastLook(), expected);
}

TEST_F(SpeechInPlayTest, EnterAtTheHelpCutsItOffAndThePlaceIsSaidAgainNeverTheHelp) {
    driver.backend.pressEnter();
    driver.press("h");
    const std::vector<Utterance> help = saidSinceLastLook();
    ASSERT_GE(help.size(), 3u);
    EXPECT_EQ(help.front(), (Utterance{"Traverse the Mine Field with the arrow keys.", kInterrupting}));
    // The help's [?] is heard by its name.
    EXPECT_EQ(help[4].words,
              "Press [X] to mark a mine you've found, or question mark for further investigation.");
    EXPECT_EQ(help[help.size() - 2], (Utterance{"Press Enter to clear Help.?", kQueued}));
    // Enter closed the help: the place cuts off whatever of it was still being said.
    EXPECT_EQ(help.back(), (Utterance{"covered, row 1, column 2", kInterrupting}));
    driver.press(kF2);
    EXPECT_EQ(saidSinceLastLook(), (std::vector<Utterance>{{"covered, row 1, column 2", kInterrupting}}));
}

TEST_F(SpeechInPlayTest, TheLossAndTheReviewsTwoViews) {
    driver.press(kLeft);
    driver.press("x");
    driver.moveCursorTo(4, 5);
    locateCursorCell(driver.game);
    loseGame(driver.game);
    const std::vector<Utterance> loss = {{"covered, column 1", kInterrupting},
                                         {"Marked", kInterrupting},
                                         {"Score 1", kQueued},
                                         {"A mine at row 4, column 5 explodes", kInterrupting},
                                         {"You Lose.", kQueued}};
    EXPECT_EQ(saidSinceLastLook(), loss);

    driver.backend.pressEnter();
    driver.backend.addKey("a");
    driver.backend.addKey("x");
    ProgramState& state = driver.state;
    const ReviewBoard board{state.geometry, state.minefield, state.cellSprites, state.blastSprites,
                            state.skillLevel};
    reviewResults(driver.console, board, state.outcome, state.review);
    const std::vector<Utterance> review = {
        {"Press Enter to toggle between your results & actual. [X] to Exit?", kQueued},
        {"The real mine layout", kInterrupting},
        {"11 Mines. You found 1 Skill level 1", kQueued},
        {"11 mines: 1 marked, 0 with a question mark, 10 missed", kQueued},
        {"Row 1: marked at column 1", kQueued},
        {"Row 3: missed at columns 4, 5 and 6", kQueued},
        {"Row 4: missed at columns 4, 5 and 6", kQueued},
        {"Row 5: missed at columns 4, 5 and 6", kQueued},
        {"Row 6: missed at column 12", kQueued},
        {"Your board", kInterrupting},
        {"0 uncovered, 1 marked, 0 question marks, 70 covered, exploded at row 4, column 5", kQueued},
        {"Row 1: column 1: marked, 2 to 12 covered", kQueued},
        {"Row 2: columns 1 to 12 covered", kQueued},
        {"Row 3: columns 1 to 12 covered", kQueued},
        {"Row 4: columns 1 to 4 covered, 5: exploded, 6 to 12 covered", kQueued},
        {"Row 5: columns 1 to 12 covered", kQueued},
        {"Row 6: columns 1 to 12 covered", kQueued},
        {"Press Enter to toggle between your results & actual. [X] to Continue", kQueued},
    };
    EXPECT_EQ(saidSinceLastLook(), review);
}

TEST_F(SpeechInPlayTest, EveryKeyOfTheReviewCutsOffTheViewStillBeingSaid) {
    driver.backend.pressEnter();
    driver.backend.addKey("a");
    driver.backend.addKey("X");
    ProgramState& state = driver.state;
    const ReviewBoard board{state.geometry, state.minefield, state.cellSprites, state.blastSprites,
                            state.skillLevel};
    reviewResults(driver.console, board, state.outcome, state.review);
    saidSinceLastLook();
    // What the game says after X (the name's prompt) cuts off the rows of the view X left.
    driver.console.screen().printItem("Name", Separator::EndLine);
    EXPECT_EQ(saidSinceLastLook(), (std::vector<Utterance>{{"Name", kInterrupting}}));
}

} // namespace
} // namespace delvaro
