// The one reader of decimal numbers: typed answers and the score file's fields both turn text into a single
// here, rounded once and exactly to the nearest single.
#pragma once

#include <cstddef>
#include <string_view>

namespace delvaro {

enum class DecimalRange {
    Within,   // the nearest single is finite and, for a number that is not 0, not 0 either
    TooLarge, // the number rounds beyond the largest single
    TooSmall, // a number that is not 0 rounds to 0
};

struct DecimalNumber {
    // The bytes the number takes at the start of the text; 0 when the text does not start with one.
    std::size_t length = 0;
    // The single nearest to the number, halves to even, with its sign (-0 for a typed -0). Beyond the range
    // it is the largest single with the number's sign, below it 0 with the sign.
    float value = 0.0f;
    DecimalRange range = DecimalRange::Within;
};

// Reads the longest decimal number at the start of the text: an optional sign, digits with an optional point
// (at least one digit in all), and an optional exponent, which is E, e, D or d, an optional sign and at
// least one digit (without its digits the letter is left unread). Any number of digits is read; the value
// is exact however many there are. No blanks are skipped, no locale is consulted.
DecimalNumber scanDecimalNumber(std::string_view text);

} // namespace delvaro
