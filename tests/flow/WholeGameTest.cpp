// Whole games from start-up to the saved score file, driven through the headless backend with a clock
// the test sets, so the mine field is known in advance.
#include "GameDriver.h"

#include "flow/Program.h"

#include "support/FieldBuilder.h"
#include "support/PngImage.h"
#include "support/ScreenText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

namespace delvaro {
namespace {

using testing::HeadlessBackend;
using testing::minesOf;
using testing::rowText;

// The field a game will lay: the generator goes on from game to game, so plans are made in order.
struct FieldPlanner {
    RandomGenerator random;

    Minefield plan(float clockSeconds, std::int16_t rows, std::int16_t cols, float density) {
        Minefield field;
        field.boardRows = rows;
        field.boardCols = cols;
        placeMines(field, random, clockSeconds, density);
        return field;
    }
};

// Arrow keys from one cell to another, rows first.
void queueMoves(HeadlessBackend& backend, BoardCell& at, BoardCell to) {
    for (; at.row > to.row; --at.row) backend.addKey({'\0', 72});
    for (; at.row < to.row; ++at.row) backend.addKey({'\0', 80});
    for (; at.column > to.column; --at.column) backend.addKey({'\0', 75});
    for (; at.column < to.column; ++at.column) backend.addKey({'\0', 77});
}

std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void snapshotInto(HeadlessBackend& backend, const Console& console, std::unique_ptr<Screen>& into) {
    backend.addAction([&console, &into] { into = std::make_unique<Screen>(console.screen()); });
}

TEST(WholeGame, LostThenWonWithEveryMineMarkedAndBothRecorded) {
    testing::GameDriver driver;
    HeadlessBackend& backend = driver.backend;
    FieldPlanner planner;
    std::unique_ptr<Screen> actualView, playerView, firstTable, secondActual, finalScreen;

    // Game 1, Beginner at 10:00:00: walk from the start cell to the first mine and uncover it at 10:00:30.
    backend.setClock({10, 0, 0, 0});
    backend.pressEnter();
    backend.type("1");
    const Minefield first = planner.plan(36000.0f, 6, 12, 1.13f);
    BoardCell at = *findStartCell(first);
    const std::vector<BoardCell> firstMines = minesOf(first);
    ASSERT_FALSE(firstMines.empty());
    queueMoves(backend, at, firstMines.front());
    backend.setClockLater({10, 0, 30, 0});
    backend.addKey("\r");
    backend.pressEnter(); // the review's first prompt
    snapshotInto(backend, driver.console, actualView);
    backend.type("a", false); // the player's board
    snapshotInto(backend, driver.console, playerView);
    backend.type("X", false); // leave; the player's board stays
    backend.type("ANN");      // the name
    snapshotInto(backend, driver.console, firstTable);
    backend.pressEnter(); // nothing to delete
    backend.type("r");    // run again
    std::string afterFirstGame;
    backend.addAction([&] { afterFirstGame = fileBytes(driver.scoreFile); });

    // Game 2 reads the file again. Novice at 11:00:00: mark every mine, finish at 11:01:40.
    backend.setClockLater({11, 0, 0, 0});
    backend.pressEnter();
    backend.type("2");
    const Minefield second = planner.plan(39600.0f, 9, 24, 1.182f);
    at = *findStartCell(second);
    const std::vector<BoardCell> secondMines = minesOf(second);
    for (const BoardCell mine : secondMines) {
        queueMoves(backend, at, mine);
        backend.type("X", false);
    }
    backend.setClockLater({11, 1, 40, 0});
    backend.type("F", false);
    backend.pressEnter();
    snapshotInto(backend, driver.console, secondActual);
    backend.type("x", false);
    backend.type("ann"); // the same player, typed in another case
    backend.pressEnter();
    snapshotInto(backend, driver.console, finalScreen);
    backend.type("q");

    EXPECT_EQ(runProgram(driver.console, driver.scoreFile), 0);
    EXPECT_FALSE(backend.ranOutOfKeys);
    ASSERT_TRUE(actualView && playerView && firstTable && secondActual && finalScreen);

    const auto firstMineCount = static_cast<int>(firstMines.size());
    EXPECT_EQ(rowText(*actualView, 1),
              " " + std::to_string(firstMineCount) + "  Mines. You found 0   Skill level  1");
    EXPECT_EQ(testing::compareWithReference(*actualView, "game-lost-layout"), "");
    EXPECT_EQ(testing::compareWithReference(*playerView, "game-lost-board"), "");
    EXPECT_EQ(rowText(*firstTable, 3).substr(0, 6), " 1 ANN");

    const auto secondMineCount = static_cast<int>(secondMines.size());
    EXPECT_EQ(rowText(*secondActual, 1), " " + std::to_string(secondMineCount) + "  Mines. You found " +
                                             std::to_string(secondMineCount) + "   Skill level  2");
    EXPECT_EQ(testing::compareWithReference(*secondActual, "game-won-layout"), "");
    EXPECT_EQ(testing::compareWithReference(*finalScreen, "game-won-table"), "");

    // Lost with score 0: 0 points, floored to .001 in a new row; 30 seconds.
    EXPECT_EQ(afterFirstGame, "\"ANN\",0,1,0,30,.001,0\r\n");
    // Won with all 40 mines marked: 68 points; the row typed "ann" keeps its name; 130 seconds in all.
    EXPECT_EQ(secondMineCount, 40);
    EXPECT_EQ(fileBytes(driver.scoreFile), "\"ANN\",1,1,40,130,68.001,5230\r\n");
}

} // namespace
} // namespace delvaro
