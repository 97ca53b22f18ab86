// The PC's 8x16 code-page-437 glyphs, generated at build time from Debian's console font.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace delvaro {

// 256 glyphs of 16 rows each; in every row byte the top bit is the leftmost pixel.
extern const std::array<std::array<std::uint8_t, 16>, 256> kGlyphs;

// The code-page-437 byte whose glyph the font's Unicode table assigns to a code point, if any.
std::optional<std::uint8_t> codePage437FromUnicode(char32_t codePoint);

} // namespace delvaro
