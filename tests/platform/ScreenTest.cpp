// Pixel checks of the display: printing and its cursor rules, scrolling, lines, boxes, circles and sprites.
#include "platform/Screen.h"
#include "platform/Glyphs.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace delvaro {
namespace {

// Draws on a Screen through its public calls, then reads back colour numbers and the cursor and
// compares them with values worked out here from glyphs, geometry or bit arithmetic. ScreenTest
// holds the one screen that its tests and helpers share, opened anew before each test, and
// ScrollTest adds marked rows and a snapshot of them. Cursor, text colour and pixels carry over
// from call to call, so the order of calls inside a test matters. Tests that loop over cases
// therefore clear, reopen or reposition before each one.
constexpr int kLightGrey = 7;
constexpr int kYellow = 14;

// Fixture with the screen under test and the helpers that read it. Text cells are counted from 1
// and pixels from 0, so each helper subtracts 1 before multiplying by the glyph size.
class ScreenTest : public ::testing::Test {
  protected:
    // Opening gives each test a black screen, text colour 15 and the cursor at row 1, column 1.
    // Several tests rely on this and print or compare with colour 15 without setting anything
    // first.
    void SetUp() override { screen.openGraphicsScreen(); }

    // True when the text cell shows exactly the character's glyph in the given colour on colour 0.
    ::testing::AssertionResult cellShows(int row, int column, std::uint8_t character, int ink) const {
        const auto& glyph = kGlyphs[character];
        for (int y = 0; y < kGlyphHeight; ++y) {
            for (int x = 0; x < kGlyphWidth; ++x) {
                // The highest bit of a glyph row is its leftmost pixel, so x = 0 reads bit 7 and x
                // = 7 reads bit 0. Clear bits are expected to be colour 0 rather than skipped,
                // which makes a cell with leftover graphics fail.
                const bool set = ((glyph[static_cast<std::size_t>(y)] >> (7 - x)) & 1) != 0;
                const int expected = set ? ink : 0;
                const int actual = screen.pixel((column - 1) * kGlyphWidth + x, (row - 1) * kGlyphHeight + y);
                if (actual != expected) {
                    return ::testing::AssertionFailure()
                           << "cell (" << row << ", " << column << ") pixel (" << x << ", " << y << ") is "
                           << actual << ", expected " << expected << " for character " << int{character};
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult rowShows(int row, int column, std::string_view text, int ink) const {
        // The text is followed along one row without wrapping, so a caller must cut it at column
        // 80 itself. The cast to an unsigned byte keeps characters above 127 from turning into
        // negative glyph indexes where char is signed.
        for (std::size_t i = 0; i < text.size(); ++i) {
            auto result =
                cellShows(row, column + static_cast<int>(i), static_cast<std::uint8_t>(text[i]), ink);
            // The first wrong cell ends the check, and its pixel report is passed on with the
            // whole text added.
            if (!result) return result << " (text \"" << std::string(text) << "\")";
        }
        return ::testing::AssertionSuccess();
    }

    // True when every pixel of the text cell has the one colour.
    bool cellIsFilled(int row, int column, int colour) const {
        for (int y = 0; y < kGlyphHeight; ++y) {
            for (int x = 0; x < kGlyphWidth; ++x) {
                if (screen.pixel((column - 1) * kGlyphWidth + x, (row - 1) * kGlyphHeight + y) != colour)
                    return false;
            }
        }
        return true;
    }

    // Counts over the whole screen, so comparing with an exact number also catches pixels drawn
    // where they do not belong.
    int countPixels(int colour) const {
        int count = 0;
        for (const auto value : screen.pixels()) count += value == colour ? 1 : 0;
        return count;
    }

    // Collects (x, y) pairs row by row from the top, each pixel once, so the size of the result is
    // the number of pixels in that colour.
    std::vector<std::pair<int, int>> pixelsOfColour(int colour) const {
        std::vector<std::pair<int, int>> found;
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                if (screen.pixel(x, y) == colour) found.emplace_back(x, y);
            }
        }
        return found;
    }

    // A screen full of different colours, so that combinations and moves show.
    void paintPattern() {
        for (int y = 0; y < kScreenHeight; ++y) {
            // The colour changes every three pixels across and by 7 from one row to the next: (0,
            // 0) is 0, (3, 0) is 1 and (0, 1) is 7. A copy that is shifted by one row or mixes up
            // x and y therefore does not match.
            for (int x = 0; x < kScreenWidth; ++x) screen.setPixel(x, y, (x / 3 + y * 7) % 16);
        }
    }

    Screen screen;
};

TEST(PaletteTest, IsTheStandardSixteenColours) {
    // Dark colours have channels 00 or AA, except that brown's green is 55; each bright colour adds 55 to
    // every channel of its dark partner taken without the brown exception.
    for (int colour = 0; colour < 16; ++colour) {
        // The low three bits choose the channels, 4 for red, 2 for green and 1 for blue, and
        // colours from 8 up add the brightness. Colour 12 has base 4, so it is AA + 55 = FF red
        // with 55 in the other two channels.
        const int base = colour & 7;
        const std::uint32_t add = colour >= 8 ? 0x55 : 0x00;
        const std::uint32_t red = ((base & 4) != 0 ? 0xAAU : 0U) + add;
        std::uint32_t green = ((base & 2) != 0 ? 0xAAU : 0U) + add;
        const std::uint32_t blue = ((base & 1) != 0 ? 0xAAU : 0U) + add;
        // This must follow the general rule, which gives colour 6 a green of AA. Its bright
        // partner 14 is left alone and keeps AA + 55 = FF.
        if (colour == 6) green = 0x55;
        EXPECT_EQ(kPalette[static_cast<std::size_t>(colour)], (red << 16) | (green << 8) | blue)
            << "colour " << colour;
    }
}

TEST(PaletteTest, ColourNamesAreThePCsNamesInPaletteOrder) {
    // The order of the entries is part of the check, because the position in the table is compared
    // with the numeric value of the name. Moving a line makes the test fail even if its colour is
    // right.
    const std::pair<Colour, std::uint32_t> named[] = {
        {Colour::Black, 0x000000},     {Colour::Blue, 0x0000AA},         {Colour::Green, 0x00AA00},
        {Colour::Cyan, 0x00AAAA},      {Colour::Red, 0xAA0000},          {Colour::Magenta, 0xAA00AA},
        {Colour::Brown, 0xAA5500},     {Colour::LightGrey, 0xAAAAAA},    {Colour::DarkGrey, 0x555555},
        {Colour::LightBlue, 0x5555FF}, {Colour::LightGreen, 0x55FF55},   {Colour::LightCyan, 0x55FFFF},
        {Colour::LightRed, 0xFF5555},  {Colour::LightMagenta, 0xFF55FF}, {Colour::Yellow, 0xFFFF55},
        {Colour::White, 0xFFFFFF},
    };
    int number = 0;
    for (const auto& [colour, rgb] : named) {
        EXPECT_EQ(static_cast<int>(colour), number) << "colour " << number;
        EXPECT_EQ(kPalette[static_cast<std::size_t>(colour)], rgb) << "colour " << number;
        ++number;
    }
    // The named forms of the drawing calls draw what the numbered ones do.
    Screen byName;
    // Both screens are used just as constructed and get matching calls in the same order, so a
    // difference in the pixels can come only from the named and numbered forms behaving
    // differently.
    Screen byNumber;
    byName.setTextColor(Colour::Brown);
    byNumber.setTextColor(6);
    byName.drawLine(3, 4, 40, 9, Colour::LightCyan, LineKind::FilledBox);
    byNumber.drawLine(3, 4, 40, 9, 11, LineKind::FilledBox);
    byName.drawCircle(100, 100, 7, Colour::Yellow);
    byNumber.drawCircle(100, 100, 7, 14);
    byName.locateText(TextPosition{12, 34});
    byNumber.locateText(12, 34);
    EXPECT_EQ(byName.textColor(), 6);
    EXPECT_EQ(byName.pixels(), byNumber.pixels());
    EXPECT_EQ(byName.cursorRow(), 12);
    EXPECT_EQ(byName.cursorColumn(), 34);
}

TEST_F(ScreenTest, OpenGraphicsScreenStartsBlackWithWhiteText) {
    // Pixels, colour and cursor are all moved away from their starting values first. Otherwise an
    // opening call that reset nothing would still pass, since SetUp has already opened the screen.
    paintPattern();
    screen.setTextColor(3);
    screen.locateText(12, 40);
    screen.openGraphicsScreen();
    EXPECT_EQ(countPixels(0), kScreenWidth * kScreenHeight);
    EXPECT_EQ(screen.textColor(), 15);
    EXPECT_EQ(screen.cursorRow(), 1);
    EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST_F(ScreenTest, ClearScreenBlanksAndHomesButKeepsTheColour) {
    paintPattern();
    // The colour must differ from the 15 that opening sets. With 15 here the last check could not
    // tell a kept colour from a reset one.
    screen.setTextColor(kYellow);
    screen.locateText(20, 33);
    screen.clearScreen();
    EXPECT_EQ(countPixels(0), kScreenWidth * kScreenHeight);
    EXPECT_EQ(screen.cursorRow(), 1);
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_EQ(screen.textColor(), kYellow);
}

TEST_F(ScreenTest, LocateTextClampsToTheGrid) {
    struct Case {
        int row, column, expectedRow, expectedColumn;
    };
    // Row and column are clamped separately: (-5, 200) becomes (1, 80), each value going to its
    // own nearest limit. The pair with INT_MAX and INT_MIN covers the ends of the int range.
    const Case cases[] = {
        {1, 1, 1, 1},     {30, 80, 30, 80}, {15, 40, 15, 40},          {0, 0, 1, 1},
        {31, 81, 30, 80}, {-5, 200, 1, 80}, {INT_MAX, INT_MIN, 30, 1},
    };
    for (const auto& c : cases) {
        screen.locateText(c.row, c.column);
        EXPECT_EQ(screen.cursorRow(), c.expectedRow) << c.row << ", " << c.column;
        EXPECT_EQ(screen.cursorColumn(), c.expectedColumn) << c.row << ", " << c.column;
    }
}

TEST_F(ScreenTest, EveryCharacterIsDrawnAsItsGlyph) {
    // Control characters and the top half of the code page are glyphs too; the game prints character 15.
    const std::uint8_t characters[] = {0, 1, 15, 32, 65, 127, 179, 219, 254, 255};
    int column = 1;
    screen.setTextColor(kYellow);
    std::string text;
    // Appending one character at a time keeps the leading character 0, because std::string stores
    // its length. Building the text from a C string would end it at that zero and leave nothing to
    // print.
    for (const auto character : characters) text += static_cast<char>(character);
    screen.locateText(3, column);
    screen.printItem(text, Separator::Stay);
    for (const auto character : characters) {
        EXPECT_TRUE(cellShows(3, column, character, kYellow));
        ++column;
    }
    // The loop has advanced column once per character, so it now stands just after the last one,
    // where printing with Stay must leave the cursor.
    EXPECT_EQ(screen.cursorColumn(), column);
}

TEST_F(ScreenTest, PrintingOverGraphicsLeavesABlackCell) {
    // The box spans 64 by 64 pixels, which is text rows 1 to 4 and columns 1 to 8. The cell at (2,
    // 3) and the four neighbours checked below all lie inside it.
    screen.drawLine(0, 0, 63, 63, kLightGrey, LineKind::FilledBox);
    screen.locateText(2, 3);
    screen.setTextColor(kYellow);
    screen.printItem("X", Separator::Stay);
    EXPECT_TRUE(cellShows(2, 3, 'X', kYellow));
    // The glyph has blank pixels, so the cell really was blackened, and the cells around it stay grey.
    EXPECT_TRUE(cellIsFilled(2, 2, kLightGrey));
    EXPECT_TRUE(cellIsFilled(2, 4, kLightGrey));
    EXPECT_TRUE(cellIsFilled(1, 3, kLightGrey));
    EXPECT_TRUE(cellIsFilled(3, 3, kLightGrey));
}

TEST_F(ScreenTest, SpacesEraseTheirCell) {
    // Fills the 16 pixel rows of text row 1. The two spaces are then printed from the home
    // position left by SetUp, and the third cell shows that erasing stops with the text.
    screen.drawLine(0, 0, kScreenWidth - 1, 15, kLightGrey, LineKind::FilledBox);
    screen.printItem("  ", Separator::Stay);
    EXPECT_TRUE(cellIsFilled(1, 1, 0));
    EXPECT_TRUE(cellIsFilled(1, 2, 0));
    EXPECT_TRUE(cellIsFilled(1, 3, kLightGrey));
}

TEST_F(ScreenTest, PaintCharacterLeavesTheCursorAlone) {
    screen.locateText(4, 9);
    screen.setTextColor(2);
    screen.paintCharacter(10, 80, 'Q');
    screen.paintCharacter(30, 1, 219);
    EXPECT_TRUE(cellShows(10, 80, 'Q', 2));
    // Character 219 sets all the pixels of its glyph, so a cell filled with the ink colour proves
    // that it was drawn and that the current text colour was used.
    EXPECT_TRUE(cellIsFilled(30, 1, 2));
    EXPECT_EQ(screen.cursorRow(), 4);
    EXPECT_EQ(screen.cursorColumn(), 9);
    // Cells off the grid are ignored.
    const Screen::Pixels before = screen.pixels();
    // The four calls step just past one edge each: above, below, left and right. Comparing whole
    // screens also catches a cell that lands somewhere else instead of being dropped.
    screen.paintCharacter(0, 1, 219);
    screen.paintCharacter(31, 1, 219);
    screen.paintCharacter(1, 0, 219);
    screen.paintCharacter(1, 81, 219);
    EXPECT_TRUE(screen.pixels() == before);
}

TEST_F(ScreenTest, NumbersPrintWithSignPositionAndTrailingBlank) {
    struct Case {
        std::string_view expected;
        bool isSingle;
        std::int16_t integer;
        float single;
    };
    // A non-negative number starts with a blank in place of the sign, and a blank follows each
    // number. The zero before the point is dropped in -.25, and 12345678 is rounded to seven
    // digits, which gives the exponent form. isSingle chooses which of the two value fields is
    // printed; the other is just a filler.
    const Case cases[] = {
        {"-5 ", false, -5, 0.0F},
        {" 12 ", false, 12, 0.0F},
        {" 0 ", false, 0, 0.0F},
        {" 1.5 ", true, 0, 1.5F},
        {"-.25 ", true, 0, -0.25F},
        {" 1234567 ", true, 0, 1234567.0F},
        {" 1.234568E+07 ", true, 0, 12345678.0F},
    };
    int row = 1;
    for (const auto& c : cases) {
        screen.locateText(row, 1);
        if (c.isSingle) {
            screen.printItem(c.single, Separator::Stay);
        } else {
            screen.printItem(c.integer, Separator::Stay);
        }
        EXPECT_TRUE(rowShows(row, 1, c.expected, 15));
        // The leading and trailing blanks count as printed characters, so \" 12 \" leaves the
        // cursor in column 5.
        EXPECT_EQ(screen.cursorColumn(), 1 + static_cast<int>(c.expected.size())) << c.expected;
        ++row;
    }
}

TEST_F(ScreenTest, CharacterInColumnEightyLeavesTheMoveDownPending) {
    screen.locateText(5, 80);
    screen.printItem("Z", Separator::Stay);
    EXPECT_TRUE(cellShows(5, 80, 'Z', 15));
    EXPECT_EQ(screen.cursorRow(), 5);
    // Column 81 means that the row is full but the cursor has not moved down yet. Only the next
    // printed character carries the move out, so text ending in column 80 of a low row does not
    // scroll the screen by itself.
    EXPECT_EQ(screen.cursorColumn(), 81);
    screen.printItem("Q", Separator::Stay);
    EXPECT_TRUE(cellShows(6, 1, 'Q', 15));
    EXPECT_EQ(screen.cursorRow(), 6);
    EXPECT_EQ(screen.cursorColumn(), 2);
}

TEST_F(ScreenTest, EndLineAfterColumnEightyMovesDownOneRow) {
    struct Case {
        std::string_view name;
        bool endLineWithTheItem;
    };
    // Both ways of ending the line must use up the pending move instead of adding a second one. If
    // the wrap and the line end each counted, the cursor would finish on row 7.
    for (const Case c : {Case{"with the item", true}, Case{"as an empty item after it", false}}) {
        screen.locateText(5, 80);
        screen.printItem("Z", c.endLineWithTheItem ? Separator::EndLine : Separator::Stay);
        if (!c.endLineWithTheItem) screen.printItem("", Separator::EndLine);
        EXPECT_EQ(screen.cursorRow(), 6) << c.name;
        EXPECT_EQ(screen.cursorColumn(), 1) << c.name;
    }
}

TEST_F(ScreenTest, LongTextWrapsCharacterByCharacter) {
    std::string text;
    // With 83 letters, 80 fill row 7 and three go to row 8, leaving the cursor in column 4. The
    // alphabet does not divide 80 evenly, so row 8 begins with C, and a wrap that started the text
    // again from A would fail.
    for (int i = 0; i < 83; ++i) text += static_cast<char>('A' + i % 26);
    screen.locateText(7, 1);
    screen.printItem(text, Separator::Stay);
    EXPECT_TRUE(rowShows(7, 1, std::string_view(text).substr(0, 80), 15));
    EXPECT_TRUE(rowShows(8, 1, std::string_view(text).substr(80), 15));
    EXPECT_EQ(screen.cursorRow(), 8);
    EXPECT_EQ(screen.cursorColumn(), 4);
}

TEST_F(ScreenTest, ItemThatDoesNotFitStartsOnTheNextRow) {
    struct Case {
        std::string_view name;
        int startColumn;
        int kind; // 0 string, 1 integer, 2 single
        std::string_view text;
        std::int16_t integer;
        float single;
        int expectedRow;
        int expectedColumn; // where the item's first character lands
    };
    // The parentheses matter: with braces the two values would be taken as a list of two
    // characters. The string must also outlive the table, whose entries hold views of it.
    const std::string eightyOne(81, 'w');
    // An item fits when its start column plus its length is at most 81. \"abcde\" at 76 ends in
    // column 80 and stays; at 77 it would end in 81 and moves down whole. Blanks around numbers
    // count too. An item longer than a row can never fit, so it starts in column 1, on the same
    // row if the cursor is already there.
    const Case cases[] = {
        {"string filling the row", 76, 0, "abcde", 0, 0.0F, 10, 76},
        {"string one too long", 77, 0, "abcde", 0, 0.0F, 11, 1},
        {"integer with its blanks just fitting", 77, 1, " 12 ", 12, 0.0F, 10, 77},
        {"integer whose trailing blank does not fit", 78, 1, " 12 ", 12, 0.0F, 11, 1},
        {"negative integer whose sign does not fit", 79, 1, "-5 ", -5, 0.0F, 11, 1},
        {"single just fitting", 76, 2, " 1.5 ", 0, 1.5F, 10, 76},
        {"single whose trailing blank does not fit", 77, 2, " 1.5 ", 0, 1.5F, 11, 1},
        {"too long for any row, from column 1", 1, 0, eightyOne, 0, 0.0F, 10, 1},
        {"too long for any row, from column 2", 2, 0, eightyOne, 0, 0.0F, 11, 1},
        {"empty item with the move pending", 81, 0, "", 0, 0.0F, 10, 81},
    };
    for (const auto& c : cases) {
        screen.clearScreen();
        screen.locateText(10, std::min(c.startColumn, kTextColumns));
        // locateText limits the column to 80, so column 81 can be reached only by printing. A
        // start column of 81 therefore means column 80 plus one character, which leaves the move
        // down pending.
        if (c.startColumn > kTextColumns) screen.printItem("p", Separator::Stay);
        switch (c.kind) {
        case 0:
            screen.printItem(c.text, Separator::Stay);
            break;
        case 1:
            screen.printItem(c.integer, Separator::Stay);
            break;
        default:
            screen.printItem(c.single, Separator::Stay);
            break;
        }
        const int length = static_cast<int>(c.text.size());
        // An empty item has no cells to inspect, so the cursor is checked instead. It must stay in
        // column 81, since printing nothing does not carry out the pending move.
        if (length == 0) {
            EXPECT_EQ(screen.cursorRow(), c.expectedRow) << c.name;
            EXPECT_EQ(screen.cursorColumn(), c.expectedColumn) << c.name;
            continue;
        }
        // Limits the comparison to what fits on the item's first row, because rowShows does not
        // wrap. For the text of 81 characters starting in column 1 this is 80.
        const int onFirstRow = std::min(length, kTextColumns + 1 - c.expectedColumn);
        EXPECT_TRUE(rowShows(c.expectedRow, c.expectedColumn,
                             c.text.substr(0, static_cast<std::size_t>(onFirstRow)), 15))
            << c.name;
        if (c.expectedRow == 11) {
            // The row the item left holds nothing of it.
            for (int column = c.startColumn; column <= kTextColumns; ++column) {
                EXPECT_TRUE(cellIsFilled(10, column, 0)) << c.name << " column " << column;
            }
        }
    }
}

TEST_F(ScreenTest, NextZoneMovesToTheNextZoneOrTheNextRow) {
    struct Case {
        std::string_view name;
        int startColumn;
        std::string_view text;
        int expectedRow;
        int expectedColumn;
    };
    // Zones are 14 columns wide and start at 1, 15, 29, 43 and 57. A cursor already on a zone
    // start goes on to the next: 14 characters from column 1 end at 15, so the result is 29. From
    // column 57 onwards there is no further zone on the row, and the cursor goes to the start of
    // the next.
    const Case cases[] = {
        {"three characters from column 1", 1, "abc", 5, 15},
        {"nothing from a zone start", 1, "", 5, 15},
        {"from the second zone start", 15, "", 5, 29},
        {"text ending on a zone start", 1, "abcdefghijklmn", 5, 29},
        {"from the middle of a zone", 20, "", 5, 29},
        {"to the fifth zone", 43, "", 5, 57},
        {"from the fifth zone start, too near the end", 57, "", 6, 1},
        {"from the last zone", 71, "ab", 6, 1},
        {"just before the fifth zone", 50, "x", 5, 57},
        {"from column 80", 80, "", 6, 1},
        {"with the move pending", 80, "q", 6, 1},
    };
    for (const auto& c : cases) {
        screen.openGraphicsScreen();
        // The grey background tells a printed space from an untouched cell. On a black screen both
        // would look the same.
        screen.drawLine(0, 0, kScreenWidth - 1, kScreenHeight - 1, kLightGrey, LineKind::FilledBox);
        screen.locateText(5, c.startColumn);
        screen.printItem(c.text, Separator::NextZone);
        EXPECT_EQ(screen.cursorRow(), c.expectedRow) << c.name;
        EXPECT_EQ(screen.cursorColumn(), c.expectedColumn) << c.name;
        // The first column after the text. For \"abc\" from column 1 it is 4, so columns 4 to 14
        // must be black and 15 to 80 still grey. With the move pending it is 81 and the loop has
        // nothing to check.
        const int afterText = c.startColumn + static_cast<int>(c.text.size());
        for (int column = afterText; column <= kTextColumns; ++column) {
            // The spaces up to the zone erase their cells; a move to the next row prints nothing.
            const bool erased = c.expectedRow == 5 && column < c.expectedColumn;
            EXPECT_TRUE(cellIsFilled(5, column, erased ? 0 : kLightGrey)) << c.name << " column " << column;
        }
        EXPECT_TRUE(cellIsFilled(6, 1, kLightGrey)) << c.name;
    }
}

TEST_F(ScreenTest, EndLineMovesToTheStartOfTheNextRow) {
    screen.locateText(3, 10);
    screen.printItem("abc", Separator::EndLine);
    EXPECT_EQ(screen.cursorRow(), 4);
    EXPECT_EQ(screen.cursorColumn(), 1);
    screen.printItem(std::int16_t{7}, Separator::Stay);
    EXPECT_TRUE(rowShows(4, 1, " 7 ", 15));
}

// Adds marked rows and a picture of each one, so that a test can say which original row now stands
// where. The row helpers take rows from 1, while before is indexed from 0.
class ScrollTest : public ScreenTest {
  protected:
    // Each text row gets its own colour in a box and its own letter, so moves of rows show.
    void SetUp() override {
        // The base version has to run first, because opening the screen would wipe the marks made
        // below.
        ScreenTest::SetUp();
        for (int row = 1; row <= kTextRows; ++row) {
            // The colours run from 1 to 15, never 0, so a marked row cannot pass for a blank one.
            // They repeat after 15 rows: row 1 and row 16 are both colour 2, and the letter tells
            // them apart.
            screen.drawLine(100, (row - 1) * kGlyphHeight, 300, row * kGlyphHeight - 1, row % 15 + 1,
                            LineKind::FilledBox);
            // Painting instead of printing leaves the cursor alone, so marking the rows cannot
            // itself scroll the screen.
            screen.paintCharacter(row, 1, static_cast<std::uint8_t>('A' + row - 1));
        }
        for (int row = 1; row <= kTextRows; ++row) before.push_back(textRow(row));
    }

    Sprite textRow(int row) const {
        return screen.captureSprite(0, (row - 1) * kGlyphHeight, kScreenWidth - 1, row * kGlyphHeight - 1);
    }

    // Rows 2-29 of before are now rows 1-28, row 29 is black and row 30 is as it was.
    void expectScrolledOnce(std::string_view name, int expectedColumn = 1) const {
        for (int row = 1; row <= 28; ++row) {
            // The index is not a slip: before[row] is the picture of row + 1, which is the row
            // that should have moved up into this place.
            EXPECT_EQ(textRow(row), before[static_cast<std::size_t>(row)]) << name << " row " << row;
        }
        const Sprite blank = textRow(29);
        // Finding as many zeros as the row has pixels proves that it is black from edge to edge,
        // not just where the marks were.
        EXPECT_EQ(std::count(blank.pixels.begin(), blank.pixels.end(), 0),
                  static_cast<std::ptrdiff_t>(blank.pixels.size()))
            << name;
        EXPECT_EQ(textRow(30), before[29]) << name;
        EXPECT_EQ(screen.cursorRow(), 29) << name;
        EXPECT_EQ(screen.cursorColumn(), expectedColumn) << name;
    }

    std::vector<Sprite> before;
};

TEST_F(ScrollTest, MovingDownFromRow28DoesNotScroll) {
    screen.locateText(28, 5);
    screen.printItem("", Separator::EndLine);
    EXPECT_EQ(screen.cursorRow(), 29);
    for (int row = 1; row <= kTextRows; ++row)
        EXPECT_EQ(textRow(row), before[static_cast<std::size_t>(row - 1)]);
}

TEST_F(ScrollTest, MovingDownFromRow29ScrollsRowsOneTo29) {
    screen.locateText(29, 5);
    screen.printItem("", Separator::EndLine);
    // The cursor is on row 29 before and after the move. The text has moved up under it instead.
    expectScrolledOnce("EndLine from row 29");
}

TEST_F(ScrollTest, MovingDownFromRow30ScrollsButRow30Stays) {
    screen.locateText(30, 5);
    screen.printItem("", Separator::EndLine);
    // The cursor leaves row 30 for row 29, while the contents of row 30 take no part in the
    // scroll.
    expectScrolledOnce("EndLine from row 30");
}

TEST_F(ScrollTest, WrappingOnRow30ScrollsAndContinuesOnRow29) {
    screen.locateText(30, 80);
    screen.printItem("Z", Separator::Stay);
    // Printing Z has changed row 30, so its picture is taken again. The shared check expects row
    // 30 as it was just before the scroll, and with the old picture it would fail on the Z.
    before[29] = textRow(30);
    screen.printItem("k", Separator::Stay);
    EXPECT_TRUE(cellShows(29, 1, 'k', 15));
    // Painting keeps the cursor in column 2, where the k left it, and that is the column passed to
    // the check below.
    screen.paintCharacter(29, 1, ' '); // so that row 29 can be checked as black
    expectScrolledOnce("character after column 80 of row 30", 2);
}

TEST_F(ScrollTest, EachMoveScrollsExactlyOneRow) {
    screen.locateText(29, 1);
    screen.printItem("", Separator::EndLine);
    screen.printItem("", Separator::EndLine);
    for (int row = 1; row <= 27; ++row) {
        // After two scrolls each row shows what was two rows lower: row 1 has the old row 3,
        // stored at index 2. The loop stops at 27 because that row takes the old row 29, the last
        // one that scrolls.
        EXPECT_EQ(textRow(row), before[static_cast<std::size_t>(row + 1)]) << "row " << row;
    }
    EXPECT_EQ(textRow(30), before[29]);
    EXPECT_EQ(screen.cursorRow(), 29);
}

TEST_F(ScreenTest, LineIncludesBothEndsAndFollowsTheIdealLine) {
    struct Case {
        int x1, y1, x2, y2;
    };
    // Covers a single point, level and upright lines, exact diagonals, and shallow and steep
    // slopes, several of them in both directions. Swapped ends are tested apart because stepping
    // backwards may round differently.
    const Case cases[] = {
        {10, 10, 10, 10}, {5, 7, 60, 7},    {60, 7, 5, 7},        {8, 3, 8, 90},  {8, 90, 8, 3},
        {0, 0, 50, 50},   {50, 0, 0, 50},   {3, 4, 40, 17},       {40, 17, 3, 4}, {3, 4, 17, 40},
        {100, 5, 1, 90},  {0, 479, 639, 0}, {200, 200, 201, 300}, {7, 9, 13, 10},
    };
    for (const auto& c : cases) {
        screen.openGraphicsScreen();
        screen.drawLine(c.x1, c.y1, c.x2, c.y2, kYellow, LineKind::Line);
        const auto drawn = pixelsOfColour(kYellow);
        const int dx = c.x2 - c.x1;
        const int dy = c.y2 - c.y1;
        // The longer of the two distances sets the number of steps. From (3, 4) to (40, 17) it is
        // 37, so 38 pixels are expected, counting both ends.
        const int steps = std::max(std::abs(dx), std::abs(dy));
        const std::string name = std::to_string(c.x1) + "," + std::to_string(c.y1) + " - " +
                                 std::to_string(c.x2) + "," + std::to_string(c.y2);
        EXPECT_EQ(screen.pixel(c.x1, c.y1), kYellow) << name;
        EXPECT_EQ(screen.pixel(c.x2, c.y2), kYellow) << name;
        // One pixel for each step along the longer axis, none further than half a pixel from the ideal line.
        ASSERT_EQ(static_cast<int>(drawn.size()), steps + 1) << name;
        // Holds the distinct positions along the longer axis. Together with the pixel count it
        // proves one pixel per step: a gap made up for by a doubled pixel would leave this set too
        // small.
        std::set<int> along;
        for (const auto& [x, y] : drawn) {
            if (std::abs(dx) >= std::abs(dy)) {
                along.insert(x);
                // dx can be 0 here only for the single point, where dy is 0 too, and dividing by 1
                // avoids 0 / 0. In the other branch dy is longer than dx and so cannot be 0.
                const double ideal = c.y1 + static_cast<double>(dy) * (x - c.x1) / (dx == 0 ? 1 : dx);
                // The limit includes 0.5, so where the ideal line passes midway between two pixels
                // either is accepted. At y = 250 the line from (200, 200) to (201, 300) has x =
                // 200.5, and both 200 and 201 pass.
                EXPECT_LE(std::abs(y - ideal), 0.5) << name << " at " << x << "," << y;
            } else {
                along.insert(y);
                const double ideal = c.x1 + static_cast<double>(dx) * (y - c.y1) / dy;
                EXPECT_LE(std::abs(x - ideal), 0.5) << name << " at " << x << "," << y;
            }
        }
        EXPECT_EQ(static_cast<int>(along.size()), steps + 1) << name;
    }
}

TEST_F(ScreenTest, LineWithoutColourUsesTheTextColour) {
    screen.setTextColor(9);
    screen.drawLine(2, 2, 12, 2, LineKind::Line);
    screen.drawLine(20, 20, 22, 23, LineKind::FilledBox);
    // The line covers x from 2 to 12, which is 11 pixels, and the box is 3 wide and 4 high, which
    // is 12. The two do not overlap, so the counts add up.
    EXPECT_EQ(countPixels(9), 11 + 12);
    EXPECT_EQ(screen.pixel(12, 2), 9);
    EXPECT_EQ(screen.pixel(22, 23), 9);
}

TEST_F(ScreenTest, FilledBoxIsTheSameFromAnyCornerOrder) {
    const int corners[][4] = {{10, 20, 30, 25}, {30, 25, 10, 20}, {10, 25, 30, 20}, {30, 20, 10, 25}};
    // The expected picture is set pixel by pixel, so it does not depend on the box drawing that is
    // being tested.
    Screen reference;
    reference.openGraphicsScreen();
    for (int y = 20; y <= 25; ++y) {
        for (int x = 10; x <= 30; ++x) reference.setPixel(x, y, 5);
    }
    for (const auto& c : corners) {
        screen.openGraphicsScreen();
        screen.drawLine(c[0], c[1], c[2], c[3], 5, LineKind::FilledBox);
        EXPECT_TRUE(screen.pixels() == reference.pixels())
            << c[0] << "," << c[1] << " - " << c[2] << "," << c[3];
        EXPECT_EQ(countPixels(5), 21 * 6);
    }
}

TEST_F(ScreenTest, CircleIsSymmetricRoundAndClosed) {
    const int centreX = 200;
    const int centreY = 150;
    // The largest circle reaches from 100 to 300 across and from 50 to 250 down, so clipping
    // cannot disturb the symmetry checks.
    for (const int radius : {0, 1, 2, 5, 8, 21, 100}) {
        screen.openGraphicsScreen();
        screen.drawCircle(centreX, centreY, radius, 12);
        const auto drawn = pixelsOfColour(12);
        ASSERT_FALSE(drawn.empty()) << "radius " << radius;
        // A circle of radius 0 is just its centre. It has no neighbours and its centre is
        // coloured, so the outline checks below would wrongly fail on it.
        if (radius == 0) {
            ASSERT_EQ(drawn.size(), 1U);
            EXPECT_EQ(drawn.front(), std::make_pair(centreX, centreY));
            continue;
        }
        const std::set<std::pair<int, int>> points(drawn.begin(), drawn.end());
        int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
        for (const auto& [x, y] : drawn) {
            const int u = x - centreX;
            const int v = y - centreY;
            // Mirrored left-right, top-bottom and across the diagonal.
            EXPECT_TRUE(points.count({centreX - u, y}) == 1) << "radius " << radius;
            EXPECT_TRUE(points.count({x, centreY - v}) == 1) << "radius " << radius;
            // Swapping u and v mirrors across the diagonal. With the two mirrorings above, this
            // ties all eight parts of the circle together.
            EXPECT_TRUE(points.count({centreX + v, centreY + u}) == 1) << "radius " << radius;
            // Every pixel lies on the circle to within a pixel.
            EXPECT_LT(std::abs(std::hypot(u, v) - radius), 1.0)
                << "radius " << radius << " at " << u << "," << v;
            // The outline is closed: every pixel touches at least two others.
            int neighbours = 0;
            for (int du = -1; du <= 1; ++du) {
                for (int dv = -1; dv <= 1; ++dv) {
                    if ((du != 0 || dv != 0) && points.count({x + du, y + dv}) == 1) ++neighbours;
                }
            }
            EXPECT_GE(neighbours, 2) << "radius " << radius << " at " << u << "," << v;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
        // Both extremes are included, so radius 5 around 200 runs from 195 to 205, which is 11
        // pixels or 2 * 5 + 1.
        EXPECT_EQ(right - left + 1, 2 * radius + 1) << "radius " << radius;
        EXPECT_EQ(bottom - top + 1, 2 * radius + 1) << "radius " << radius;
        // A black centre shows that just the outline is drawn, not a disc.
        EXPECT_EQ(screen.pixel(centreX, centreY), 0) << "radius " << radius;
    }
}

TEST_F(ScreenTest, CaptureSpriteTakesTheRectangleWithBothCorners) {
    paintPattern();
    struct Case {
        int x1, y1, x2, y2;
    };
    const Case cases[] = {{10, 20, 10, 20}, {10, 20, 25, 27}, {25, 27, 10, 20},
                          {25, 20, 10, 27}, {0, 0, 639, 479}, {639, 479, 630, 470}};
    for (const auto& c : cases) {
        const Sprite sprite = screen.captureSprite(c.x1, c.y1, c.x2, c.y2);
        const int width = std::abs(c.x2 - c.x1) + 1;
        const int height = std::abs(c.y2 - c.y1) + 1;
        // These are assertions that stop the test, because the loops below index the sprite by
        // this width and height and could read past its end if the size were wrong.
        ASSERT_EQ(sprite.width, width);
        ASSERT_EQ(sprite.height, height);
        ASSERT_EQ(sprite.pixels.size(), static_cast<std::size_t>(width * height));
        // Whichever corners are given, the sprite starts at the top left of the rectangle. (25,
        // 20) with (10, 27) gives the same pixels as (10, 20) with (25, 27).
        const int left = std::min(c.x1, c.x2);
        const int top = std::min(c.y1, c.y2);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                ASSERT_EQ(sprite.pixels[static_cast<std::size_t>(y * width + x)],
                          screen.pixel(left + x, top + y))
                    << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2 << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(ScreenTest, PutSpriteCombinesBitByBit) {
    struct Case {
        PutAction action;
        int screenColour, spriteColour, expected;
    };
    // The colour numbers are combined as bits, not as shades: And of 12 (1100) and 10 (1010) is 8
    // (1000), and Xor of 5 (0101) and 10 (1010) is 15. A sprite pixel of 0 is not transparent for
    // Copy and And, which turn the screen black there.
    const Case cases[] = {
        {PutAction::Copy, 7, 4, 4},  {PutAction::Copy, 9, 0, 0},  {PutAction::And, 7, 4, 4},
        {PutAction::And, 7, 0, 0},   {PutAction::And, 12, 10, 8}, {PutAction::Or, 3, 4, 7},
        {PutAction::Or, 8, 1, 9},    {PutAction::Or, 0, 0, 0},    {PutAction::Xor, 7, 4, 3},
        {PutAction::Xor, 15, 15, 0}, {PutAction::Xor, 5, 10, 15}, {PutAction::Xor, 0, 6, 6},
    };
    for (const auto& c : cases) {
        screen.openGraphicsScreen();
        screen.drawLine(0, 0, 40, 40, c.screenColour, LineKind::FilledBox);
        const Sprite sprite{3, 2, std::vector<std::uint8_t>(6, static_cast<std::uint8_t>(c.spriteColour))};
        screen.putSprite(10, 20, sprite, c.action);
        // Looks one pixel beyond the 3 by 2 sprite on each side, so a sprite drawn too large or
        // one pixel off is noticed.
        for (int y = 19; y <= 22; ++y) {
            for (int x = 9; x <= 13; ++x) {
                const bool inside = x >= 10 && x <= 12 && y >= 20 && y <= 21;
                EXPECT_EQ(screen.pixel(x, y), inside ? c.expected : c.screenColour)
                    << "action " << static_cast<int>(c.action) << " " << c.screenColour << " with "
                    << c.spriteColour << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(ScreenTest, PutSpritePlacesEachPixelFromTheTopLeft) {
    // The pixels are stored row by row, so 1, 2, 3 form the top row and 4, 5, 6 the bottom one.
    // Six different values expose swapped rows or columns, and as none is 0 exactly six pixels
    // stop being black.
    const Sprite sprite{3, 2, {1, 2, 3, 4, 5, 6}};
    screen.putSprite(100, 50, sprite, PutAction::Copy);
    EXPECT_EQ(screen.captureSprite(100, 50, 102, 51), sprite);
    EXPECT_EQ(countPixels(0), kScreenWidth * kScreenHeight - 6);
}

TEST_F(ScreenTest, XorTwiceRestoresTheScreen) {
    paintPattern();
    const Screen::Pixels original = screen.pixels();
    const Sprite sprite = screen.captureSprite(300, 200, 340, 233);
    screen.putSprite(17, 401, sprite, PutAction::Xor);
    // Guards the next check: if the first call had changed nothing, the screen would match at the
    // end without Xor having undone anything.
    EXPECT_FALSE(screen.pixels() == original);
    screen.putSprite(17, 401, sprite, PutAction::Xor);
    EXPECT_TRUE(screen.pixels() == original);
}

TEST_F(ScreenTest, OrThenXorLeavesScreenAndNotSprite) {
    screen.drawLine(0, 0, 15, 15, kLightGrey, LineKind::FilledBox);
    const Sprite sprite{1, 1, {4}};
    screen.putSprite(5, 5, sprite, PutAction::Or);
    screen.putSprite(5, 5, sprite, PutAction::Xor);
    // Or leaves 7 as it is, since 7 already contains the 4, and Xor then takes the 4 out, giving
    // 3. The pair clears the sprite's bits whatever was there before, so unlike Xor twice it does
    // not restore the screen.
    EXPECT_EQ(screen.pixel(5, 5), 3);
    EXPECT_EQ(screen.pixel(6, 5), kLightGrey);
}

TEST_F(ScreenTest, ColoursAreKeptToFourBits) {
    // Values above 15 lose their upper bits and are not limited to 15: 0x13 becomes 3. The checks
    // below expect the same for setPixel and for the text colour.
    const Sprite sprite{2, 1, {0xFF, 0x13}};
    screen.putSprite(0, 0, sprite, PutAction::Copy);
    EXPECT_EQ(screen.pixel(0, 0), 15);
    EXPECT_EQ(screen.pixel(1, 0), 3);
    screen.setPixel(5, 5, 0x1A);
    EXPECT_EQ(screen.pixel(5, 5), 0xA);
    screen.setTextColor(0x12);
    EXPECT_EQ(screen.textColor(), 2);
}

TEST_F(ScreenTest, DrawingBeyondTheEdgesIsClipped) {
    // Each call reaches off the screen; what lands on it is drawn and nothing else changes.
    screen.drawLine(-1000, -1000, 1000, 1000, 1, LineKind::Line);
    // The visible part runs from (0, 0) to (479, 479), one pixel for each screen row, because the
    // height is the smaller side.
    EXPECT_EQ(countPixels(1), kScreenHeight);
    EXPECT_EQ(screen.pixel(479, 479), 1);

    // The distance between these ends is larger than an int can hold, so working it out in int
    // would overflow. The visible part must still be the whole of pixel row 5.
    screen.drawLine(INT_MIN, 5, INT_MAX, 5, 2, LineKind::Line);
    EXPECT_EQ(countPixels(2), kScreenWidth);
    EXPECT_EQ(countPixels(1), kScreenHeight - 1); // (5, 5) of the diagonal is overdrawn
    screen.drawLine(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 3, LineKind::Line);
    EXPECT_EQ(screen.pixel(100, 100), 3);
    // The pixel beside the diagonal stays black, which shows that the slope is still exact after
    // clipping from such distant ends.
    EXPECT_EQ(screen.pixel(101, 100), 0);
    screen.drawLine(INT_MAX, INT_MIN, INT_MIN, INT_MAX, 3, LineKind::Line); // passes beside the screen
    // On the line just drawn x + y is always -1, since INT_MAX + INT_MIN is -1, so it misses the
    // screen. The 480 pixels are those of the diagonal before it.
    EXPECT_EQ(countPixels(3), kScreenHeight);

    screen.openGraphicsScreen();
    screen.drawLine(-50, 470, 5000, 9000, 4, LineKind::FilledBox);
    // Pixel rows 470 to 479 remain of the box, ten rows across the full width.
    EXPECT_EQ(countPixels(4), kScreenWidth * 10);
    screen.drawLine(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 4, LineKind::FilledBox);
    EXPECT_EQ(countPixels(4), kScreenWidth * kScreenHeight);

    screen.openGraphicsScreen();
    screen.drawCircle(0, 0, 10, 5);
    EXPECT_EQ(screen.pixel(10, 0), 5);
    EXPECT_EQ(screen.pixel(0, 10), 5);
    screen.drawCircle(-5000, -5000, 3, 6);
    screen.drawCircle(320, 240, INT_MAX, 6);
    screen.drawCircle(INT_MAX, INT_MIN, 40000, 6);
    screen.drawCircle(320, 240, -3, 6);
    // None of the four circles may leave a pixel: one lies wholly outside, two have outlines far
    // from the screen, and one has a negative radius, which draws nothing.
    EXPECT_EQ(countPixels(6), 0);

    screen.openGraphicsScreen();
    // -1, 640 and 480 are the first positions past the left, right and bottom edges, where a limit
    // that is wrong by one would show.
    screen.setPixel(-1, 0, 7);
    screen.setPixel(640, 0, 7);
    screen.setPixel(0, 480, 7);
    screen.setPixel(INT_MIN, INT_MAX, 7);
    EXPECT_EQ(countPixels(7), 0);

    const Sprite sprite{4, 4, std::vector<std::uint8_t>(16, 8)};
    screen.putSprite(638, 478, sprite, PutAction::Copy);
    screen.putSprite(-2, -3, sprite, PutAction::Or);
    screen.putSprite(INT_MAX, INT_MIN, sprite, PutAction::Xor);
    screen.putSprite(INT_MIN, INT_MAX, sprite, PutAction::And);
    // At (638, 478) a 2 by 2 corner of the sprite is visible, which is 4 pixels. At (-2, -3) its
    // last two columns and its last row are, which is 2. The two far placements add nothing.
    EXPECT_EQ(countPixels(8), 4 + 2);
    EXPECT_EQ(screen.pixel(639, 479), 8);
    EXPECT_EQ(screen.pixel(1, 0), 8);

    // A sprite whose pixels do not match its size is ignored rather than read past its end.
    screen.putSprite(0, 0, Sprite{10, 10, {1, 2, 3}}, PutAction::Copy);
    // The sprite claims 100 pixels but holds three. The 8 from the earlier Or must still be here,
    // since drawing even its first pixel would have put a 1 in its place.
    EXPECT_EQ(screen.pixel(0, 0), 8);

    // Capture keeps only the part on the screen.
    const Sprite corner = screen.captureSprite(630, 470, 700, 500);
    // Columns 630 to 639 and rows 470 to 479 are left, so the sprite is smaller than the rectangle
    // asked for. A caller has to use the returned width and height.
    EXPECT_EQ(corner.width, 10);
    EXPECT_EQ(corner.height, 10);
    // A rectangle wholly off the screen gives a sprite without pixels, and one that spans the
    // whole int range is cut down to the screen.
    EXPECT_EQ(screen.captureSprite(-20, -20, -10, -10).pixels.size(), 0U);
    EXPECT_EQ(screen.captureSprite(INT_MIN, INT_MIN, INT_MAX, INT_MAX).width, kScreenWidth);
}

} // namespace
} // namespace delvaro
