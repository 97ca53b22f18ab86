// The answers typed at prompts: which lines are taken, and the text or number each one gives.
#include "platform/LineInput.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <optional>
#include <string>

namespace delvaro {
namespace {

struct TextCase {
    const char* line;
    std::optional<std::string> answer;
};

TEST(LineInput, TextAnswers) {
    const TextCase cases[] = {
        {"Alice", "Alice"},
        {"   Alice   ", "Alice"}, // a name between blanks comes back without them
        {"\t \tBob", "Bob"},      // leading tabs are skipped like spaces
        {"Mary Ann", "Mary Ann"}, // blanks inside the text stay
        {"O\"Neil", "O\"Neil"},   // a quote inside unquoted text is just a character
        {"", ""},
        {"     ", ""},
        {"\"Smith, John\"", "Smith, John"},   // commas are fine inside quotes
        {"  \"  padded  \"  ", "  padded  "}, // quotes keep the blanks inside them
        {"\"\"", ""},
        {"\"no closing quote, still", "no closing quote, still"},
        {"\"quoted\"\t ", "quoted"},
        {"Alice,Bob", std::nullopt}, // two names joined by a comma
        {"Alice, Bob", std::nullopt},
        {",", std::nullopt},
        {"Alice,", std::nullopt},
        {"\"Alice\" Bob", std::nullopt}, // only blanks may follow the closing quote
        {"\"Alice\",Bob", std::nullopt},
        {"\"Alice\",", std::nullopt},
        {"\"Alice\"\"", std::nullopt},
    };
    for (const TextCase& example : cases) {
        EXPECT_EQ(parseTextAnswer(example.line), example.answer) << "line [" << example.line << "]";
    }
}

TEST(LineInput, TextKeepsCharactersAboveTheAsciiRange) {
    const std::string line = "\x81\xE1 \xFE  ";
    EXPECT_EQ(parseTextAnswer(line), std::optional<std::string>("\x81\xE1 \xFE"));
}

struct NumberCase {
    const char* line;
    std::optional<float> value;
};

TEST(LineInput, NumbersThatAreTaken) {
    const NumberCase cases[] = {
        {"", 0.0f},
        {"   ", 0.0f},
        {" \t ", 0.0f},
        {"3", 3.0f},
        {"  2  ", 2.0f},
        {"\t1\t", 1.0f},
        {"007", 7.0f},
        {"+7", 7.0f},
        {"-1.5", -1.5f},
        {".5", 0.5f},
        {"5.", 5.0f},
        {"-.25", -0.25f},
        {"-1.5E3", -1500.0f},
        {"1D2", 100.0f},
        {"1e2", 100.0f},
        {"1d-2", 0.01f},
        {"1E+2", 100.0f},
        {"2.5E-1", 0.25f},
        {"0.1", 0.1f},
        {"&H1F", 31.0f},
        {"&h1f", 31.0f},
        {"&O17", 15.0f},
        {"&o17", 15.0f},
        {"&17", 15.0f}, // an ampersand and digits alone is octal too
        {"  &H10  ", 16.0f},
        {"&H7FFF", 32767.0f},
        {"&HFFFF", -1.0f}, // four hex digits make a 16-bit integer
        {"&H10000", 65536.0f},
        {"3!", 3.0f},
        {"3#", 3.0f},
        {"3%", 3.0f},
        {"3&", 3.0f},
        {"2.5E1#  ", 25.0f},
        {"&H1F%", 31.0f},
        {"&O17&", 15.0f},
        {"3.4E38", 3.4e38f},
        {"-3.4E38", -3.4e38f},
        {"3.40282356E38", FLT_MAX}, // just below where rounding would pass the largest single
        {"1E-50", 0.0f},            // too small for a single: it becomes 0
        {"0E999", 0.0f},
    };
    for (const NumberCase& example : cases) {
        EXPECT_EQ(parseNumberAnswer(example.line), example.value) << "line [" << example.line << "]";
    }
}

TEST(LineInput, NumbersThatAreRefused) {
    // clang-format off
    const char* const lines[] = {
        "abc", "x", "E5", "0x10", "\"5\"", ",",                      // text, not a number
        "1 2", "1,2", "1.5,", "&H1F 2", "- 1", "1-", "12abc",      // a second number or text after it
        "1e", "1E+", ".", "+", "-", "--1", "+-1", "1.2.3", "1E5.5", // broken decimal notation
        "1!!", "1!2",                                               // one type mark, and only at the end
        "&", "&H", "&HG", "&O8", "&8", "&H100000000",               // broken or too long hex and octal
        "1E39", "-1E39", "1E400", "3.4028236E38",                   // too large for a single
    };
    // clang-format on
    for (const char* line : lines) {
        EXPECT_EQ(parseNumberAnswer(line), std::nullopt) << "line [" << line << "]";
    }
}

TEST(LineInput, NumberIsRoundedOnceToTheNearestSingle) {
    // Just above half-way between 1 and the next single: rounding first to a double would land exactly on
    // the half-way point and then round down to 1.
    const auto value = parseNumberAnswer("1.00000005960464477539062500001");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, std::nextafter(1.0f, 2.0f));
}

TEST(LineInput, ZeroComesBackPositive) {
    for (const char* line : {"-0", "-1E-50", "-0.0", "&H0"}) {
        const auto value = parseNumberAnswer(line);
        ASSERT_TRUE(value.has_value()) << line;
        EXPECT_EQ(*value, 0.0f) << line;
        EXPECT_FALSE(std::signbit(*value)) << line;
    }
}

} // namespace
} // namespace delvaro
