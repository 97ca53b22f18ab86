// The cell commands on the cell under the cursor, and the loss that uncovering a mine leads to.
#pragma once

#include "flow/Game.h"

#include <optional>

namespace delvaro {

// Magnetic Detection's uses in one game.
inline constexpr int kMagneticLimit = 3;

// Enter: uncovers the cell and shows its count. On a mine it changes nothing and reports the loss, which
// loseGame then plays out; on a marked cell it does nothing.
std::optional<GameEnd> revealCell(Game& game);
// X: marks the cell; a point when it holds a mine.
void markCell(Game& game);
// ?: marks the cell for further investigation.
void queryCell(Game& game);
// M: the count around the cell, shown while a prompt waits, then M; at most three times a game, a point each.
void detectMagnetic(Game& game);
// F: the search is declared finished; the clock is read for the game's end.
GameEnd finishGame(Game& game);

// The loss on the cell under the cursor: the bell, the end time, "You Lose.", the explosion, then the cell
// exploded and the game marked as lost.
void loseGame(Game& game);

} // namespace delvaro
