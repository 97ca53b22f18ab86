// The cell commands: uncover, mark, query, Magnetic Detection, finish, and losing on a mine.
#include "flow/CellCommands.h"

#include "flow/PlayLoop.h"
#include "flow/PlayWords.h"

#include "board/BoardDrawing.h"
#include "board/Cells.h"
#include "board/Explosion.h"

#include "platform/TextLayout.h"

#include <array>
#include <string_view>

namespace delvaro {

namespace {

// A whole text row of blanks.
constexpr auto kBlankRow = [] {
    std::array<char, kTextColumns> row{};
    row.fill(' ');
    return row;
}();

// Paints the cell under the cursor (located last) and draws the grid again over the edges the blank block
// covered. The blank takes the cursor's square too: the cursor stays undrawn until it moves.
void showInCell(Game& game, const CellLook& look) {
    ProgramState& state = game.state;
    paintCell(game.screen(), state.cellSprites, {state.cursorRow, state.cursorCol}, look);
    state
        .magneticShown[static_cast<std::size_t>(state.cursorRow)][static_cast<std::size_t>(state.cursorCol)] =
        look == kMagneticLook;
    drawGrid(game.screen(), state.geometry, state.minefield.boardRows, state.minefield.boardCols);
}

float& cellUnderCursor(ProgramState& state) {
    return state.minefield.state(state.cursorRow, state.cursorCol);
}
float mineUnderCursor(const ProgramState& state) {
    return state.minefield.mine(state.cursorRow, state.cursorCol);
}

// A command's answer: the key that ran the command cut off what was still being said, so the answer
// follows only what the same key said before it (Shift+M's new place).
void sayAnswer(Game& game, std::string_view words) {
    game.console.speech().say(words, SpeechKind::Queued);
}

} // namespace

std::optional<GameEnd> revealCell(Game& game) {
    ProgramState& state = game.state;
    locateCursorCell(game);
    state.neighbourCount = 0;
    if (cellUnderCursor(state) == CellState::Marked) {
        sayAnswer(game, kStillMarkedWords);
        return std::nullopt;
    }
    if (mineUnderCursor(state) == 1) return GameEnd::Lost;
    state.neighbourCount = countMinesAround(state.minefield, state.cursorRow, state.cursorCol);
    showInCell(game, countLook(state.neighbourCount));
    sayAnswer(game, uncoveredWords(state.neighbourCount));
    cellUnderCursor(state) = static_cast<float>(state.neighbourCount);
    return std::nullopt;
}

void markCell(Game& game) {
    ProgramState& state = game.state;
    locateCursorCell(game);
    showInCell(game, kMarkedLook);
    sayAnswer(game, kMarkedWords);
    cellUnderCursor(state) = CellState::Marked;
    if (mineUnderCursor(state) == 1) {
        state.outcome.score = static_cast<std::int16_t>(state.outcome.score + 1);
        showScore(game);
    }
}

void queryCell(Game& game) {
    ProgramState& state = game.state;
    locateCursorCell(game);
    showInCell(game, kQueriedLook);
    sayAnswer(game, kQueriedWords);
    cellUnderCursor(state) = CellState::Queried;
}

void detectMagnetic(Game& game) {
    ProgramState& state = game.state;
    Screen& screen = game.screen();
    state.magneticUses += 1;
    if (state.magneticUses > kMagneticLimit) {
        sayAnswer(game, kMagneticUsedUpWords);
        return;
    }
    const int usesLeft = kMagneticLimit - static_cast<int>(state.magneticUses);
    locateCursorCell(game);
    state.neighbourCount = 0;
    // A marked cell spends the use without showing anything and without the penalty.
    if (cellUnderCursor(state) == CellState::Marked) {
        sayAnswer(game, magneticOnMarkedWords(usesLeft));
        return;
    }
    state.neighbourCount = countMinesAround(state.minefield, state.cursorRow, state.cursorCol);
    showInCell(game, countLook(state.neighbourCount));
    sayAnswer(game, magneticWords(state.neighbourCount, usesLeft));

    // The count stays only while this pause waits; the number typed at it is not used.
    screen.locateText(kMagneticPauseAt);
    game.console.showPrompt(Prompt::PressEnter);
    game.console.inputNumber("Press Enter to continue. Your score has been reduced");
    game.console.showPrompt(Prompt::Play);

    locateCursorCell(game);
    showInCell(game, kMagneticLook);
    state.outcome.score = static_cast<std::int16_t>(state.outcome.score - 1);
    screen.locateText(kMagneticPauseAt);
    screen.printItem(std::string_view(kBlankRow.data(), kBlankRow.size()), Separator::Stay);
    showScore(game);
}

GameEnd finishGame(Game& game) {
    // F does not look at the board: whether the game is won is the review's to decide, from the marks.
    game.state.outcome.endTime = game.console.clockSeconds();
    return GameEnd::Finished;
}

void loseGame(Game& game) {
    ProgramState& state = game.state;
    Screen& screen = game.screen();
    // The explosion cuts off everything, whatever led to it.
    game.console.speech().say(explosionWords({state.cursorRow, state.cursorCol}), SpeechKind::Interrupting);
    game.console.beep();
    state.blastX = static_cast<float>(state.cursorX);
    state.blastY = state.cursorY;
    state.outcome.endTime = game.console.clockSeconds();
    screen.locateText(kLoseMessageAt);
    screen.printItem("You Lose.", Separator::EndLine);
    game.console.showPrompt(Prompt::None);
    playExplosion(game.console, state.blastSprites, state.blastX, state.blastY);
    cellUnderCursor(state) = CellState::Exploded;
    state.outcome.lostFlag = 1;
}

} // namespace delvaro
