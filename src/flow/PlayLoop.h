// The play loop: the start of a game, the key tests, the cursor and the score field.
#pragma once

#include "flow/Game.h"
#include "flow/PlayWords.h"

#include <optional>
#include <string>

namespace delvaro {

// One game on the board start-up drew, until it is lost, finished or abandoned; says which.
GameEnd playGame(Game& game);
// The start of play: the mines, the start cell and the cursor, the covers, the clock, the help line.
void beginPlay(Game& game);
// Puts the cursor on the start cell of the laid field (cell (1, 1) when there is none) and draws it.
void placeCursorAtStart(Game& game);
// One pass of the key loop on state.keyPressed, which it empties; how the game ended when the key ended it.
std::optional<GameEnd> handleKey(Game& game);
// The cell under the cursor into cursorRow and cursorCol, and the text cursor to the cell's text position.
void locateCursorCell(Game& game);
void showScore(Game& game);
// What the cursor's cell shows and its place, in words ("covered, row 3, column 5").
std::string cursorPlaceWords(const ProgramState& state);

// The figures F6 says, with the clock as it reads now.
PlayFigures playFigures(const ProgramState& state, float clockSeconds);
// The board as the player sees it now, with the cursor's cell, for the backend (Backend::showBoard).
BoardView boardView(const ProgramState& state);
// Moves the cursor by the code of the last character of a key (72 up, 80 down, 75 left, 77 right).
void moveCursor(Game& game, int keyCode);

} // namespace delvaro
