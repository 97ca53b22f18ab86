// The review after a lost or finished game: the real mine layout and the player's board, one key a switch.
#pragma once

#include "board/BoardDrawing.h"
#include "board/Explosion.h"
#include "minefield/Minefield.h"
#include "outcome/GameOutcome.h"

#include "platform/Console.h"

#include <string>

namespace delvaro {

// Everything the review reads and writes, so that it can draw both views.
struct ReviewBoard {
    const BoardGeometry& geometry;
    const Minefield& minefield;
    const CellSprites& cellSprites;
    const BlastSprites& blastSprites;
    float skillLevel;
};

// The review's own program variables: empty and 0 at the start of every game.
struct ReviewState {
    std::string reviewKey;
    float reviewToggle = 0;
};

// Clears the screen; every mine as glyph 15 (green when marked, yellow when queried, red otherwise), the
// summary line, the grid.
void drawActualView(Screen& screen, const ReviewBoard& board, const GameOutcome& outcome);

// Redraws only the board area as the player left it, the exploded cell with its rings and blast.
void drawPlayerView(Screen& screen, const ReviewBoard& board);

// The first prompt, then the real layout, then one view after another on every key until x or X. Settles
// the outcome (won or not, the points, found) as the real layout is first shown.
void reviewResults(Console& console, const ReviewBoard& board, GameOutcome& outcome, ReviewState& review);

} // namespace delvaro
