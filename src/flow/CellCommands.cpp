// The cell commands: uncover, mark, query, Magnetic Detection, finish, and losing on a mine.
#include "flow/Game.h"

#include "board/Explosion.h"
#include "results/ResultsReview.h"
#include "scores/ScoreUpdate.h"

#include "platform/NumberText.h"

#include <string>

namespace delvaro {

namespace {

constexpr int kMagneticLimit = 3;
constexpr int kPauseRow = 25;

void putBlank(Game& game, PutAction action) {
    ProgramState& state = game.state;
    game.screen().putSprite(state.cursorX - 7, roundHalfEven(state.cursorY) - 7,
                            state.cellSprites.blankSprite, action);
}

// One character in the cell's text position, then the colour back to white and the grid over the
// edges the blank block covered. The cursor stays undrawn until it moves.
void printInCell(Game& game, int colour, std::string_view character) {
    Screen& screen = game.screen();
    ProgramState& state = game.state;
    screen.setTextColor(colour);
    screen.printItem(character, Separator::EndLine);
    screen.setTextColor(15);
    drawGrid(screen, state.geometry, state.minefield.boardRows, state.minefield.boardCols);
}

// A count is shown as the last character of its decimal text: its digit alone.
std::string countCharacter(std::int16_t count) {
    return std::string(1, static_cast<char>('0' + count % 10));
}

float& cellUnderCursor(ProgramState& state) {
    return state.minefield.state(state.cursorRow, state.cursorCol);
}
float mineUnderCursor(const ProgramState& state) {
    return state.minefield.mine(state.cursorRow, state.cursorCol);
}

ReviewBoard reviewBoardOf(const ProgramState& state) {
    return {state.geometry, state.minefield, state.cellSprites, state.blastSprites, state.skillLevel};
}

void reviewAndRecord(Game& game) {
    ProgramState& state = game.state;
    reviewResults(game.console, reviewBoardOf(state), state.outcome, state.review, state.pauseReply);
    updateScoreTable(game.console, state.scoreTable, state.outcome, game.scoreFile);
}

} // namespace

bool revealCell(Game& game) {
    ProgramState& state = game.state;
    locateCursorCell(game);
    state.neighbourCount = 0;
    if (cellUnderCursor(state) == CellState::Marked) return false;
    if (mineUnderCursor(state) == 1) {
        loseGame(game);
        return true;
    }
    state.neighbourCount = countMinesAround(state.minefield, state.cursorRow, state.cursorCol);
    putBlank(game, PutAction::And);
    printInCell(game, 6, countCharacter(state.neighbourCount));
    cellUnderCursor(state) = static_cast<float>(state.neighbourCount);
    return false;
}

void markCell(Game& game) {
    ProgramState& state = game.state;
    locateCursorCell(game);
    putBlank(game, PutAction::Copy);
    printInCell(game, 3, "X");
    cellUnderCursor(state) = CellState::Marked;
    if (mineUnderCursor(state) == 1) {
        state.outcome.score = static_cast<std::int16_t>(state.outcome.score + 1);
        showScore(game);
    }
}

void queryCell(Game& game) {
    ProgramState& state = game.state;
    locateCursorCell(game);
    putBlank(game, PutAction::And);
    printInCell(game, 7, "?");
    cellUnderCursor(state) = CellState::Queried;
}

void detectMagnetic(Game& game) {
    ProgramState& state = game.state;
    Screen& screen = game.screen();
    state.magneticUses += 1;
    if (state.magneticUses > kMagneticLimit) return;
    locateCursorCell(game);
    state.neighbourCount = 0;
    // A marked cell spends the use without showing anything and without the penalty.
    if (cellUnderCursor(state) == CellState::Marked) return;
    state.neighbourCount = countMinesAround(state.minefield, state.cursorRow, state.cursorCol);
    putBlank(game, PutAction::And);
    printInCell(game, 6, countCharacter(state.neighbourCount));

    screen.locateText(kPauseRow, 1);
    state.pauseReply = game.console.inputNumber("Press Enter to continue. Your score has been reduced");

    putBlank(game, PutAction::And);
    locateCursorCell(game);
    printInCell(game, 6, "M");
    state.outcome.score = static_cast<std::int16_t>(state.outcome.score - 1);
    screen.locateText(kPauseRow, 1);
    screen.printItem(std::string(kTextColumns, ' '), Separator::Stay);
    showScore(game);
}

void finishGame(Game& game) {
    game.state.outcome.endTime = game.console.clockSeconds();
    reviewAndRecord(game);
}

void loseGame(Game& game) {
    ProgramState& state = game.state;
    Screen& screen = game.screen();
    game.console.beep();
    state.blastX = static_cast<float>(state.cursorX);
    state.blastY = state.cursorY;
    state.outcome.endTime = game.console.clockSeconds();
    screen.locateText(18, 10);
    screen.printItem("You Lose.", Separator::EndLine);
    playExplosion(game.console, state.blastSprites, state.blastX, state.blastY);
    cellUnderCursor(state) = CellState::Exploded;
    state.outcome.lostFlag = 1;
    reviewAndRecord(game);
}

} // namespace delvaro
