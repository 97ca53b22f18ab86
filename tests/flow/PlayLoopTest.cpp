// The play loop: the start of play, the key tests in their order, the cursor's moves, the score field.
#include "GameDriver.h"

#include "support/ScreenText.h"

#include <gtest/gtest.h>

namespace delvaro {
namespace {

using testing::cellCentreX;
using testing::cellCentreY;
using testing::GameDriver;

std::string scanKey(int code) {
    // The cast is needed because braces do not allow an int variable to narrow to char.
    return std::string{'\0', static_cast<char>(code)};
}

// An Expert board with no mines, play begun, the cursor on the given cell.
void beginOnEmptyExpertBoard(GameDriver& driver, int row, int column) {
    // The mines are cleared after play has begun, which leaves a field where no key can lose the
    // game. The cursor is moved last, from wherever beginPlay put it.
    driver.startUpAt("3");
    driver.backend.setClock({10, 0, 0, 0});
    beginPlay(driver.game);
    driver.layMines({});
    driver.moveCursorTo(row, column);
}

// An arrow key's second character has the same code as a capital letter: 72 is H, 75 is K, 77 is M
// and 80 is P. Those capitals therefore move the cursor too, and H and M then go on to their own
// command. Lower-case letters have other codes and never move it.
TEST(PlayLoop, KeysMoveTheCursorAsTheirLastCharacterSays) {
    struct Case {
        std::string name;
        std::string key;
        int fromRow, fromColumn;
        int toRow, toColumn;
        bool showsHelp;
        bool detects;
    };
    // The Expert board has 13 rows and 36 columns, so (1, 1) and (13, 36) are the corners where a
    // move must leave the cursor in place.
    const Case cases[] = {
        {"up at the top edge", scanKey(72), 1, 1, 1, 1, false, false},
        {"left at the left edge", scanKey(75), 1, 1, 1, 1, false, false},
        {"down at the bottom edge", scanKey(80), 13, 36, 13, 36, false, false},
        {"right at the right edge", scanKey(77), 13, 36, 13, 36, false, false},
        {"up", scanKey(72), 5, 5, 4, 5, false, false},
        {"down", scanKey(80), 5, 5, 6, 5, false, false},
        {"left", scanKey(75), 5, 5, 5, 4, false, false},
        {"right", scanKey(77), 5, 5, 5, 6, false, false},
        {"H moves up, then helps", "H", 5, 5, 4, 5, true, false},
        {"H in the top row only helps", "H", 1, 7, 1, 7, true, false},
        {"h only helps", "h", 5, 5, 5, 5, true, false},
        {"M moves right, then detects", "M", 5, 5, 5, 6, false, true},
        {"M in the last column detects in place", "M", 5, 36, 5, 36, false, true},
        {"m never moves", "m", 5, 5, 5, 5, false, true},
        {"P moves down", "P", 5, 5, 6, 5, false, false},
        {"K moves left", "K", 5, 5, 5, 4, false, false},
        {"Q is ignored", "Q", 5, 5, 5, 5, false, false},
        {"F1 is ignored", scanKey(59), 5, 5, 5, 5, false, false},
        {"Home is ignored", scanKey(71), 5, 5, 5, 5, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameDriver driver;
        beginOnEmptyExpertBoard(driver, c.fromRow, c.fromColumn);
        // The help and the detection each wait for Enter; a key left over or missing shows a wrong action.
        if (c.showsHelp || c.detects) driver.backend.pressEnter();
        EXPECT_EQ(driver.press(c.key), std::nullopt);
        EXPECT_TRUE(driver.backend.scriptFinished());
        EXPECT_FALSE(driver.backend.ranOutOfKeys);
        // cursorRow and cursorCol are brought up to date by locateCursorCell, so it must run after
        // the key and before they are compared.
        locateCursorCell(driver.game);
        EXPECT_EQ(driver.state.cursorRow, c.toRow);
        EXPECT_EQ(driver.state.cursorCol, c.toColumn);
        EXPECT_EQ(driver.state.magneticUses, c.detects ? 1.0f : 0.0f);
        // After a detection the cell holds a character whose pixels may cover the centre, so the
        // colour there is checked only in the other cases.
        if (!c.detects) {
            // The cursor shows as a black square over the cell's cover.
            EXPECT_EQ(driver.screen().pixel(cellCentreX(c.toColumn), cellCentreY(c.toRow)), 0);
            // When the cursor has moved, the cell it left must be grey again.
            if (c.toRow != c.fromRow || c.toColumn != c.fromColumn) {
                EXPECT_EQ(driver.screen().pixel(cellCentreX(c.fromColumn), cellCentreY(c.fromRow)), 7);
            }
        }
    }
}

TEST(PlayLoop, LowerCaseQAbandonsTheGame) {
    GameDriver driver;
    // The clock stands at 10:00:00, so an end time taken by q would read 36000 and not 0.
    beginOnEmptyExpertBoard(driver, 5, 5);
    EXPECT_EQ(driver.press("q"), GameEnd::Quit);
    EXPECT_EQ(driver.state.outcome.endTime, 0.0f) << "q sets no end time";
}

TEST(PlayLoop, BeginningPlayDrawsTheCursorOnTheStartCellAndTheHelpLine) {
    GameDriver driver;
    driver.startUpAt("1");
    driver.backend.setClock({9, 30, 15, 50});
    beginPlay(driver.game);
    const ProgramState& state = driver.state;
    // No mines are replaced in this test, so this search sees the same field that beginPlay used
    // and must give the same cell.
    const auto start = findStartCell(state.minefield);
    // The result is dereferenced below, so the test has to stop here if it is empty.
    ASSERT_TRUE(start);
    EXPECT_EQ(state.cursorX, cellCentreX(start->column));
    EXPECT_EQ(state.cursorY, static_cast<float>(cellCentreY(start->row)));
    EXPECT_EQ(driver.screen().pixel(state.cursorX, cellCentreY(start->row)), 0);
    // 9:30:15 and 50 hundredths is 32400 + 1800 + 15 + 0.5 = 34215.5 seconds after midnight.
    EXPECT_EQ(state.outcome.startTime, 34215.5f);
    EXPECT_EQ(state.outcome.lostFlag, 0.0f);
    EXPECT_EQ(state.minefield.state(1, 1), CellState::Covered);
    EXPECT_EQ(testing::textAt(driver.screen(), 30, 6, 18), "Press [H] for Help");
    // The score field is shown first when the score changes.
    EXPECT_EQ(testing::textAt(driver.screen(), 1, 65, 5), "     ");
}

TEST(PlayLoop, WithoutAStartCellTheCursorIsDrawnOnCellOneOne) {
    GameDriver driver;
    driver.startUpAt("1");
    // An empty string leaves its row without mines. The other four rows are mined from column 2 to
    // 12, which gives 44 mines. The field is laid before placeCursorAtStart, since the search for
    // a start cell has to see it.
    driver.layMines({"", "", ".***********", ".***********", ".***********", ".***********"});
    placeCursorAtStart(driver.game);
    EXPECT_EQ(driver.screen().pixel(cellCentreX(1), cellCentreY(1)), 0);
    // Moving away proves that the cursor's stored position matches the square drawn: otherwise
    // cell (1, 1) would stay black or another cell would change.
    driver.press(scanKey(77));
    EXPECT_EQ(driver.screen().pixel(cellCentreX(1), cellCentreY(1)), 7) << "no black square left behind";
    EXPECT_EQ(driver.screen().pixel(cellCentreX(2), cellCentreY(1)), 0);
}

TEST(PlayLoop, LocateCursorCellGivesTheCellsTextPosition) {
    GameDriver driver;
    beginOnEmptyExpertBoard(driver, 1, 1);
    locateCursorCell(driver.game);
    // The text position is row + 2 and 2 * column + 3, so (1, 1) gives (3, 5) and the far corner
    // (13, 36) gives (15, 75).
    EXPECT_EQ(driver.screen().cursorRow(), 3);
    EXPECT_EQ(driver.screen().cursorColumn(), 5);
    driver.moveCursorTo(13, 36);
    locateCursorCell(driver.game);
    EXPECT_EQ(driver.screen().cursorRow(), 15);
    EXPECT_EQ(driver.screen().cursorColumn(), 75);
}

// A positive number has a blank where a negative one has its minus sign, and one blank follows the
// digits. The nine columns read here are just filled by "Score-12 "; for the shorter scores the
// last column is one the field did not write.
TEST(PlayLoop, ScoreFieldShowsTheSignPositionAndATrailingBlank) {
    for (const auto& [score, shown] :
         {std::pair<std::int16_t, const char*>{3, "Score 3  "}, {-1, "Score-1  "}, {-12, "Score-12 "}}) {
        GameDriver driver;
        // The score is set directly and no start-up is run, so the field is the only thing drawn.
        driver.state.outcome.score = score;
        showScore(driver.game);
        EXPECT_EQ(testing::textAt(driver.screen(), 1, 65, 9), shown);
    }
}

} // namespace
} // namespace delvaro
