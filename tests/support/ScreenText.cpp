// Reading text back from the screen's pixels, cell by cell, against the glyphs.
#include "support/ScreenText.h"

#include "platform/Glyphs.h"

namespace delvaro::testing {

namespace {

// A text cell is read by comparing its pixels with the glyph bitmaps, so what comes back is what
// the screen really shows. A glyph fits when the pixels under its clear bits are 0 and those under
// its set bits share one colour, whatever that colour is. The character search runs this test
// glyph by glyph, and the text and row readers repeat the search along a row. Rows and columns
// count from 1.
bool cellShowsGlyph(const Screen& screen, int row, int column, int glyph, int glyphRows) {
    const int left = (column - 1) * kGlyphWidth;
    const int top = (row - 1) * kGlyphHeight;
    int colour = -1;
    for (int y = 0; y < glyphRows; ++y) {
        const auto bits = kGlyphs[static_cast<std::size_t>(glyph)][static_cast<std::size_t>(y)];
        for (int x = 0; x < kGlyphWidth; ++x) {
            const bool on = (bits & (0x80 >> x)) != 0;
            const int pixel = screen.pixel(left + x, top + y);
            if (!on) {
                if (pixel != 0) return false;
            } else {
                if (colour < 0) colour = pixel;
                if (pixel != colour) return false;
            }
        }
    }
    return true;
}

} // namespace

std::optional<unsigned char> characterAt(const Screen& screen, int row, int column, int glyphRows) {
    // The space must come first: in a wholly black cell the set bits of any glyph all find colour
    // 0, which counts as one shared colour, so every glyph would fit.
    if (cellShowsGlyph(screen, row, column, ' ', glyphRows)) return ' ';
    for (int glyph = 1; glyph < 256; ++glyph) {
        if (glyph != ' ' && cellShowsGlyph(screen, row, column, glyph, glyphRows)) {
            return static_cast<unsigned char>(glyph);
        }
    }
    return std::nullopt;
}

std::string textAt(const Screen& screen, int row, int column, int length) {
    std::string text;
    // Cells past the right edge are not read, so the text can be shorter than length.
    for (int at = column; at < column + length && at <= kTextColumns; ++at) {
        const auto character = characterAt(screen, row, at);
        text += character ? static_cast<char>(*character) : '~';
    }
    return text;
}

int textColourAt(const Screen& screen, int row, int column) {
    const int left = (column - 1) * kGlyphWidth;
    const int top = (row - 1) * kGlyphHeight;
    for (int y = 0; y < kGlyphHeight; ++y) {
        for (int x = 0; x < kGlyphWidth; ++x) {
            if (const int pixel = screen.pixel(left + x, top + y); pixel != 0) return pixel;
        }
    }
    return 0;
}

std::string rowText(const Screen& screen, int row) {
    std::string text = textAt(screen, row, 1, kTextColumns);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

} // namespace delvaro::testing
