// Reading text back from the screen's pixels, cell by cell, against the glyphs.
#pragma once

#include "platform/Screen.h"

#include <optional>
#include <string>

namespace delvaro::testing {

// The character whose glyph the text cell shows (in any colour on black), or nullopt when the cell holds
// something else. A blank cell reads as a space. Only the top glyphRows pixel rows are compared: a board
// cell's character has the grid line drawn again over its last row.
std::optional<unsigned char> characterAt(const Screen& screen, int row, int column,
                                         int glyphRows = kGlyphHeight);

// The character of a board cell's text position (the grid's bottom line runs through its last pixel row).
inline std::optional<unsigned char> cellCharacterAt(const Screen& screen, int row, int column) {
    return characterAt(screen, row, column, kGlyphHeight - 1);
}

// The text of `length` cells from (row, column); a cell that is no character reads as '~'.
std::string textAt(const Screen& screen, int row, int column, int length);

// The colour of the glyph's pixels in the cell (0 when the cell is blank).
int textColourAt(const Screen& screen, int row, int column);

// A whole text row with its trailing blanks removed.
std::string rowText(const Screen& screen, int row);

} // namespace delvaro::testing
