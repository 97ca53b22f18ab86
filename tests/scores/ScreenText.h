// Reads text back from the screen's pixels by matching each 8x16 cell against the font's glyphs.
#pragma once

#include "platform/Glyphs.h"
#include "platform/Screen.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace delvaro::testing {

// The character whose glyph the cell shows, in any colour; '\x01' when no glyph matches. Blank cells read
// as spaces, letters as themselves.
inline char characterAt(const Screen& screen, int row, int column) {
    using Cell = std::array<std::uint8_t, kGlyphHeight>;
    static const std::map<Cell, char> byGlyph = [] {
        std::map<Cell, char> glyphs;
        // Printable ASCII first, so a blank cell is a space and not one of the other empty glyphs.
        for (int character = 32; character < 127; ++character)
            glyphs.emplace(kGlyphs[static_cast<std::size_t>(character)], static_cast<char>(character));
        for (int character = 0; character < 256; ++character)
            glyphs.emplace(kGlyphs[static_cast<std::size_t>(character)], static_cast<char>(character));
        return glyphs;
    }();
    Cell cell{};
    for (int y = 0; y < kGlyphHeight; ++y) {
        for (int x = 0; x < kGlyphWidth; ++x) {
            if (screen.pixel((column - 1) * kGlyphWidth + x, (row - 1) * kGlyphHeight + y) != 0)
                cell[static_cast<std::size_t>(y)] |= static_cast<std::uint8_t>(0x80u >> x);
        }
    }
    const auto found = byGlyph.find(cell);
    return found == byGlyph.end() ? '\x01' : found->second;
}

// A whole text row, without its trailing blanks.
inline std::string rowText(const Screen& screen, int row) {
    std::string text;
    for (int column = 1; column <= kTextColumns; ++column) text += characterAt(screen, row, column);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

} // namespace delvaro::testing
