// The play loop: the start of a game, the cursor, the key tests, the score field.
#include "flow/Game.h"

#include "board/HelpPanel.h"

#include "platform/NumberText.h"

#include <optional>

namespace delvaro {

namespace {

constexpr int kUpCode = 72;
constexpr int kDownCode = 80;
constexpr int kLeftCode = 75;
constexpr int kRightCode = 77;
constexpr int kEnterCode = 13;

// The cursor is the cover sprite XORed over the cell: drawing and erasing are the same put.
void toggleCursor(Game& game) {
    ProgramState& state = game.state;
    game.screen().putSprite(state.cursorX - 7, roundHalfEven(state.cursorY) - 7,
                            state.cellSprites.coverSprite, PutAction::Xor);
}

int codeOf(char character) {
    return static_cast<unsigned char>(character);
}

} // namespace

void moveCursor(Game& game, int keyCode) {
    ProgramState& state = game.state;
    const BoardGeometry& geometry = state.geometry;
    const float lastRowY = geometry.boardY0 + 16.0f * static_cast<float>(state.minefield.boardRows) - 16.0f;
    const int lastColumnX = geometry.boardX0 + 16 * state.minefield.boardCols - 16;
    bool canMove = false;
    switch (keyCode) {
    case kUpCode:
        canMove = state.cursorY != geometry.boardY0;
        break;
    case kDownCode:
        canMove = state.cursorY < lastRowY;
        break;
    case kLeftCode:
        canMove = state.cursorX != geometry.boardX0;
        break;
    case kRightCode:
        canMove = state.cursorX < lastColumnX;
        break;
    default:
        return;
    }
    if (!canMove) return;
    toggleCursor(game);
    switch (keyCode) {
    case kUpCode:
        state.cursorY -= 16;
        break;
    case kDownCode:
        state.cursorY += 16;
        break;
    case kLeftCode:
        state.cursorX = static_cast<std::int16_t>(state.cursorX - 16);
        break;
    default:
        state.cursorX = static_cast<std::int16_t>(state.cursorX + 16);
        break;
    }
    toggleCursor(game);
}

void locateCursorCell(Game& game) {
    ProgramState& state = game.state;
    const BoardGeometry& geometry = state.geometry;
    state.cursorRow = static_cast<std::int16_t>(roundHalfEven(state.cursorY - geometry.boardY0) / 16 + 1);
    state.cursorCol = static_cast<std::int16_t>((state.cursorX - geometry.boardX0) / 16 + 1);
    const int rowOffset = roundHalfEven(geometry.boardY0) / 16;
    game.screen().locateText(state.cursorRow + rowOffset, geometry.boardX0 / 8 + 2 * state.cursorCol - 1);
}

void showScore(Game& game) {
    Screen& screen = game.screen();
    screen.locateText(1, 65);
    screen.printItem("         ", Separator::EndLine);
    screen.locateText(1, 65);
    screen.printItem("Score", Separator::Stay);
    screen.printItem(game.state.outcome.score, Separator::EndLine);
}

void placeCursorAtStart(Game& game) {
    ProgramState& state = game.state;
    // With no start cell the cursor stays on cell (1, 1), where start-up put it, and is drawn there too,
    // so the player sees it and the first move does not leave a black square behind.
    if (const auto start = findStartCell(state.minefield)) {
        state.cursorY = static_cast<float>(16 * start->row - 16) + state.geometry.boardY0;
        state.cursorX = static_cast<std::int16_t>(16 * start->column + state.geometry.boardX0 - 16);
    }
    toggleCursor(game);
}

void beginPlay(Game& game) {
    ProgramState& state = game.state;
    Screen& screen = game.screen();
    Minefield& field = state.minefield;

    placeMines(field, game.console.random(), game.console.clockSeconds(), state.mineDensity);
    drawGrid(screen, state.geometry, field.boardRows, field.boardCols);
    placeCursorAtStart(game);
    coverAllCells(field);
    state.outcome.startTime = game.console.clockSeconds();
    screen.locateText(30, 6);
    screen.printItem("Press [H] for Help", Separator::Stay);
    state.outcome.lostFlag = 0;
}

std::optional<GameEnd> handleKey(Game& game) {
    ProgramState& state = game.state;
    const std::string& key = state.keyPressed;
    std::optional<GameEnd> end;
    // Every test looks at the same key, so one key can run more than one action: the shifted letters
    // H, P, K and M carry the codes of the arrows and move the cursor as well.
    const int lastCode = codeOf(key.back());
    if (lastCode == kUpCode) moveCursor(game, kUpCode);
    if (lastCode == kDownCode) moveCursor(game, kDownCode);
    if (lastCode == kLeftCode) moveCursor(game, kLeftCode);
    if (lastCode == kRightCode) moveCursor(game, kRightCode);
    if (key == "h" || key == "H") showHelp(game.console, state.pauseReply);
    if (codeOf(key.front()) == kEnterCode && revealCell(game)) {
        end = GameEnd::Lost;
    } else {
        if (key == "x" || key == "X") markCell(game);
        if (key == "?") queryCell(game);
        if (key == "m" || key == "M") detectMagnetic(game);
        if (key == "f" || key == "F") {
            finishGame(game);
            end = GameEnd::Finished;
        } else if (key == "q") {
            end = GameEnd::Quit;
        }
    }
    state.keyPressed.clear();
    return end;
}

GameEnd playGame(Game& game) {
    beginPlay(game);
    for (;;) {
        while (game.state.keyPressed.empty()) game.state.keyPressed = game.console.waitKey();
        if (const auto end = handleKey(game)) return *end;
    }
}

} // namespace delvaro
