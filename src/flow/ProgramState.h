// Every program variable of the game in one value: its defaults are the values at program start, so
// running again is one assignment of a fresh ProgramState.
#pragma once

#include "board/BoardDrawing.h"
#include "board/Cells.h"
#include "board/Explosion.h"
#include "minefield/Minefield.h"
#include "outcome/GameOutcome.h"
#include "results/ResultsReview.h"
#include "scores/ScoreTable.h"

#include <array>
#include <cstdint>
#include <string>

namespace delvaro {

struct ProgramState {
    // The pixel centre of the cell under the cursor.
    std::int16_t cursorX = 0;
    float cursorY = 0;
    // The cell under the cursor; valid only after locateCursorCell.
    std::int16_t cursorRow = 0;
    std::int16_t cursorCol = 0;

    BoardGeometry geometry;
    float skillLevel = 0;
    float mineDensity = 0;
    Minefield minefield;
    CellSprites cellSprites;
    BlastSprites blastSprites;

    // The key the play loop is handling, and the run-again answer.
    std::string keyPressed;
    std::int16_t neighbourCount = 0;
    float magneticUses = 0;
    // The cells that show the M Magnetic Detection leaves (until another command paints over it): the one
    // thing a cell shows that its state does not say, kept for the cell's words.
    std::array<std::array<bool, kMaxBoardCols + 1>, kMaxBoardRows + 1> magneticShown{};
    // The centre of the cell whose mine went off.
    float blastX = 0;
    float blastY = 0;

    GameOutcome outcome;
    ReviewState review;
    ScoreTable scoreTable;
};

// Puts the cursor's centre on a cell; the cursor is not drawn.
inline void placeCursorOn(ProgramState& state, BoardCell cell) {
    const PixelPoint centre = cellCentre(cell);
    state.cursorX = static_cast<std::int16_t>(centre.x);
    state.cursorY = static_cast<float>(centre.y);
}

} // namespace delvaro
