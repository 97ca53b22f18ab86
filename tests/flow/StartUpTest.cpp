// Start-up: the skill table, the screens before and after the skill prompt, and running again.
#include "GameDriver.h"

#include "flow/Program.h"

#include "support/PngImage.h"
#include "support/ScreenText.h"

#include <gtest/gtest.h>

#include <memory>

namespace delvaro {
namespace {

using testing::GameDriver;
using testing::rowText;

// Each answer is typed at the real prompt, so the test covers reading the number as well as
// choosing the board.
TEST(SkillTable, AnswersFallIntoTheirBands) {
    struct Case {
        std::string answer;
        float skillLevel;
        int cols, rows;
        float density;
    };
    // Below 2 gives the 12 x 6 board, exactly 2 the 24 x 9 one, and anything above 2 the 36 x 13
    // one: 1.99 and 2.01 stand on either side of the boundary. Zero and an empty answer become
    // level 2, while -5 stays as typed and falls into the lowest band.
    const Case cases[] = {
        {"0", 2, 24, 9, 1.182f},     {"", 2, 24, 9, 1.182f},         {"1", 1, 12, 6, 1.13f},
        {"1.5", 1.5f, 12, 6, 1.13f}, {"1.99", 1.99f, 12, 6, 1.13f},  {"-5", -5, 12, 6, 1.13f},
        {"2", 2, 24, 9, 1.182f},     {"2.01", 2.01f, 36, 13, 1.31f}, {"3", 3, 36, 13, 1.31f},
        {"7", 7, 36, 13, 1.31f},
    };
    for (const Case& c : cases) {
        // A new driver for each answer, so no state is carried over from the case before.
        GameDriver driver;
        driver.startUpAt(c.answer);
        const ProgramState& state = driver.state;
        EXPECT_EQ(state.skillLevel, c.skillLevel) << "answer '" << c.answer << "'";
        EXPECT_EQ(state.minefield.boardCols, c.cols) << c.answer;
        EXPECT_EQ(state.minefield.boardRows, c.rows) << c.answer;
        // An exact comparison, which works because both sides are singles; a double 1.182 would
        // not equal the single.
        EXPECT_EQ(state.mineDensity, c.density) << c.answer;
        // A cell is 16 pixels square, so the 24 x 9 board measures 384 x 144 pixels.
        EXPECT_EQ(state.geometry.gridWidth, c.cols * 16) << c.answer;
        EXPECT_EQ(state.geometry.gridHeight, c.rows * 16) << c.answer;
    }
}

TEST(StartUp, ShowsTheDefaultBoardAndHelpThenAsksTheSkillThenDrawsTheChosenBoard) {
    GameDriver driver;
    // The snapshots stay null until their actions run, which lets the test tell a prompt that was
    // never reached from one that looked wrong.
    std::unique_ptr<Screen> atHelp;
    std::unique_ptr<Screen> atSkillPrompt;
    // An action runs when the script reaches it, so its place among the keys decides what it sees:
    // this one comes before the Enter that clears the help.
    driver.backend.addAction([&] { atHelp = std::make_unique<Screen>(driver.screen()); });
    driver.backend.pressEnter();
    driver.backend.addAction([&] { atSkillPrompt = std::make_unique<Screen>(driver.screen()); });
    driver.backend.type("1");
    startUp(driver.game);

    ASSERT_TRUE(atHelp && atSkillPrompt);
    // The default 24 x 9 board with its title, and the help below it.
    EXPECT_EQ(atHelp->pixel(418, 181), 3);
    EXPECT_EQ(atHelp->pixel(404, 167), 7);
    EXPECT_EQ(rowText(*atHelp, 1), "  DELVARO (Version 1.1,  22 January 1993)");
    EXPECT_EQ(rowText(*atHelp, 18), "    Traverse the Mine Field with the arrow keys.");
    EXPECT_EQ(rowText(*atHelp, 26), "    Press Enter to clear Help.?");
    EXPECT_EQ(testing::compareWithReference(*atHelp, "startup-help"), "");

    EXPECT_EQ(rowText(*atSkillPrompt, 20), "    (1)Beginner, (2)Novice, (3)Expert");
    EXPECT_EQ(rowText(*atSkillPrompt, 21), "    Enter a number?");
    // Four blanks, the 15 characters of "Enter a number?" and one more blank fill columns 1-20, so
    // typing starts in column 21.
    EXPECT_EQ(atSkillPrompt->cursorColumn(), 21);
    EXPECT_EQ(rowText(*atSkillPrompt, 18), "") << "the help panel was cleared";
    EXPECT_EQ(testing::compareWithReference(*atSkillPrompt, "startup-skill-prompt"), "");

    // The screen was cleared and the Beginner board drawn alone.
    EXPECT_EQ(driver.screen().pixel(226, 133), 3);
    // This point lies 12 columns and 3 rows of 16 pixels beyond (226, 133), the same difference as
    // between the two board sizes. Colour 0 here shows that nothing of the larger default board is
    // left.
    EXPECT_EQ(driver.screen().pixel(418, 181), 0);
    EXPECT_EQ(rowText(driver.screen(), 20), "");
    EXPECT_EQ(testing::compareWithReference(driver.screen(), "board-beginner"), "");
}

TEST(StartUp, ATextAnswerToTheSkillPromptIsAskedAgain) {
    GameDriver driver;
    driver.backend.pressEnter();
    driver.backend.type("abc");
    std::unique_ptr<Screen> atRedo;
    // Placed between the two answers, so the picture is taken after the refusal and before the new
    // number is typed.
    driver.backend.addAction([&] { atRedo = std::make_unique<Screen>(driver.screen()); });
    driver.backend.type("3");
    startUp(driver.game);
    ASSERT_TRUE(atRedo);
    EXPECT_EQ(rowText(*atRedo, 21), "    Enter a number? abc");
    EXPECT_EQ(rowText(*atRedo, 22), "Redo from start");
    // The repeated prompt starts in column 1, without the indent of the first one.
    EXPECT_EQ(rowText(*atRedo, 23), "Enter a number?");
    EXPECT_EQ(driver.state.minefield.boardCols, 36);
}

TEST(RunAgain, OnlyTheWholeAnswerROrRRunsAgain) {
    struct Case {
        const char* answer;
        bool runsAgain;
    };
    // "Run" begins with the right letter but is refused, since the answer is compared as a whole.
    // An empty answer does not run again either.
    for (const Case c : {Case{"R", true}, Case{"r", true}, Case{"Q", false}, Case{"q", false},
                         Case{"", false}, Case{"Run", false}, Case{"x", false}}) {
        GameDriver driver;
        driver.backend.type(c.answer);
        EXPECT_EQ(askRunAgain(driver.game), c.runsAgain) << "'" << c.answer << "'";
        const std::string shown = std::string("   Enter [R] to run again or [Q] to quit? ") + c.answer;
        EXPECT_EQ(testing::textAt(driver.screen(), 1, 1, static_cast<int>(shown.size())), shown);
    }
}

// Keys for one quick game: the help, the skill, and q at once.
void queueQuickGame(testing::HeadlessBackend& backend, std::string_view skill) {
    // The order follows the prompts: Enter for the help, then the skill with its Enter.
    backend.pressEnter();
    backend.type(skill);
    // Passing false leaves out the Enter that normally follows typed text. A command is a single
    // key, and a spare Enter would reach the run-again question as an empty answer and end the
    // program.
    backend.type("q", false);
}

TEST(RunAgain, EveryRunStartsFromAFreshProgramState) {
    testing::GameDriver driver;
    testing::HeadlessBackend& backend = driver.backend;
    // First game: three Magnetic Detections bring the score to -3; then q and run again.
    backend.pressEnter();
    backend.type("1");
    // Each use needs an Enter of its own to end the pause, and each takes one point off the score.
    for (int use = 0; use < 3; ++use) {
        backend.type("m", false);
        backend.pressEnter();
    }
    std::string firstScore;
    // Read before q is handled, while the score is still on the screen. The nine columns include
    // the blanks after the number, which the expected text keeps.
    backend.addAction([&] { firstScore = testing::textAt(driver.screen(), 1, 65, 9); });
    backend.type("q", false);
    backend.type("R");
    // Second game: the default board asked again, and a detection is available and costs from 0 again.
    backend.pressEnter();
    backend.type("3");
    backend.type("m", false);
    std::string secondPrompt;
    // Between the command and its Enter the game is waiting at the pause, so row 25 holds the
    // prompt. A use limit carried over from the first game would have refused the command instead.
    backend.addAction([&] { secondPrompt = rowText(driver.screen(), 25); });
    backend.pressEnter();
    std::string secondScore;
    backend.addAction([&] { secondScore = testing::textAt(driver.screen(), 1, 65, 9); });
    backend.type("q", false);
    backend.type("Q");

    // Everything above only fills the script; both games are played inside this call.
    EXPECT_EQ(runProgram(driver.console, driver.scoreFile), 0);
    // Running out of keys also ends the program with status 0, so the status alone would not show
    // that both games reached their proper end.
    EXPECT_FALSE(backend.ranOutOfKeys);
    EXPECT_EQ(firstScore, "Score-3  ");
    EXPECT_EQ(secondPrompt, "Press Enter to continue. Your score has been reduced?");
    // One detection counted from 0; a score carried over would read -4.
    EXPECT_EQ(secondScore, "Score-1  ");
    EXPECT_FALSE(std::filesystem::exists(driver.scoreFile)) << "q never writes the score file";
}

TEST(RunAgain, AHundredGamesInARowEndNormally) {
    testing::GameDriver driver;
    for (int game = 0; game < 100; ++game) {
        // The skill alternates, so each new game has to change the board size left by the one
        // before.
        queueQuickGame(driver.backend, game % 2 == 0 ? "1" : "3");
        driver.backend.type("r");
    }
    queueQuickGame(driver.backend, "2");
    driver.backend.type("q");
    EXPECT_EQ(runProgram(driver.console, driver.scoreFile), 0);
    EXPECT_FALSE(driver.backend.ranOutOfKeys);
    // Together with the check above, this shows that the 101 games used exactly the keys meant for
    // them, with none left over.
    EXPECT_TRUE(driver.backend.scriptFinished());
}

TEST(RunAgain, ClosingTheWindowEndsTheProgramWithStatusZero) {
    testing::GameDriver driver;
    driver.backend.pressEnter();
    // The script ends at the skill prompt, as if the window were closed there.
    EXPECT_EQ(runProgram(driver.console, driver.scoreFile), 0);
    // Status 0 must come from the script ending at the skill prompt, not from a game that was
    // played and left.
    EXPECT_TRUE(driver.backend.ranOutOfKeys);
}

} // namespace
} // namespace delvaro
