// Where a board cell lies on the screen and how each kind of cell is painted: the one place for both.
#pragma once

#include "minefield/Minefield.h"

#include "platform/Screen.h"

#include <cstdint>
#include <optional>

namespace delvaro {

// The board's pixel layout. The origin and the cell size are the game's own and never change; the grid's
// size in pixels follows the board that start-up sizes.
struct BoardGeometry {
    // The centre of cell (1, 1). The game keeps the y as a single, like the cursor's.
    static constexpr std::int16_t boardX0 = 36;
    static constexpr float boardY0 = 39;
    static constexpr std::int16_t cellWidth = 16;
    static constexpr std::int16_t cellHeight = 16;
    // The top-left grid line of the board, half a cell up and left of the first centre.
    static constexpr std::int16_t gridLeft = boardX0 - cellWidth / 2;
    static constexpr std::int16_t gridTop = static_cast<std::int16_t>(boardY0) - cellHeight / 2;

    // boardCols x cellWidth and boardRows x cellHeight.
    std::int16_t gridWidth = 0;
    std::int16_t gridHeight = 0;

    static constexpr BoardGeometry forBoard(std::int16_t boardRows, std::int16_t boardCols) {
        return {static_cast<std::int16_t>(boardCols * cellWidth),
                static_cast<std::int16_t>(boardRows * cellHeight)};
    }
};

struct PixelPoint {
    int x = 0;
    int y = 0;

    bool operator==(const PixelPoint&) const = default;
};

// The centre of cell (row r, column c), both counted from 1: (36 + 16(c - 1), 39 + 16(r - 1)).
constexpr PixelPoint cellCentre(BoardCell cell) {
    return {BoardGeometry::boardX0 + BoardGeometry::cellWidth * (cell.column - 1),
            static_cast<int>(BoardGeometry::boardY0) + BoardGeometry::cellHeight * (cell.row - 1)};
}

// Where a cell sprite goes for the cell centred on a point: the first pixel inside the cell's top-left grid
// corner. From there the 14-pixel cover stops one black pixel short of the right and bottom grid lines, and
// the 16-pixel blank reaches over them.
constexpr PixelPoint spriteCorner(PixelPoint centre) {
    return {centre.x - 7, centre.y - 7};
}
constexpr PixelPoint spriteCorner(BoardCell cell) {
    return spriteCorner(cellCentre(cell));
}

// Where a cell's digit or mark is printed: text row r + 2, column 2c + 3. That 8 x 16 text cell spans the
// centre - 4 to + 3 across and - 7 to + 8 down, so it covers the cell's bottom grid line but neither side.
constexpr TextPosition cellTextPosition(BoardCell cell) {
    return {cell.row + 2, 2 * cell.column + 3};
}

// The cell whose square holds a point of the board; a grid line belongs to the cell right of or below it.
constexpr BoardCell cellAt(PixelPoint point) {
    return {static_cast<std::int16_t>((point.y - BoardGeometry::gridTop) / BoardGeometry::cellHeight + 1),
            static_cast<std::int16_t>((point.x - BoardGeometry::gridLeft) / BoardGeometry::cellWidth + 1)};
}

// The two cell-sized sprites, captured from the screen at run time by makeCellSprites.
struct CellSprites {
    // 14x14 of colour 7: a cell's cover, and (put again with Xor) the cursor.
    Sprite coverSprite;
    // 16x16 of colour 0: blanks a cell's inside and its right and bottom grid lines.
    Sprite blankSprite;
};

// The small sun of the PC's character set: a mine in the results.
inline constexpr char kMineGlyph = 15;

// How a cell is painted: the blank block put over it first, then one character at its text position in a
// colour, then the text colour back to white.
struct CellLook {
    PutAction blankPut;
    Colour colour;
    char character;

    bool operator==(const CellLook&) const = default;
};

// A count is shown as the last character of its decimal text: its digit alone.
constexpr char countCharacter(int count) {
    return static_cast<char>('0' + count % 10);
}

// What play paints into the cell under the cursor: a count (Enter, and Magnetic Detection while it pauses),
// the mark, the query, and the M that Magnetic Detection leaves.
constexpr CellLook countLook(int count) {
    return {PutAction::And, Colour::Brown, countCharacter(count)};
}
inline constexpr CellLook kMarkedLook{PutAction::Copy, Colour::Cyan, 'X'};
inline constexpr CellLook kQueriedLook{PutAction::And, Colour::LightGrey, '?'};
inline constexpr CellLook kMagneticLook{PutAction::And, Colour::Brown, 'M'};

// The player's board in the review, by the cell's state: painted, then the grey cover XORed over it, so the
// character shows in its colour XOR 7 (an X in red, a ? in light blue, a digit in blue). None for an
// exploded cell, which has a look of its own (paintExplodedCell).
constexpr std::optional<CellLook> reviewedLook(float cellState) {
    if (cellState == CellState::Marked) return kMarkedLook;
    if (cellState == CellState::Queried) return CellLook{PutAction::Copy, Colour::Yellow, '?'};
    if (cellState == CellState::Covered) return CellLook{PutAction::Copy, Colour::Yellow, ' '};
    if (cellState < CellState::Marked) return countLook(static_cast<int>(cellState));
    return std::nullopt;
}

// The real mine layout in the review: a mine's glyph is green when the player marked it, yellow when
// queried, and red otherwise (the exploded one too).
constexpr Colour mineColour(float cellState) {
    if (cellState == CellState::Marked) return Colour::Green;
    if (cellState == CellState::Queried) return Colour::Yellow;
    return Colour::Red;
}

// A mine in the icon: the glyph in red on a blanked cell, as the real layout shows one not found.
inline constexpr CellLook kIconMineLook{PutAction::Copy, Colour::Red, kMineGlyph};

// The blank block, the look's character and white again. The blank takes the cell's right and bottom grid
// lines and the character the bottom one: the caller draws the grid again.
void paintCell(Screen& screen, const CellSprites& sprites, BoardCell cell, const CellLook& look);

// The review's way: the cell painted, then the cover XORed over it.
void paintCellUnderCover(Screen& screen, const CellSprites& sprites, BoardCell cell, const CellLook& look);

// The exploded cell on the player's board: a grey square with two black rings about (centre x - 1, centre y).
void paintExplodedCell(Screen& screen, const CellSprites& sprites, BoardCell cell);

} // namespace delvaro
