// The console through the headless backend: keys, prompted lines with echo and editing, the clock, the bell.
#include "platform/Console.h"

#include "platform/Failure.h"
#include "support/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <string>

namespace delvaro {
namespace {

using testing::HeadlessBackend;

const std::string kBackspace = "\b";
const std::string kEscape = "\x1b";
// The length is given because the text begins with a zero character, at which the constructor
// would otherwise stop. H and K are the characters numbered 72 and 75.
const std::string kUpArrow = std::string("\0H", 2);
const std::string kLeftArrow = std::string("\0K", 2);

// A text position, with rows and columns counted from 1 as the screen does.
struct CellPosition {
    int row;
    int column;
};

// Turns a text cell, counted from 1, into its block of pixels, counted from 0: column 18 covers x
// from 17 to just under 18 glyph widths. Any colour but 0 makes the cell count as filled.
bool cellIsBlank(const Screen& screen, int row, int column) {
    for (int y = (row - 1) * kGlyphHeight; y < row * kGlyphHeight; ++y) {
        for (int x = (column - 1) * kGlyphWidth; x < column * kGlyphWidth; ++x) {
            if (screen.pixel(x, y) != 0) return false;
        }
    }
    return true;
}

// Compares the full width of the row by colour number, so a leftover character to the right of the
// text or a wrong colour also fails.
bool rowsMatch(const Screen& actual, const Screen& expected, int row) {
    for (int y = (row - 1) * kGlyphHeight; y < row * kGlyphHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            if (actual.pixel(x, y) != expected.pixel(x, y)) return false;
        }
    }
    return true;
}

class ConsoleTest : public ::testing::Test {
  protected:
    // Records the text cursor when the script reaches this point, that is when the console next waits.
    void noteCursor(CellPosition& position) {
        // The position is captured by reference and filled in later, while the console waits for
        // input, so it must outlive the call that plays the script.
        backend.addAction([this, &position] {
            position = {console.screen().cursorRow(), console.screen().cursorColumn()};
        });
    }

    // The screen as it should look with the given texts printed from the given places.
    struct PrintedText {
        int row;
        int column;
        std::string text;
    };
    // Builds the expected picture with the screen's own printing, so these tests check what the
    // console prints and where, not how the characters are drawn.
    static Screen screenWith(std::initializer_list<PrintedText> texts) {
        Screen screen;
        for (const PrintedText& printed : texts) {
            screen.locateText(printed.row, printed.column);
            screen.printItem(printed.text, Separator::Stay);
        }
        return screen;
    }

    // Declared before the console, which is constructed from it: members are initialised in the
    // order they are declared.
    HeadlessBackend backend;
    Console console{backend};
};

TEST_F(ConsoleTest, PromptQuestionMarkAndEchoFollowEachOther) {
    console.screen().locateText(21, 5);
    CellPosition afterPrompt{};
    CellPosition afterFirstDigit{};
    noteCursor(afterPrompt);
    backend.addKey("1");
    noteCursor(afterFirstDigit);
    // Enter follows the text here by default, and that is what ends the input.
    backend.type("2");

    EXPECT_EQ(console.inputNumber("Enter a number"), 12.0f);

    // "Enter a number" fills columns 5-18, "? " columns 19-20, the echo starts in column 21.
    EXPECT_EQ(afterPrompt.row, 21);
    EXPECT_EQ(afterPrompt.column, 21);
    EXPECT_EQ(afterFirstDigit.column, 22);
    EXPECT_TRUE(rowsMatch(console.screen(), screenWith({{21, 5, "Enter a number? 12"}}), 21));
    // Column 19 holds the question mark and column 20 the blank after it, so the separator is
    // checked apart from the row as a whole.
    EXPECT_FALSE(cellIsBlank(console.screen(), 21, 19));
    EXPECT_TRUE(cellIsBlank(console.screen(), 21, 20));
    // Enter moves the cursor to the start of the next row, although the prompt began in column 5.
    EXPECT_EQ(console.screen().cursorRow(), 22);
    EXPECT_EQ(console.screen().cursorColumn(), 1);
}

TEST_F(ConsoleTest, EmptyPromptStillAsks) {
    console.screen().locateText(3, 1);
    CellPosition afterPrompt{};
    noteCursor(afterPrompt);
    backend.type("Al");
    EXPECT_EQ(console.inputLine(""), "Al");
    // With no prompt text, "? " still takes columns 1 and 2, so the echo begins in column 3.
    EXPECT_EQ(afterPrompt.column, 3);
    EXPECT_TRUE(rowsMatch(console.screen(), screenWith({{3, 1, "? Al"}}), 3));
}

TEST_F(ConsoleTest, PromptIsPrintedInTheCurrentColour) {
    console.screen().setTextColor(14);
    console.screen().locateText(2, 1);
    backend.type("y");
    EXPECT_EQ(console.inputLine("Ok"), "y");
    Screen expected;
    // The expected text is printed in one colour throughout, so the question mark and the echo
    // must take the current colour as well as the prompt.
    expected.setTextColor(14);
    expected.locateText(2, 1);
    expected.printItem("Ok? y", Separator::Stay);
    EXPECT_TRUE(rowsMatch(console.screen(), expected, 2));
}

TEST_F(ConsoleTest, BackspaceTakesBackTheLastCharacterAndItsEcho) {
    console.screen().locateText(4, 1);
    CellPosition afterBackspace{};
    // Without the closing Enter the line stays open for the Backspace that follows.
    backend.type("ab", false);
    backend.addKey(kBackspace);
    noteCursor(afterBackspace);
    backend.type("c");
    EXPECT_EQ(console.inputLine("Name"), "ac");
    // "Name? " ends in column 6; a was echoed in 7 and b in 8, where the cursor went back to.
    EXPECT_EQ(afterBackspace.row, 4);
    EXPECT_EQ(afterBackspace.column, 8);
    EXPECT_TRUE(rowsMatch(console.screen(), screenWith({{4, 1, "Name? ac"}}), 4));
}

TEST_F(ConsoleTest, BackspaceOnAnEmptyLineLeavesThePromptAlone) {
    console.screen().locateText(4, 1);
    // With nothing typed there is nothing to take back. If the console erased by cursor position
    // alone, these two keys would eat into the "? " of the prompt.
    backend.addKey(kBackspace);
    backend.addKey(kBackspace);
    backend.type("5");
    EXPECT_EQ(console.inputNumber("Level"), 5.0f);
    EXPECT_TRUE(rowsMatch(console.screen(), screenWith({{4, 1, "Level? 5"}}), 4));
}

TEST_F(ConsoleTest, BackspaceFollowsAWrappedEchoBackToTheRowAbove) {
    // A 76-character prompt and "? " end in column 78, so the third character wraps to row 11.
    const std::string prompt(76, 'p');
    console.screen().locateText(10, 1);
    CellPosition afterOneBack{};
    CellPosition afterTwoBack{};
    // x stands in column 79, y in column 80 and z in column 1 of the row below, so the two
    // Backspaces cross the wrap one step at a time.
    backend.type("xyz", false);
    backend.addKey(kBackspace);
    noteCursor(afterOneBack);
    backend.addKey(kBackspace);
    noteCursor(afterTwoBack);
    backend.type("Q");
    EXPECT_EQ(console.inputLine(prompt), "xQ");

    EXPECT_EQ(afterOneBack.row, 11);
    EXPECT_EQ(afterOneBack.column, 1);
    EXPECT_EQ(afterTwoBack.row, 10);
    EXPECT_EQ(afterTwoBack.column, 80);
    EXPECT_TRUE(rowsMatch(console.screen(), screenWith({{10, 1, prompt + "? xQ"}}), 10));
    // The wrapped z has to be erased from the screen and not just from the answer.
    EXPECT_TRUE(rowsMatch(console.screen(), Screen{}, 11));
    // Q fills column 80 again and Enter then moves down one row, not two: the wrap and the Enter
    // do not both count.
    EXPECT_EQ(console.screen().cursorRow(), 11);
    EXPECT_EQ(console.screen().cursorColumn(), 1);
}

TEST_F(ConsoleTest, BackspaceFindsTheEchoAfterTheScreenScrolled) {
    struct Case {
        int promptRow;
        CellPosition firstCharacter; // where the character before the wrap stands after the scroll
    };
    // Wrapping from row 29 scrolls it to row 28; row 30 never scrolls, and its wrap lands on row 29.
    const Case cases[] = {{29, {28, 80}}, {30, {30, 80}}};
    for (const Case& example : cases) {
        // Each case gets its own backend and console, so both start from an empty screen and an
        // unused script.
        HeadlessBackend scrolling;
        Console scrolled{scrolling};
        scrolled.screen().locateText(example.promptRow, 1);
        CellPosition afterErase{};
        scrolling.type(std::string(79, 'a'), false); // "? " and 78 characters fill the row, one wraps
        // The first Backspace removes the wrapped character. The second must find the one before
        // it in column 80, on row 28 if the screen scrolled, or on row 30, below the wrapped one,
        // if it did not.
        scrolling.addKey(kBackspace);
        scrolling.addKey(kBackspace);
        scrolling.addAction([&] {
            afterErase = {scrolled.screen().cursorRow(), scrolled.screen().cursorColumn()};
        });
        // Empty text adds just the Enter. Of 79 characters two were taken back, which leaves the
        // 77 expected below.
        scrolling.type("");
        EXPECT_EQ(scrolled.inputLine(""), std::string(77, 'a')) << "prompt on row " << example.promptRow;
        EXPECT_EQ(afterErase.row, example.firstCharacter.row) << "prompt on row " << example.promptRow;
        EXPECT_EQ(afterErase.column, example.firstCharacter.column) << "prompt on row " << example.promptRow;
        // Column 80 is now empty and column 79 still filled, so exactly one character was erased
        // on that row.
        EXPECT_TRUE(cellIsBlank(scrolled.screen(), example.firstCharacter.row, 80));
        EXPECT_FALSE(cellIsBlank(scrolled.screen(), example.firstCharacter.row, 79));
    }
}

TEST_F(ConsoleTest, EscapeErasesTheWholeTypedLine) {
    console.screen().locateText(6, 1);
    backend.type("abc", false);
    // Esc removes all three characters and their echo but leaves the prompt, and the same input
    // goes on with the next key.
    backend.addKey(kEscape);
    backend.type("d");
    EXPECT_EQ(console.inputLine("Name"), "d");
    EXPECT_TRUE(rowsMatch(console.screen(), screenWith({{6, 1, "Name? d"}}), 6));
}

TEST_F(ConsoleTest, KeysWithoutACharacterAndControlCharactersAreIgnored) {
    console.screen().locateText(6, 1);
    // A letter on each side of the ignored keys shows that they neither end the line nor change
    // what is already typed. The newline is among them: Enter is the carriage return.
    backend.addKey("a");
    for (const std::string& key :
         {kUpArrow, kLeftArrow, std::string("\x01"), std::string("\x7f"), std::string("\n")}) {
        backend.addKey(key);
    }
    backend.type("b");
    EXPECT_EQ(console.inputLine(""), "ab");
    EXPECT_TRUE(rowsMatch(console.screen(), screenWith({{6, 1, "? ab"}}), 6));
}

TEST_F(ConsoleTest, TabIsEchoedAndKeptAsABlank) {
    // The answer and the echo are checked separately, because blanks that the answer drops are
    // still shown as typed. A Tab is shown as one blank and does not jump to a tab stop.
    struct Case {
        const char* typed;
        const char* answer;
        const char* shown;
    } const cases[] = {
        {"\ta\tb", "a b", "?  a b"},
        // A trailing Tab is a trailing blank, which the answer drops.
        {"Bob\t", "Bob", "? Bob "},
        // Between quotes it stays.
        {"\"a\tb\"", "a b", "? \"a b\""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.typed);
        // The cases share row 6, so a longer text from the case before would otherwise remain to
        // the right of this one.
        console.screen().clearScreen();
        console.screen().locateText(6, 1);
        backend.type(test.typed);
        EXPECT_EQ(console.inputLine(""), test.answer);
        EXPECT_TRUE(rowsMatch(console.screen(), screenWith({{6, 1, test.shown}}), 6));
    }
}

TEST_F(ConsoleTest, ControlKeysOfCtrlEditLikeTheirKeys) {
    // Ctrl+H is Backspace, Ctrl+I Tab, Ctrl+[ Esc and Ctrl+M Enter: the same characters.
    console.screen().locateText(6, 1);
    // Traced key by key: "xy", Backspace leaves "x", Tab adds a blank, z follows and the last key
    // enters "x z".
    backend.type("xy", false);
    backend.addKey("\x08");
    backend.addKey("\x09");
    backend.type("z", false);
    backend.addKey("\x0d");
    EXPECT_EQ(console.inputLine(""), "x z");
    console.screen().locateText(8, 1);
    backend.type("abc", false);
    backend.addKey("\x1b");
    backend.type("d");
    EXPECT_EQ(console.inputLine(""), "d");
    EXPECT_TRUE(rowsMatch(console.screen(), screenWith({{6, 1, "? x z"}, {8, 1, "? d"}}), 8));
}

TEST_F(ConsoleTest, CharactersAboveTheAsciiRangeAreTakenAndEchoed) {
    console.screen().locateText(6, 1);
    // Both characters lie above 127 and are negative where char is signed, so a plain test for
    // values below the blank would take them for control characters.
    backend.type("\xE1\x81");
    EXPECT_EQ(console.inputLine(""), "\xE1\x81");
    EXPECT_TRUE(rowsMatch(console.screen(), screenWith({{6, 1, "? \xE1\x81"}}), 6));
    // Comparing with a printed screen would also pass if neither side drew anything, so this makes
    // sure that the first character leaves a mark in column 3.
    EXPECT_FALSE(cellIsBlank(console.screen(), 6, 3));
}

TEST_F(ConsoleTest, KeepsAtMost255CharactersAndRingsForMore) {
    console.screen().locateText(1, 1);
    backend.type(std::string(255, 'x'), false);
    backend.type("yz", false); // both refused with a bell
    // Taking one character back makes room for exactly one more, so w is accepted without a bell
    // and the line ends as 254 times x and w.
    backend.addKey(kBackspace);
    backend.type("w");
    const std::string line = console.inputLine("");
    EXPECT_EQ(line, std::string(254, 'x') + "w");
    // One bell for each of the two refused characters.
    EXPECT_EQ(backend.bellCount, 2);
    // "? " and 255 characters take 257 cells: three full rows and 17 cells of the fourth.
    EXPECT_TRUE(rowsMatch(console.screen(), screenWith({{1, 1, "? " + line}}), 4));
    // 257 cells are 3 x 80 + 17, so column 18 of the fourth row is the first that must be empty.
    EXPECT_TRUE(cellIsBlank(console.screen(), 4, 18));
    EXPECT_EQ(console.screen().cursorRow(), 5);
}

TEST_F(ConsoleTest, EnterOnTheLastScrollingRowScrollsTheLineUp) {
    // Row 29 is the last row that scrolls, so Enter cannot move the cursor down: the text moves up
    // to row 28 and the cursor stays on row 29, now empty.
    console.screen().locateText(29, 1);
    backend.type("Al");
    EXPECT_EQ(console.inputLine("Name"), "Al");
    EXPECT_EQ(console.screen().cursorRow(), 29);
    EXPECT_EQ(console.screen().cursorColumn(), 1);
    EXPECT_TRUE(rowsMatch(console.screen(), screenWith({{28, 1, "Name? Al"}}), 28));
    EXPECT_TRUE(rowsMatch(console.screen(), Screen{}, 29));
}

TEST_F(ConsoleTest, RefusedNumberBringsRedoFromStartAndThePromptAgain) {
    console.screen().locateText(5, 1);
    CellPosition afterSecondPrompt{};
    backend.type("abc");
    // Runs at the second prompt, once the refused line has been answered.
    noteCursor(afterSecondPrompt);
    backend.type("2");
    EXPECT_EQ(console.inputNumber("Level"), 2.0f);

    // The refused line keeps row 5, the message takes row 6, and the prompt returns on row 7.
    // "Level? " is seven characters, which puts the cursor in column 8.
    EXPECT_EQ(afterSecondPrompt.row, 7);
    EXPECT_EQ(afterSecondPrompt.column, 8);
    const Screen expected = screenWith({{5, 1, "Level? abc"}, {6, 1, "Redo from start"}, {7, 1, "Level? 2"}});
    for (int row = 5; row <= 7; ++row)
        EXPECT_TRUE(rowsMatch(console.screen(), expected, row)) << "row " << row;
    EXPECT_EQ(console.screen().cursorRow(), 8);
    EXPECT_EQ(console.screen().cursorColumn(), 1);
}

TEST_F(ConsoleTest, RefusedTextAsksUntilALineIsTaken) {
    console.screen().locateText(5, 1);
    // Refused because a comma outside quotes splits the line into two values. The next line is
    // refused for the text after its closing quote.
    backend.type("Al,Bo");
    backend.type("\"Al\" x");
    // Accepted: inside quotes the comma belongs to the text, and the blanks outside them are
    // dropped from the answer. The echo keeps them, as the last expected row shows.
    backend.type("  \"Al, Bo\"  ");
    EXPECT_EQ(console.inputLine("Name"), "Al, Bo");
    const Screen expected = screenWith({{5, 1, "Name? Al,Bo"},
                                        {6, 1, "Redo from start"},
                                        {7, 1, "Name? \"Al\" x"},
                                        {8, 1, "Redo from start"},
                                        {9, 1, "Name?   \"Al, Bo\"  "}});
    for (int row = 5; row <= 9; ++row)
        EXPECT_TRUE(rowsMatch(console.screen(), expected, row)) << "row " << row;
}

TEST_F(ConsoleTest, EmptyLineGivesZeroAndABlankNameGivesEmptyText) {
    // Both answers are queued first; the lone Enter goes to the number and the blanks to the name.
    // Neither is refused, so no second prompt uses up the other's answer.
    backend.pressEnter();
    backend.type("   ");
    EXPECT_EQ(console.inputNumber("Level"), 0.0f);
    EXPECT_EQ(console.inputLine("Name"), "");
    EXPECT_EQ(backend.bellCount, 0);
}

TEST_F(ConsoleTest, InputEndsTheGameWhenTheKeysRunOut) {
    // No Enter follows, so the input is still open when the script ends. It must be given up by
    // the exception and not returned as 12.
    backend.type("12", false);
    EXPECT_THROW(console.inputNumber("Level"), QuitRequested);
    EXPECT_TRUE(backend.ranOutOfKeys);
}

TEST_F(ConsoleTest, ReadKeyNeverWaitsAndNeverEchoes) {
    // With no key waiting the result is empty and nothing is thrown, unlike waiting for a key.
    EXPECT_EQ(console.readKey(), "");
    backend.addKey("q");
    backend.addKey(kUpArrow);
    console.screen().locateText(3, 3);
    EXPECT_EQ(console.readKey(), "q");
    EXPECT_EQ(console.readKey(), kUpArrow);
    EXPECT_EQ(console.readKey(), "");
    // The cursor was set to (3, 3) before the keys were read, so an echo would show on this row
    // and move the column.
    EXPECT_TRUE(rowsMatch(console.screen(), Screen{}, 3));
    EXPECT_EQ(console.screen().cursorColumn(), 3);
}

TEST_F(ConsoleTest, WaitKeyTakesKeysAlreadyWaitingFirst) {
    // Pushed straight into the console's own queue, past the backend. It has to come out before
    // the scripted key, or keys typed ahead would change their order.
    console.keys().push("a");
    backend.addKey("b");
    EXPECT_EQ(console.waitKey(), "a");
    EXPECT_EQ(console.waitKey(), "b");
    EXPECT_THROW(console.waitKey(), QuitRequested);
}

TEST_F(ConsoleTest, ClockSecondsFromTheTimeOfDay) {
    struct Case {
        TimeOfDay time;
        float seconds;
    };
    // Hours count 3600 and minutes 60 seconds, and hundredths are divided by 100: 8:30:15.50 is
    // 28800 + 1800 + 15 + 0.5 = 30615.5.
    const Case cases[] = {
        {{0, 0, 0, 0}, 0.0f},        {{0, 0, 1, 5}, 1.05f},         {{12, 0, 0, 0}, 43200.0f},
        {{8, 30, 15, 50}, 30615.5f}, {{23, 59, 59, 99}, 86399.99f},
    };
    for (const Case& example : cases) {
        backend.setClock(example.time);
        // Compared exactly as singles. Near the end of the day neighbouring singles are 1/128
        // second apart, so 86399.99 stands for the nearest one, and the console has to arrive at
        // that same value.
        EXPECT_EQ(console.clockSeconds(), example.seconds)
            << example.time.hours << ":" << example.time.minutes << ":" << example.time.seconds << "."
            << example.time.hundredths;
    }
}

TEST_F(ConsoleTest, BeepSoundsTheBackendsBell) {
    console.beep();
    console.beep();
    EXPECT_EQ(backend.bellCount, 2);
}

TEST_F(ConsoleTest, PauseLetsTheBackendShowTheScreenForThatLong) {
    // The screen may have been shown before this point, so only the increase is checked: one for
    // each pause.
    const int presentsBefore = backend.presentCount;
    console.pause(0.25);
    console.pause(0.5);
    // The two lengths add up to 0.75, so each pause reaches the backend with the time that was
    // asked for.
    EXPECT_DOUBLE_EQ(backend.pausedSeconds, 0.75);
    EXPECT_EQ(backend.presentCount, presentsBefore + 2);
}

} // namespace
} // namespace delvaro
