// The text forms of the game's numbers: on screen with a sign position and a trailing blank, and in the score
// file.
#pragma once

#include <cstdint>
#include <string>

namespace delvaro {

// The digit form of a single: 7 significant digits taken from its exact decimal value (an eighth digit of
// 5 or more rounds up), trailing zeros dropped, fixed form (518, .25, .001) or exponent form (1.234568E+07).
// A negative value starts with "-". This is also how the score file writes a number.
std::string singleDigits(float value);

// A single as printed: the sign position (blank or "-"), the digit form, one trailing blank.
std::string singleText(float value);

// A 16-bit integer as printed: the sign position, the decimal digits, one trailing blank.
std::string integerText(std::int16_t value);

// Rounds a single to the nearest integer, halves to even: how the game turns a position or count into an
// integer.
std::int32_t roundHalfEven(double value);

// The next whole number toward minus infinity, as the game rules take whole parts.
double floorWhole(double value);

} // namespace delvaro
