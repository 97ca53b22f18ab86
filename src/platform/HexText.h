// Lowercase hexadecimal text, as the game's own formats write it (the replay file's pictures and escapes,
// the browser's save notes, the random names of new files): one spelling for each value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace delvaro {

inline constexpr char kHexDigits[] = "0123456789abcdef";

// The value of a lowercase hexadecimal digit, or -1 for any other character.
constexpr int lowerHexValue(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    return -1;
}

// `value` as exactly `width` (at most 16) digits, the most significant first.
inline std::string fixedHex(std::uint64_t value, std::size_t width) {
    std::string text(width, '0');
    for (std::size_t digit = width; digit > 0; --digit, value >>= 4)
        text[digit - 1] = kHexDigits[value & 0xF];
    return text;
}

// The value of exactly `width` (at most 16) lowercase digits; nothing for any other text.
inline std::optional<std::uint64_t> fixedHexValue(std::string_view text, std::size_t width) {
    if (text.size() != width) return std::nullopt;
    std::uint64_t value = 0;
    for (const char digit : text) {
        const int digitValue = lowerHexValue(digit);
        if (digitValue < 0) return std::nullopt;
        value = value << 4 | static_cast<std::uint64_t>(digitValue);
    }
    return value;
}

} // namespace delvaro
