// The decimal reader: how much text a number takes, and that its value is the nearest single, halves to
// even, at the edges of a single's range and with any number of digits.
#include "platform/DecimalNumber.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

namespace delvaro {
namespace {

// The smallest single, 2^-149, and points half-way between singles, written out exactly.
const std::string kTwoToMinus150 =
    "7.00649232162408535461864791644958065640130970938257885878534141944895541342"
    "930300743319094181060791015625E-46";
const std::string kThreeTimesTwoToMinus150 =
    "2.1019476964872256063855943749348741969203929128147736576356024258"
    "34686624028790902229957282543182373046875E-45";
const std::string kTwoToMinus149 =
    "1.40129846432481707092372958328991613128026194187651577175706828388979108268"
    "586060148663818836212158203125E-45";
// 2^128 - 2^103, half-way between the largest single and the first power of two beyond it.
const std::string kAboveLargestHalfWay = "340282356779733661637539395458142568448";
const std::string kLargestSingle = "340282346638528859811704183484516925440";

struct Case {
    std::string text;
    std::size_t length;
    float value;
    DecimalRange range = DecimalRange::Within;
};

TEST(DecimalNumber, TakesTheLongestNumberAtTheStart) {
    const Case cases[] = {
        {"0", 1, 0.0f},        {"3", 1, 3.0f},      {"007", 3, 7.0f},
        {"+7", 2, 7.0f},       {"-1.5", 4, -1.5f},  {".5", 2, 0.5f},
        {"5.", 2, 5.0f},       {"-.25", 4, -0.25f}, {"-1.5E3", 6, -1500.0f},
        {"1e2", 3, 100.0f},    {"1D2", 3, 100.0f},  {"1d-2", 4, 0.01f},
        {"1E+2", 4, 100.0f},   {".001", 4, 0.001f}, {"1.234568E+07", 12, 12345680.0f},
        {"2105x", 4, 2105.0f}, {"1.5.3", 3, 1.5f},  {"1E5.5", 3, 100000.0f},
        {"12 34", 2, 12.0f},   {"1e", 1, 1.0f}, // an exponent letter without digits is not part of the number
        {"1E+", 1, 1.0f},      {"1D-x", 1, 1.0f},   {"3!", 1, 3.0f},
        {"0E999", 5, 0.0f},    {"", 0, 0.0f}, // no number at all
        {".", 0, 0.0f},        {"+", 0, 0.0f},      {"-", 0, 0.0f},
        {"--1", 0, 0.0f},      {"+-1", 0, 0.0f},    {"- 1", 0, 0.0f},
        {" 1", 0, 0.0f}, // no blanks skipped
        {"E5", 0, 0.0f},       {"inf", 0, 0.0f},    {"nan", 0, 0.0f},
        {"&H10", 0, 0.0f},     {"1,5", 1, 1.0f}, // a comma is never a decimal point
    };
    for (const Case& c : cases) {
        const DecimalNumber number = scanDecimalNumber(c.text);
        EXPECT_EQ(number.length, c.length) << "[" << c.text << "]";
        EXPECT_EQ(number.value, c.value) << "[" << c.text << "]";
        EXPECT_EQ(number.range, c.range) << "[" << c.text << "]";
    }
}

TEST(DecimalNumber, RoundsOnceToTheNearestSingleHalvesToEven) {
    const float one = 1.0f;
    const float afterOne = std::nextafter(one, 2.0f);
    const float twoAfterOne = std::nextafter(afterOne, 2.0f);
    const float smallest = std::nextafter(0.0f, 1.0f);
    const Case cases[] = {
        // 1 + 2^-24 lies half-way between 1 and the next single, whose last bit is odd: it goes down.
        {"1.000000059604644775390625", 26, one},
        {"1.000000059604644775390626", 26, afterOne},
        // A digit far beyond the first hundreds still decides a half-way case.
        {"1.000000059604644775390625" + std::string(300, '0') + "1", 327, afterOne},
        {"1.000000059604644775390624" + std::string(300, '9'), 326, one},
        // 1 + 3 x 2^-24 lies half-way between two singles: it goes to the one whose last bit is even.
        {"1.000000178813934326171875", 26, twoAfterOne},
        {"16777217", 8, 16777216.0f},
        {"16777219", 8, 16777220.0f},
        {"-16777219", 9, -16777220.0f},
        // The largest single, and the point half-way to the power of two beyond it.
        {kLargestSingle, kLargestSingle.size(), FLT_MAX},
        {"340282356779733661637539395458142568447", 39, FLT_MAX},
        {kAboveLargestHalfWay, kAboveLargestHalfWay.size(), FLT_MAX, DecimalRange::TooLarge},
        {"-" + kAboveLargestHalfWay, kAboveLargestHalfWay.size() + 1, -FLT_MAX, DecimalRange::TooLarge},
        {"3.40282356E38", 13, FLT_MAX},
        {"3.4028236E38", 12, FLT_MAX, DecimalRange::TooLarge},
        {"1E39", 4, FLT_MAX, DecimalRange::TooLarge},
        {"1E999999999999999999999999", 26, FLT_MAX, DecimalRange::TooLarge},
        {"1" + std::string(1000, '0'), 1001, FLT_MAX, DecimalRange::TooLarge},
        // Below the normal range: the smallest single, 2^-149; half of it goes to 0, a little more to 2^-149.
        {kTwoToMinus149, kTwoToMinus149.size(), smallest},
        {"1.4E-45", 7, smallest},
        {"-1.4E-45", 8, -smallest},
        {kTwoToMinus150, kTwoToMinus150.size(), 0.0f, DecimalRange::TooSmall},
        {kTwoToMinus150.substr(0, kTwoToMinus150.size() - 4) + "1E-46", kTwoToMinus150.size() + 1, smallest},
        {kThreeTimesTwoToMinus150, kThreeTimesTwoToMinus150.size(), 2 * smallest},
        {"1E-46", 5, 0.0f, DecimalRange::TooSmall},
        {"-1E-50", 6, -0.0f, DecimalRange::TooSmall},
        {"1E-999999999999999999999999", 27, 0.0f, DecimalRange::TooSmall},
        {"." + std::string(1000, '0') + "1", 1002, 0.0f, DecimalRange::TooSmall},
        // Digits that the exponent brings back into range.
        {"." + std::string(40, '0') + "1E41", 45, 1.0f},
        {"1" + std::string(250, '0') + "E-250", 256, 1.0f},
        {std::string(500, '0') + "2.5", 503, 2.5f},
    };
    for (const Case& c : cases) {
        const DecimalNumber number = scanDecimalNumber(c.text);
        EXPECT_EQ(number.length, c.length) << "[" << c.text << "]";
        EXPECT_EQ(number.value, c.value) << "[" << c.text << "]";
        EXPECT_EQ(std::signbit(number.value), std::signbit(c.value)) << "[" << c.text << "]";
        EXPECT_EQ(number.range, c.range) << "[" << c.text << "]";
    }
}

TEST(DecimalNumber, ZeroKeepsItsSign) {
    EXPECT_TRUE(std::signbit(scanDecimalNumber("-0").value));
    EXPECT_TRUE(std::signbit(scanDecimalNumber("-0.000E5").value));
    EXPECT_FALSE(std::signbit(scanDecimalNumber("0").value));
    EXPECT_FALSE(std::signbit(scanDecimalNumber("+0").value));
}

// The C library's strtof (correctly rounded in glibc) as a second opinion on numbers of every size.
TEST(DecimalNumber, AgreesWithTheCLibraryOnRandomNumbers) {
    std::mt19937 random(1234567);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> digitCount(1, 30);
    std::uniform_int_distribution<int> exponent(-60, 45);
    for (int round = 0; round < 100000; ++round) {
        std::string text;
        if (round % 2 == 1) {
            // Every other number as the game writes them: seven digits at most and a small exponent.
            const int count = 1 + round % 7;
            for (int index = 0; index < count; ++index) {
                if (index == round % 8) text += '.';
                text += static_cast<char>('0' + digit(random));
            }
            text += 'E' + std::to_string(exponent(random) % 13);
        } else {
            const int whole = digitCount(random) % 12;
            for (int index = 0; index < whole; ++index) text += static_cast<char>('0' + digit(random));
            text += '.';
            // Now and then more digits than the reader keeps, so the dropped ones must still count.
            const int fraction = round % 10 == 0 ? 190 + digitCount(random) * 3 : digitCount(random);
            for (int index = 0; index < fraction; ++index) text += static_cast<char>('0' + digit(random));
            text += 'E' + std::to_string(exponent(random));
        }
        const float expected = std::strtof(text.c_str(), nullptr);
        const DecimalNumber number = scanDecimalNumber(text);
        ASSERT_EQ(number.length, text.size()) << text;
        if (std::isinf(expected)) {
            ASSERT_EQ(number.range, DecimalRange::TooLarge) << text;
        } else if (expected == 0.0f && text.find_first_of("123456789") < text.find('E')) {
            ASSERT_EQ(number.range, DecimalRange::TooSmall) << text;
        } else {
            ASSERT_EQ(number.range, DecimalRange::Within) << text;
            ASSERT_EQ(number.value, expected) << text;
        }
    }
}

} // namespace
} // namespace delvaro
