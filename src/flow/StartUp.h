// Start-up with the skill selection, and the run-again prompt.
#pragma once

#include "flow/Game.h"

namespace delvaro {

// Start-up: the screen, the cursor on cell (1, 1), the score table, the blast sprites, the board and help
// at the default size, the skill prompt, and the board again at the chosen size.
void startUp(Game& game);
// Applies the skill table to the answer in state.skillLevel (0 becomes 2) and sizes the board.
void applySkillLevel(ProgramState& state);

// True when the player answers R or r.
bool askRunAgain(Game& game);

} // namespace delvaro
