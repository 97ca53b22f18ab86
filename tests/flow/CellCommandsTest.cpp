// The cell commands: what each does to the model and to the cell on the screen, the score, Magnetic
// Detection's limit and pause, losing on a mine and finishing.
#include "GameDriver.h"

#include "platform/Glyphs.h"

#include "support/PngImage.h"
#include "support/ScreenText.h"

#include <gtest/gtest.h>

#include <memory>

namespace delvaro {
namespace {

using testing::cellCentreX;
using testing::cellCentreY;
using testing::GameDriver;

// The braces build the string from two characters, a NUL and then 77. A literal starting with a
// NUL would convert to an empty string.
const std::string kRight{'\0', 77};
const std::string kEnter = "\r";

// A Beginner board with a known field: a mine in the top-left corner, a mined cell (4, 5) ringed by
// mines, and one more in the far corner.
void beginKnownGame(GameDriver& driver) {
    // Play begins before the mines are replaced, so the cursor's first cell comes from the field
    // that start-up laid. A test must therefore call moveCursorTo before it presses a key that
    // acts on a cell.
    driver.startUpAt("1");
    beginPlay(driver.game);
    driver.layMines({
        "*...........",
        "............",
        "...***......",
        "...***......",
        "...***......",
        "...........*",
    });
}

// After the cursor has moved away, a drawn cell is a grey square (the cover XORed over it) with its
// character in its colour XOR 7. Describes the first pixel that differs over the part of the text cell
// the cover reaches; empty when the cell looks right.
std::string greySquareMismatch(const Screen& screen, int row, int column, unsigned char character,
                               int glyphColour) {
    const int centreX = cellCentreX(column);
    const int centreY = cellCentreY(row);
    const auto& glyph = kGlyphs[character];
    // The text cell starts 7 pixel lines above the centre and 4 pixels left of it. Cell (1, 1) has
    // its centre at (36, 39), so its character starts at (32, 32). The loop covers the glyph's
    // first 14 lines and stops short of the grid line at centre + 8.
    for (int y = centreY - 7; y <= centreY + 6; ++y) {
        for (int x = centreX - 7; x <= centreX + 6; ++x) {
            const bool inTextCell = x >= centreX - 4 && x <= centreX + 3;
            // The highest bit is the leftmost pixel: x = centreX - 4 tests 0x80 and x = centreX +
            // 3 tests 0x01. The inTextCell test must come first, because outside those eight
            // columns the shift count would be negative or too large.
            const bool glyphPixel = inTextCell && (glyph[static_cast<std::size_t>(y - (centreY - 7))] &
                                                   (0x80 >> (x - (centreX - 4)))) != 0;
            const int expected = glyphPixel ? glyphColour : 7;
            if (screen.pixel(x, y) != expected) {
                return "cell (" + std::to_string(row) + ", " + std::to_string(column) + ") pixel (" +
                       std::to_string(x) + ", " + std::to_string(y) + ") is " +
                       std::to_string(screen.pixel(x, y)) + ", not " + std::to_string(expected);
            }
        }
    }
    // Callers compare the result with an empty string, so a failure prints the pixel's description
    // instead of a bare false.
    return {};
}

// Each case plays on a fresh driver and is checked twice: with the cursor still on the cell, where
// the character stands on black, and after the cursor has left, where it stands on grey.
TEST(CellCommands, EachCommandDrawsItsCharacterAndSetsTheCell) {
    struct Case {
        std::string name;
        std::string key;
        int row, column;
        unsigned char shown;
        int colourOnBlack;
        // This is colourOnBlack XOR 7: 6 becomes 1, 3 becomes 4 and 7 becomes 0.
        int colourOnGrey;
        // An uncovered cell stores its count of neighbouring mines as its state, so the Enter
        // cases expect plain numbers and the others a CellState value.
        float state;
        std::int16_t score;
    };
    // The counts follow from the known field. Cell (2, 2) touches only the corner mine, (1, 8)
    // touches none, and (2, 5) touches the three mines of row 3 in columns 4 to 6. An X scores
    // only on a mine, and a detection costs one point.
    const Case cases[] = {
        {"Enter on a cell next to one mine", kEnter, 2, 2, '1', 6, 1, 1, 0},
        {"Enter on a cell with no mine near", kEnter, 1, 8, '0', 6, 1, 0, 0},
        {"Enter next to the ring", kEnter, 2, 5, '3', 6, 1, 3, 0},
        {"X on a cell without a mine", "X", 2, 2, 'X', 3, 4, CellState::Marked, 0},
        {"x on a mine", "x", 1, 1, 'X', 3, 4, CellState::Marked, 1},
        {"? on a cell", "?", 2, 2, '?', 7, 0, CellState::Queried, 0},
        {"M on a covered cell", "m", 2, 5, 'M', 6, 1, CellState::Covered, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameDriver driver;
        beginKnownGame(driver);
        driver.moveCursorTo(c.row, c.column);
        // Detection pauses for Enter inside press, so the key has to be queued beforehand.
        if (c.key == "m") driver.backend.pressEnter();
        driver.press(c.key);
        EXPECT_TRUE(driver.backend.scriptFinished());
        EXPECT_EQ(driver.state.minefield.state(c.row, c.column), c.state);
        EXPECT_EQ(driver.state.outcome.score, c.score);
        const Screen& screen = driver.screen();
        // Board cell (row, column) has its character at text row + 2 and text column 2 * column +
        // 3, so cell (2, 2) is read at row 4, column 7.
        EXPECT_EQ(testing::cellCharacterAt(screen, c.row + 2, 2 * c.column + 3), c.shown);
        EXPECT_EQ(testing::textColourAt(screen, c.row + 2, 2 * c.column + 3), c.colourOnBlack);
        // A command draws in its own colour and must put the text colour back to 15, or later text
        // would take the cell's colour.
        EXPECT_EQ(screen.textColor(), 15);
        // The grid is whole again: the cell's bottom line under the character.
        EXPECT_EQ(screen.pixel(cellCentreX(c.column), cellCentreY(c.row) + 8), 15);
        // The score field appears only when the score changed.
        EXPECT_EQ(testing::textAt(screen, 1, 65, 5), c.score == 0 ? "     " : "Score");

        // Leaving the cell puts the grey cover back. In column 12 a step right would not move the
        // cursor, so such a case would step left.
        driver.press(c.column < 12 ? kRight : std::string{'\0', 75});
        EXPECT_EQ(greySquareMismatch(driver.screen(), c.row, c.column, c.shown, c.colourOnGrey), "");
    }
}

// The route matters as well as the commands: the cursor passes over (2, 2) on its way to (2, 8),
// and over (2, 8) on its way to (6, 6). The image thus also shows that crossing a drawn cell
// leaves it unchanged. The last move takes the cursor's black square off the drawn cells.
TEST(CellCommands, ReferenceImageOfEveryCommandsCell) {
    GameDriver driver;
    beginKnownGame(driver);
    driver.moveCursorTo(2, 2);
    driver.press(kEnter);
    driver.moveCursorTo(1, 1);
    driver.press("X");
    driver.moveCursorTo(2, 8);
    driver.press("?");
    driver.moveCursorTo(4, 5);
    driver.backend.pressEnter();
    driver.press("m");
    driver.moveCursorTo(1, 8);
    driver.press(kEnter);
    driver.moveCursorTo(6, 6);
    EXPECT_EQ(testing::compareWithReference(driver.screen(), "commands-after-moving-away"), "");
}

TEST(CellCommands, EnterUncoversOnlyItsCellAndNothingOnAMarkedOne) {
    GameDriver driver;
    beginKnownGame(driver);
    driver.moveCursorTo(1, 8);
    driver.press(kEnter);
    // Cell (1, 8) has no mine near it, which is where an uncovering that spreads would show. Row 1
    // is the top edge, so its neighbours lie in rows 1 and 2 only.
    for (int row = 1; row <= 2; ++row) {
        for (int column = 7; column <= 9; ++column) {
            if (row == 1 && column == 8) continue;
            EXPECT_EQ(driver.state.minefield.state(row, column), CellState::Covered) << row << "," << column;
        }
    }
    // A marked mine does not go off.
    driver.moveCursorTo(1, 1);
    driver.press("X");
    // This is a copy taken before Enter, so the comparison below covers the whole screen and not
    // just the marked cell.
    const Screen::Pixels marked = driver.screen().pixels();
    EXPECT_EQ(driver.press(kEnter), std::nullopt);
    EXPECT_EQ(driver.state.minefield.state(1, 1), CellState::Marked);
    EXPECT_EQ(driver.screen().pixels(), marked);
    EXPECT_EQ(driver.backend.bellCount, 0);
}

// The score counts presses of X on a mine, not marked mines: three presses on the same cell give
// 3. Changing the mark to a query takes nothing back.
TEST(CellCommands, MarkingScoresEveryTimeAndQueryKeepsThePoint) {
    GameDriver driver;
    beginKnownGame(driver);
    driver.moveCursorTo(1, 1);
    for (int press = 0; press < 3; ++press) driver.press("X");
    EXPECT_EQ(driver.state.outcome.score, 3);
    EXPECT_EQ(testing::textAt(driver.screen(), 1, 65, 9), "Score 3  ");
    driver.press("?");
    EXPECT_EQ(driver.state.minefield.state(1, 1), CellState::Queried);
    EXPECT_EQ(testing::cellCharacterAt(driver.screen(), 3, 5), '?');
    EXPECT_EQ(driver.state.outcome.score, 3);
}

TEST(MagneticDetection, CountsTheCellsOwnMineAndPausesOnRow25) {
    GameDriver driver;
    beginKnownGame(driver);
    // All nine cells of rows 3 to 5, columns 4 to 6 hold mines, so a count of the neighbours alone
    // would give 8 and only one that includes the cell itself gives 9.
    driver.moveCursorTo(4, 5);
    std::optional<unsigned char> countShown;
    std::string prompt;
    // The action is queued ahead of the Enter, so it runs while detection is waiting for its key.
    // That is the only moment when the count and the prompt can be read, as the character becomes
    // M and the line is cleared afterwards.
    driver.backend.addAction([&] {
        countShown = testing::cellCharacterAt(driver.screen(), 6, 13);
        prompt = testing::rowText(driver.screen(), 25);
    });
    driver.backend.pressEnter();
    driver.press("m");
    EXPECT_EQ(countShown, '9');
    EXPECT_EQ(prompt, "Press Enter to continue. Your score has been reduced?");
    EXPECT_EQ(testing::cellCharacterAt(driver.screen(), 6, 13), 'M');
    EXPECT_EQ(driver.state.minefield.state(4, 5), CellState::Covered);
    EXPECT_EQ(testing::textAt(driver.screen(), 1, 65, 9), "Score-1  ");
    // Nothing of the prompt line stays.
    for (int y = 24 * 16; y < 25 * 16; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) ASSERT_EQ(driver.screen().pixel(x, y), 0) << x << "," << y;
    }
    // The covered cell shown with M is uncovered normally later and, holding a mine, loses.
    driver.backend.pressEnter();
    driver.backend.type("x", false);
    driver.backend.type("");
    EXPECT_EQ(driver.press(kEnter), GameEnd::Lost);
}

TEST(MagneticDetection, ThreeUsesAGameAndAMarkedCellSpendsOne) {
    struct Case {
        std::string name;
        bool markFirst;
        // The number of presses expected to be carried out, each costing one Enter and one point.
        int detections;
    };
    for (const Case& c : {Case{"four presses on unmarked cells", false, 3},
                          Case{"a marked cell first, then three more", true, 2}}) {
        SCOPED_TRACE(c.name);
        GameDriver driver;
        beginKnownGame(driver);
        driver.moveCursorTo(2, 2);
        // Cell (2, 2) holds no mine, so the X scores nothing and a score of 0 after m shows that
        // no penalty was taken. No Enter is queued here because a marked cell does not pause.
        if (c.markFirst) {
            driver.press("x");
            driver.press("m");
            EXPECT_EQ(driver.state.outcome.score, 0) << "no penalty on a marked cell";
            EXPECT_EQ(testing::cellCharacterAt(driver.screen(), 4, 7), 'X');
        }
        // Each carried-out detection waits for one Enter; queue exactly as many as should happen.
        for (int detection = 0; detection < c.detections; ++detection) driver.backend.pressEnter();
        const int presses = c.markFirst ? 3 : 4;
        for (int press = 0; press < presses; ++press) {
            driver.moveCursorTo(6, 1 + press);
            driver.press("m");
        }
        // One detection too few would leave an Enter in the script, and one too many would run out
        // of keys.
        EXPECT_TRUE(driver.backend.scriptFinished());
        EXPECT_FALSE(driver.backend.ranOutOfKeys);
        EXPECT_EQ(driver.state.outcome.score, -c.detections);
        // A refused press still raises the counter. The first case makes four presses on unmarked
        // cells, the second one on the marked cell and three more, so both end at 4.
        EXPECT_EQ(driver.state.magneticUses, 4.0f);
        driver.moveCursorTo(1, 12);
        for (int column = 1; column <= presses; ++column) {
            // With three detections the fourth column must stay plain grey, and with two the
            // third. A blank stands for that, since it has no glyph pixels.
            const bool detected = column <= c.detections;
            EXPECT_EQ(greySquareMismatch(driver.screen(), 6, column, detected ? 'M' : ' ', 1), "");
        }
    }
}

TEST(EndOfGame, EnterOnAMineBeepsLosesAndExplodes) {
    GameDriver driver;
    beginKnownGame(driver);
    driver.backend.setClock({12, 0, 42, 0});
    driver.moveCursorTo(1, 1);
    std::string loseText;
    std::unique_ptr<Screen> afterExplosion;
    // The action runs when the review first waits for a key. press returns only after the review
    // and the name prompt, so the screen is copied here rather than read later.
    driver.backend.addAction([&] {
        loseText = testing::textAt(driver.screen(), 18, 10, 9);
        afterExplosion = std::make_unique<Screen>(driver.screen());
    });
    driver.backend.pressEnter(); // the review's first prompt
    driver.backend.type("X", false);
    driver.backend.type(""); // no name: nothing recorded
    EXPECT_EQ(driver.press(kEnter), GameEnd::Lost);
    EXPECT_EQ(driver.backend.bellCount, 1);
    EXPECT_EQ(loseText, "You Lose.");
    // The explosion's last frame, with the review's first prompt below it.
    ASSERT_TRUE(afterExplosion);
    EXPECT_EQ(testing::compareWithReference(*afterExplosion, "explosion-last-frame"), "");
    EXPECT_NEAR(driver.backend.pausedSeconds, 1.5, 1e-6);
    EXPECT_EQ(driver.state.minefield.state(1, 1), CellState::Exploded);
    EXPECT_EQ(driver.state.outcome.lostFlag, 1.0f);
    // 12:00:42 is 12 * 3600 + 42 = 43242 seconds after midnight.
    EXPECT_EQ(driver.state.outcome.endTime, 43242.0f);
    // The blast starts at the pixel centre of cell (1, 1).
    EXPECT_EQ(driver.state.blastX, 36.0f);
    EXPECT_EQ(driver.state.blastY, 39.0f);
    EXPECT_TRUE(driver.backend.scriptFinished());
}

TEST(EndOfGame, TheKeysOnlyReportTheEndAndTheTopLevelPlaysIt) {
    struct Case {
        std::string name;
        std::string key;
        GameEnd end;
        bool reviewed;
    };
    const Case cases[] = {
        {"Enter on a mine", kEnter, GameEnd::Lost, true},
        {"F", "F", GameEnd::Finished, true},
        {"q", "q", GameEnd::Quit, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameDriver driver;
        beginKnownGame(driver);
        driver.moveCursorTo(1, 1);
        driver.backend.setClock({12, 0, 42, 0});
        const Screen::Pixels before = driver.screen().pixels();
        // The key goes straight to handleKey, because press would run endGame at once and hide the
        // state between the two.
        driver.state.keyPressed = c.key;
        EXPECT_EQ(handleKey(driver.game), c.end);
        // The key changed neither the screen nor the board and read no key: the end is still to come.
        EXPECT_EQ(driver.screen().pixels(), before);
        EXPECT_EQ(driver.backend.bellCount, 0);
        EXPECT_EQ(driver.state.minefield.state(1, 1), CellState::Covered);
        EXPECT_EQ(driver.state.outcome.lostFlag, 0.0f);
        // F takes its end time while the key is handled, whereas a loss gets its own only in
        // endGame.
        EXPECT_EQ(driver.state.outcome.endTime, c.end == GameEnd::Finished ? 43242.0f : 0.0f);
        EXPECT_FALSE(driver.backend.ranOutOfKeys);

        // The answers are queued only now, so a key read by handleKey would already have set
        // ranOutOfKeys.
        if (c.reviewed) {
            driver.backend.pressEnter(); // the review's first prompt
            driver.backend.type("X", false);
            driver.backend.type(""); // no name
        }
        endGame(driver.game, c.end);
        EXPECT_TRUE(driver.backend.scriptFinished());
        EXPECT_FALSE(driver.backend.ranOutOfKeys);
        const bool lost = c.end == GameEnd::Lost;
        EXPECT_EQ(driver.backend.bellCount, lost ? 1 : 0);
        EXPECT_EQ(driver.state.minefield.state(1, 1), lost ? CellState::Exploded : CellState::Covered);
        EXPECT_EQ(driver.state.outcome.lostFlag, lost ? 1.0f : 0.0f);
        EXPECT_EQ(driver.state.outcome.endTime, c.end == GameEnd::Quit ? 0.0f : 43242.0f);
        if (!c.reviewed) {
            EXPECT_EQ(driver.screen().pixels(), before) << "q ends with nothing shown";
        }
    }
}

TEST(EndOfGame, FAtOnceReviewsAndOffersTheScoreTable) {
    GameDriver driver;
    beginKnownGame(driver);
    std::string namePrompt;
    driver.backend.pressEnter();
    driver.backend.type("x", false);
    // Queued between the review's key and the empty name, this runs while the name prompt is on
    // row 25.
    driver.backend.addAction([&] { namePrompt = testing::rowText(driver.screen(), 25); });
    driver.backend.type("");
    EXPECT_EQ(driver.press("f"), GameEnd::Finished);
    EXPECT_EQ(driver.state.outcome.lostFlag, 0.0f);
    EXPECT_EQ(driver.state.outcome.score, 0);
    EXPECT_EQ(driver.state.outcome.points, -1.0f);
    EXPECT_EQ(namePrompt, "Name?");
    // The directory is fresh for each driver, so a file here could only come from this game. An
    // empty name must not create one.
    EXPECT_FALSE(std::filesystem::exists(driver.scoreFile));
}

} // namespace
} // namespace delvaro
