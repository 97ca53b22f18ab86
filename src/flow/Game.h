// The game flow's routines: start-up, the play loop, the cell commands and the run-again prompt.
#pragma once

#include "flow/ProgramState.h"

#include "platform/Console.h"

#include <filesystem>
#include <optional>

namespace delvaro {

// Everything one game's routines work on: the platform services, the program state, the score file.
struct Game {
    Console& console;
    ProgramState& state;
    const std::filesystem::path& scoreFile;

    Screen& screen() { return console.screen(); }
};

// Start-up: the screen, the geometry, the score table, the blast sprites, the board and help at the
// default size, the skill prompt, and the board again at the chosen size.
void startUp(Game& game);
// Applies the skill table to the answer in state.skillLevel (0 becomes 2) and sizes the board.
void applySkillLevel(ProgramState& state);

// One game on the board start-up drew, until it is lost, finished or abandoned.
GameEnd playGame(Game& game);
// The start of play: the mines, the start cell and the cursor, the covers, the clock, the help line.
void beginPlay(Game& game);
// Puts the cursor on the start cell of the laid field (cell (1, 1) when there is none) and draws it.
void placeCursorAtStart(Game& game);
// One pass of the key loop on state.keyPressed, which it empties; the game's end when the key ended it.
std::optional<GameEnd> handleKey(Game& game);
void locateCursorCell(Game& game);
void showScore(Game& game);
// Moves the cursor by the code of the last character of a key (72 up, 80 down, 75 left, 77 right).
void moveCursor(Game& game, int keyCode);

// The cell commands; revealCell returns true when the cell held a mine and the game was lost.
bool revealCell(Game& game);
void markCell(Game& game);
void queryCell(Game& game);
void detectMagnetic(Game& game);
void finishGame(Game& game);
void loseGame(Game& game);

// True when the player answers R or r.
bool askRunAgain(Game& game);

} // namespace delvaro
