// The generated code-page-437 glyphs: shapes that any faithful 8x16 font has, and the Unicode lookup.
#include "platform/Glyphs.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>

namespace delvaro {
namespace {

// Reads the glyph table one row byte at a time, bit 7 being the leftmost pixel, and checks that
// certain characters have the shapes that frames and text rely on. pixelsIn counts the lit pixels
// of a row, which is how the letter test finds its crossbar and judges its apex. The last test
// goes the other way, from a Unicode code point to an index into the table. The tests only read,
// so they can run in any order.
int pixelsIn(std::uint8_t row) {
    return std::popcount(static_cast<unsigned>(row));
}

TEST(GlyphsTest, BlankAndFullCells) {
    for (const int blank : {0, 32}) {
        for (const auto row : kGlyphs[static_cast<std::size_t>(blank)])
            EXPECT_EQ(row, 0) << "glyph " << blank;
    }
    for (const auto row : kGlyphs[219]) EXPECT_EQ(row, 0xFF) << "full block";
    for (const auto row : kGlyphs[221]) EXPECT_EQ(row, 0xF0) << "left half block";
    for (const auto row : kGlyphs[222]) EXPECT_EQ(row, 0x0F) << "right half block";
}

TEST(GlyphsTest, BoxLinesReachTheCellEdges) {
    // So that frames drawn from them join up from cell to cell.
    const auto& vertical = kGlyphs[179];
    for (const auto row : vertical) {
        EXPECT_EQ(row, vertical[0]);
        EXPECT_NE(row, 0);
    }
    int lineRows = 0;
    for (const auto row : kGlyphs[196]) {
        // A partly lit row such as 0x7F would leave a gap where two cells meet, so a row is either
        // blank or lit across all eight columns.
        EXPECT_TRUE(row == 0 || row == 0xFF);
        lineRows += row == 0xFF ? 1 : 0;
    }
    EXPECT_GE(lineRows, 1);
}

TEST(GlyphsTest, LetterAHasAnApexACrossbarAndTwoLegs) {
    const auto& glyph = kGlyphs[65];
    int first = -1;
    int last = -1;
    int crossbar = -1;
    for (int row = 0; row < 16; ++row) {
        const auto bits = glyph[static_cast<std::size_t>(row)];
        if (bits == 0) continue;
        if (first < 0) first = row;
        last = row;
        // The test for a negative crossbar comes first because it keeps -1 from being used as an
        // index. The strict comparison keeps the topmost of equally wide rows.
        if (crossbar < 0 || pixelsIn(bits) > pixelsIn(glyph[static_cast<std::size_t>(crossbar)]))
            crossbar = row;
        EXPECT_EQ(bits & 1, 0) << "the rightmost column keeps letters apart, row " << row;
    }
    // Stops the test on a blank glyph, since first would still be -1 and the next line would index
    // with it.
    ASSERT_GE(first, 0);
    EXPECT_LE(pixelsIn(glyph[static_cast<std::size_t>(first)]), 2) << "apex";
    EXPECT_GT(crossbar, first);
    EXPECT_LT(crossbar, last);
    // Below the crossbar the two legs stand apart with a gap between them.
    for (int row = crossbar + 1; row <= last; ++row) {
        const auto bits = glyph[static_cast<std::size_t>(row)];
        EXPECT_NE(bits & 0x80, 0) << "left leg, row " << row;
        EXPECT_EQ(bits & 0x10, 0) << "gap, row " << row;
        EXPECT_NE(bits & 0x06, 0) << "right leg, row " << row;
    }
    // Mirror-symmetric about its middle column within the seven columns it uses.
    for (const auto bits : glyph) {
        for (int column = 0; column < 7; ++column) {
            // Column c is bit 7 - c and its mirror is bit 1 + c: column 0 compares bit 7 with bit
            // 1, column 3 compares bit 4 with itself.
            EXPECT_EQ((bits >> (7 - column)) & 1, (bits >> (1 + column)) & 1);
        }
    }
}

TEST(GlyphsTest, UnicodeLookup) {
    struct Case {
        char32_t codePoint;
        std::optional<std::uint8_t> expected;
    };
    const Case cases[] = {
        {U'A', 65},       {U'\u263C', 15},  {U'\u00E9', 130}, {U'\u00A3', 156},          {U'\u2588', 219},
        {U'\u2502', 179}, {U'\u2500', 196}, {U' ', 32},       {U'\u4E00', std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(codePage437FromUnicode(c.codePoint), c.expected)
            << "U+" << std::hex << static_cast<unsigned>(c.codePoint);
    }
}

} // namespace
} // namespace delvaro
