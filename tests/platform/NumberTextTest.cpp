// The text forms of numbers: digit form of singles, printed singles and integers, and the two roundings.
#include "platform/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace delvaro {
namespace {

// Pins the exact text that numbers turn into, and the two roundings to whole values. Most tests
// walk a table of value and expected result and print the case's name or value on failure.
// singleDigits gives the bare digits, while singleText and integerText add the place for the sign
// and a trailing blank, so the digit rules are tested on singleDigits and the padding on the other
// two. The expected strings are compared character by character, which makes blanks and exponent
// padding count.
struct DigitCase {
    const char* name;
    float value;
    const char* expected;
};

TEST(SingleDigitsTest, FixedAndExponentForms) {
    const DigitCase cases[] = {
        {"zero", 0.0F, "0"},
        {"negative zero", -0.0F, "0"},
        {"whole number", 518.0F, "518"},
        {"one", 1.0F, "1"},
        {"fraction without leading zero", 0.25F, ".25"},
        {"half and one", 1.5F, "1.5"},
        {"thousandth (exact value just above)", 0.001F, ".001"},
        {"5.001 (exact value 5.00099992...)", 5.001F, "5.001"},
        {"a third", 1.0F / 3.0F, ".3333333"},
        {"seven digits, no exponent", 1234567.0F, "1234567"},
        {"eight digits round to seven", 12345678.0F, "1.234568E+07"},
        {"ten million", 10000000.0F, "1E+07"},
        {"one million keeps its zeros", 1000000.0F, "1000000"},
        {"zeros added before the point", 1200000.0F, "1200000"},
        {"six whole digits and one decimal", 123456.7F, "123456.7"},
        {"hundredths of a clock reading", 45296.25F, "45296.25"},
        {"negative integer", -5.0F, "-5"},
        {"negative fraction", -0.25F, "-.25"},
        {"negative exponent form", -12345678.0F, "-1.234568E+07"},
        {"a large power of ten", 1e20F, "1E+20"},
        {"largest single", std::numeric_limits<float>::max(), "3.402823E+38"},
        {"smallest denormal", std::numeric_limits<float>::denorm_min(), "1.401298E-45"},
    };
    for (const auto& c : cases) EXPECT_EQ(singleDigits(c.value), c.expected) << c.name;
}

TEST(SingleDigitsTest, EighthDigitAloneDecidesTheRounding) {
    const DigitCase cases[] = {
        // Exact ties at the eighth digit round up, where rounding to even would not.
        {"tie at the eighth digit, even seventh", 12345665.0F, "1.234567E+07"},
        {"tie after the point", 123456.25F, "123456.3"},
        {"tie with an even seventh digit", 1234566.5F, "1234567"},
        {"eighth digit below five", 1234567.25F, "1234567"},
        {"eighth digit above five", 1234567.75F, "1234568"},
        // The digits come from the exact binary value, not from the decimal the value was written as.
        {"1.0000005 is stored as 1.00000047...", 1.0000005F, "1"},
        {"1.5E-07 is stored as 1.4999999...E-07", 1.5e-7F, "1.5E-07"},
        // A carry through every digit adds one: 0.01 is stored as 0.0099999997...
        {"carry through all nines", 0.01F, ".01"},
        {"carry into the exponent form", 1e11F, "1E+11"},
        {"carry in a small value", 1e-6F, ".000001"},
    };
    for (const auto& c : cases) EXPECT_EQ(singleDigits(c.value), c.expected) << c.name;
}

// Trailing zeros are not among the n digits: 1000000 keeps one digit, so n = 1 and e = 6, and the
// sum of 7 still allows the fixed form. 12345670 keeps seven digits with e = 1, and the sum of 8
// forces the exponent. For small values the limit on e decides: 0.01234567 ends at the eighth
// decimal, so e = -8 and it is written 1.234567E-02.
TEST(SingleDigitsTest, ExponentBoundaries) {
    // n digits kept, e the power of ten of the last one: fixed form while -7 <= e <= 7 and n + e <= 7.
    const DigitCase cases[] = {
        {"n + e = 7", 1234567.0F, "1234567"},      {"n + e = 8 with e = 1", 12345670.0F, "1.234567E+07"},
        {"e = 6, n = 1", 1000000.0F, "1000000"},   {"e = 7, n = 1", 10000000.0F, "1E+07"},
        {"e = 8", 120000000.0F, "1.2E+08"},        {"e = -7 with n + e = 0", 0.1234567F, ".1234567"},
        {"e = -7 with n = 1", 1e-7F, ".0000001"},  {"e = -7 with n = 2", 0.0000012F, ".0000012"},
        {"e = -8 with n = 1", 1e-8F, "1E-08"},     {"e = -8 with n = 7", 0.01234567F, "1.234567E-02"},
        {"e = -8 with n = 2", 1.2e-7F, "1.2E-07"}, {"tiny", 3e-30F, "3E-30"},
        {"tiny negative", -2.5e-12F, "-2.5E-12"},
    };
    for (const auto& c : cases) EXPECT_EQ(singleDigits(c.value), c.expected) << c.name;
}

TEST(SingleDigitsTest, NotANumberAndInfinityGiveShortText) {
    for (const float value : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity()}) {
        const std::string text = singleDigits(value);
        EXPECT_FALSE(text.empty());
        // Thirteen characters is the length of the longest ordinary result, such as -1.234568E+07:
        // a sign, seven digits with a point, and four characters of exponent.
        EXPECT_LE(text.size(), 13U);
    }
    // The exact wording is left open, but the sign of an infinity has to show in it.
    EXPECT_NE(singleDigits(std::numeric_limits<float>::infinity()),
              singleDigits(-std::numeric_limits<float>::infinity()));
}

// A value that is not negative gets a blank where the minus would stand, so 12 becomes " 12 " and
// -5 becomes "-5 ". Negative zero counts as zero and shows no minus.
TEST(SingleTextTest, SignPositionAndTrailingBlank) {
    const DigitCase cases[] = {
        {"positive fraction", 1.5F, " 1.5 "},
        {"negative whole", -5.0F, "-5 "},
        {"zero", 0.0F, " 0 "},
        {"negative zero", -0.0F, " 0 "},
        {"whole number", 12.0F, " 12 "},
        {"seven digits", 1234567.0F, " 1234567 "},
        {"exponent form", 12345678.0F, " 1.234568E+07 "},
        {"negative fraction", -0.001F, "-.001 "},
    };
    for (const auto& c : cases) EXPECT_EQ(singleText(c.value), c.expected) << c.name;
}

// Both ends of the 16-bit range are included because -32768 has no positive counterpart in that
// type; negating it in sixteen bits before taking its digits would not work.
TEST(IntegerTextTest, SignPositionAndTrailingBlank) {
    struct Case {
        std::int16_t value;
        const char* expected;
    };
    const Case cases[] = {
        {0, " 0 "}, {12, " 12 "}, {-5, "-5 "}, {32767, " 32767 "}, {-32768, "-32768 "}, {-1, "-1 "},
    };
    for (const auto& c : cases) EXPECT_EQ(integerText(c.value), c.expected) << c.value;
}

// Ties go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4, and -2.5 gives -2. Values beyond
// the 32-bit range are clamped to its ends, as 1e12 shows; a plain cast of such a double is
// undefined behaviour in C++.
TEST(RoundingTest, RoundHalfEvenTakesTiesToTheEvenNeighbour) {
    struct Case {
        double value;
        std::int32_t expected;
    };
    const Case cases[] = {
        {0.0, 0},
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {3.5, 4},
        {-0.5, 0},
        {-1.5, -2},
        {-2.5, -2},
        {2.4999, 2},
        {2.5001, 3},
        {-2.5001, -3},
        {36.0, 36},
        {39.49, 39},
        {-7.7, -8},
        {1e12, std::numeric_limits<std::int32_t>::max()},
        {-1e12, std::numeric_limits<std::int32_t>::min()},
    };
    for (const auto& c : cases) EXPECT_EQ(roundHalfEven(c.value), c.expected) << c.value;
    // NaN compares false with both limits, so clamping alone does not settle it; the result is
    // fixed at 0.
    EXPECT_EQ(roundHalfEven(std::nan("")), 0);
}

// Negative fractions tell this apart from truncation: -0.5 gives -1 where dropping the fraction
// would give 0. Values that are already whole, such as -3.0, stay as they are.
TEST(RoundingTest, FloorWholeGoesTowardMinusInfinity) {
    struct Case {
        double value;
        double expected;
    };
    const Case cases[] = {{2.7, 2.0}, {2.0, 2.0}, {-0.5, -1.0}, {-3.0, -3.0}, {-3.2, -4.0}, {0.999, 0.0}};
    for (const auto& c : cases) EXPECT_EQ(floorWhole(c.value), c.expected) << c.value;
}

} // namespace
} // namespace delvaro
