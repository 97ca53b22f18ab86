// Parsing of the lines typed at the game's prompts: text answers and numbers, with the PC's rules for both.
#include "platform/LineInput.h"

#include "platform/DecimalNumber.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace delvaro {

namespace {

bool isBlank(char character) {
    return character == ' ' || character == '\t';
}
bool isDigit(char character) {
    return character >= '0' && character <= '9';
}

std::string_view skipLeadingBlanks(std::string_view text) {
    const auto first = std::find_if_not(text.begin(), text.end(), isBlank);
    return text.substr(static_cast<std::size_t>(first - text.begin()));
}

std::string_view stripTrailingBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool isTypeMark(char character) {
    return character == '!' || character == '#' || character == '%' || character == '&';
}

// Zero comes back positive, so a typed -0 or a number too small for a single never prints as "-0".
float withoutNegativeZero(float value) {
    return value == 0.0f ? 0.0f : value;
}

// The value of a hexadecimal or octal answer, the part after the ampersand. Like the PC's constants, up to
// four hex digits' worth is a 16-bit integer (&HFFFF is -1) and up to eight a 32-bit one; more overflows.
std::optional<float> parseRadixNumber(std::string_view digits) {
    unsigned base = 8;
    if (!digits.empty() && (digits.front() == 'H' || digits.front() == 'h')) {
        base = 16;
        digits.remove_prefix(1);
    } else if (!digits.empty() && (digits.front() == 'O' || digits.front() == 'o')) {
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char character : digits) {
        unsigned digit = 0;
        if (isDigit(character)) {
            digit = static_cast<unsigned>(character - '0');
        } else if (character >= 'A' && character <= 'F') {
            digit = static_cast<unsigned>(character - 'A' + 10);
        } else if (character >= 'a' && character <= 'f') {
            digit = static_cast<unsigned>(character - 'a' + 10);
        } else {
            return std::nullopt;
        }
        if (digit >= base) return std::nullopt;
        value = value * base + digit;
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    if (value <= 0xFFFFu) return static_cast<float>(static_cast<std::int16_t>(value));
    return withoutNegativeZero(static_cast<float>(static_cast<std::int32_t>(value)));
}

// A decimal answer: sign, digits, point and digits, exponent with E or D, then one optional type mark. The
// value is rounded once, straight from the decimal digits to the nearest single.
std::optional<float> parseDecimalNumber(std::string_view text) {
    const DecimalNumber number = scanDecimalNumber(text);
    if (number.length == 0) return std::nullopt;
    std::size_t position = number.length;
    if (position < text.size() && isTypeMark(text[position])) ++position;
    if (position != text.size()) return std::nullopt;
    // Too large for a single is refused; too small becomes 0.
    if (number.range == DecimalRange::TooLarge) return std::nullopt;
    return withoutNegativeZero(number.value);
}

} // namespace

std::optional<std::string> parseTextAnswer(std::string_view line) {
    const std::string_view text = skipLeadingBlanks(line);
    if (!text.empty() && text.front() == '"') {
        const std::string_view inside = text.substr(1);
        const std::size_t closing = inside.find('"');
        if (closing == std::string_view::npos) return std::string(inside);
        if (!skipLeadingBlanks(inside.substr(closing + 1)).empty()) return std::nullopt;
        return std::string(inside.substr(0, closing));
    }
    // An unquoted comma would start a second answer, and the prompts take only one.
    if (text.find(',') != std::string_view::npos) return std::nullopt;
    std::string_view answer = text;
    while (!answer.empty() && answer.back() == ' ') answer.remove_suffix(1);
    return std::string(answer);
}

std::optional<float> parseNumberAnswer(std::string_view line) {
    const std::string_view text = stripTrailingBlanks(skipLeadingBlanks(line));
    if (text.empty()) return 0.0f;
    if (text.front() == '&') {
        std::string_view digits = text.substr(1);
        if (!digits.empty() && isTypeMark(digits.back())) digits.remove_suffix(1);
        return parseRadixNumber(digits);
    }
    return parseDecimalNumber(text);
}

} // namespace delvaro
