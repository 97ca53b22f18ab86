// What the game tells its backend of what it waits for and of the board, through one whole run: the
// touch pad and the screen reader's grid are built on these, so each prompt must be told as it comes.
#include "GameDriver.h"

#include "flow/Program.h"

#include <gtest/gtest.h>

#include <vector>

namespace delvaro {
namespace {

const std::string kRight{'\0', 77};

TEST(PlayState, EveryPromptOfARunIsToldInTurnAndTheBoardBeforeEachKeyOfPlay) {
    testing::GameDriver driver;
    testing::HeadlessBackend& backend = driver.backend;
    // Beginner at 10:00:00: the field it lays, and so the start cell, follow from the clock.
    backend.setClock({10, 0, 0, 0});
    Minefield planned;
    planned.boardRows = 6;
    planned.boardCols = 12;
    RandomGenerator random;
    placeMines(planned, random, 36000.0f, 1.13f);
    const BoardCell start = *findStartCell(planned);
    const int column = start.column < 12 ? start.column + 1 : start.column;

    backend.pressEnter();   // the help at start-up
    backend.type("1");      // Beginner
    backend.addKey(kRight); // off the start cell (unless it is on the right edge)
    backend.addKey("m");    // Magnetic Detection: its count waits for Enter
    backend.pressEnter();
    backend.addKey("x"); // marks the cell
    backend.addKey("h"); // the help during play
    backend.pressEnter();
    backend.addKey("F");  // finished
    backend.pressEnter(); // the review's first prompt
    backend.addKey("a");  // the player's view
    backend.addKey("x");  // leaves the review
    backend.type("ANN");  // the name
    backend.pressEnter(); // no deletion
    backend.type("q");    // quit
    EXPECT_EQ(runProgram(driver.console, driver.scoreFile), 0);

    using enum Prompt;
    const std::vector<Prompt> expected{
        PressEnter, None,        SkillLevel, None,       Play, PressEnter, Play, PressEnter, Play, None,
        PressEnter, ReviewViews, None,       PlayerName, None, Deletion,   None, RunAgain,   None};
    EXPECT_EQ(backend.prompts, expected);

    // A board before the first key, after each key that changed it (the move, the M, the mark) and at the
    // end: the help changed nothing of it, so it is not told again.
    ASSERT_EQ(backend.boards.size(), start.column < 12 ? 4u : 3u);
    for (const BoardView& board : backend.boards) {
        EXPECT_EQ(board.rows, 6);
        EXPECT_EQ(board.columns, 12);
        // Cell (1, 1) spans the pixels from its top-left grid line, (28, 31), 16 across and 16 down.
        EXPECT_EQ(board.left, 28);
        EXPECT_EQ(board.top, 31);
        EXPECT_EQ(board.cellWidth, 16);
        EXPECT_EQ(board.cellHeight, 16);
    }
    const BoardView& first = backend.boards.front();
    EXPECT_EQ(first.cursorRow, start.row);
    EXPECT_EQ(first.cursorColumn, start.column);
    const BoardView& detected = backend.boards[backend.boards.size() - 2];
    const BoardView& last = backend.boards.back();
    EXPECT_EQ(last.cursorRow, start.row);
    EXPECT_EQ(last.cursorColumn, column);
    for (int row = 1; row <= 6; ++row) {
        for (int each = 1; each <= 12; ++each) {
            const bool cursorCell = row == start.row && each == column;
            const std::size_t index = static_cast<std::size_t>((row - 1) * 12 + (each - 1));
            EXPECT_EQ(first.stateAt(row, each), 13) << row << ", " << each;
            // Magnetic Detection leaves its M on the covered cell; the mark then takes its place.
            EXPECT_EQ(detected.stateAt(row, each), 13) << row << ", " << each;
            EXPECT_EQ(detected.magnetic[index], cursorCell) << row << ", " << each;
            EXPECT_EQ(last.stateAt(row, each), cursorCell ? 9 : 13) << row << ", " << each;
            EXPECT_FALSE(last.magnetic[index]) << row << ", " << each;
        }
    }
}

} // namespace
} // namespace delvaro
