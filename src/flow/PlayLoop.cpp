// The play loop: the start of a game, the cursor, the key tests, the score field.
#include "flow/PlayLoop.h"

#include "flow/CellCommands.h"
#include "flow/PlayWords.h"

#include "board/HelpPanel.h"

#include "board/CellWords.h"
#include "board/Cells.h"

#include "platform/NumberText.h"
#include "platform/TextLayout.h"

#include <optional>

namespace delvaro {

namespace {

constexpr int kUpCode = 72;
constexpr int kDownCode = 80;
constexpr int kLeftCode = 75;
constexpr int kRightCode = 77;
constexpr int kEnterCode = 13;

PixelPoint cursorCentre(const ProgramState& state) {
    return {state.cursorX, roundHalfEven(state.cursorY)};
}

// The cursor is the cover sprite XORed over the cell: drawing and erasing are the same put.
void toggleCursor(Game& game) {
    const PixelPoint corner = spriteCorner(cursorCentre(game.state));
    game.screen().putSprite(corner.x, corner.y, game.state.cellSprites.coverSprite, PutAction::Xor);
}

int codeOf(char character) {
    return static_cast<unsigned char>(character);
}

bool isArrowCode(int code) {
    return code == kUpCode || code == kDownCode || code == kLeftCode || code == kRightCode;
}

} // namespace

void moveCursor(Game& game, int keyCode) {
    ProgramState& state = game.state;
    const PixelPoint first = cellCentre({1, 1});
    const PixelPoint last = cellCentre({state.minefield.boardRows, state.minefield.boardCols});
    // The cursor moves one cell unless it stands at that edge of the board: no wrap, no sound.
    bool canMove = false;
    int stepX = 0;
    int stepY = 0;
    switch (keyCode) {
    case kUpCode:
        canMove = state.cursorY != static_cast<float>(first.y);
        stepY = -BoardGeometry::cellHeight;
        break;
    case kDownCode:
        canMove = state.cursorY < static_cast<float>(last.y);
        stepY = BoardGeometry::cellHeight;
        break;
    case kLeftCode:
        canMove = state.cursorX != first.x;
        stepX = -BoardGeometry::cellWidth;
        break;
    case kRightCode:
        canMove = state.cursorX < last.x;
        stepX = BoardGeometry::cellWidth;
        break;
    default:
        return;
    }
    if (!canMove) return;
    toggleCursor(game);
    state.cursorX = static_cast<std::int16_t>(state.cursorX + stepX);
    state.cursorY += static_cast<float>(stepY);
    toggleCursor(game);
}

std::string cursorPlaceWords(const ProgramState& state) {
    const BoardCell cell = cellAt(cursorCentre(state));
    const bool magnetic =
        state.magneticShown[static_cast<std::size_t>(cell.row)][static_cast<std::size_t>(cell.column)];
    return placeWords(cell, cellWords(state.minefield.state(cell.row, cell.column), magnetic));
}

BoardView boardView(const ProgramState& state) {
    BoardView view;
    view.rows = state.minefield.boardRows;
    view.columns = state.minefield.boardCols;
    const BoardCell cursor = cellAt(cursorCentre(state));
    view.cursorRow = cursor.row;
    view.cursorColumn = cursor.column;
    view.left = BoardGeometry::gridLeft;
    view.top = BoardGeometry::gridTop;
    view.cellWidth = BoardGeometry::cellWidth;
    view.cellHeight = BoardGeometry::cellHeight;
    std::size_t index = 0;
    for (int row = 1; row <= view.rows; ++row) {
        for (int column = 1; column <= view.columns; ++column, ++index) {
            view.states[index] = static_cast<std::uint8_t>(state.minefield.state(row, column));
            view.magnetic[index] =
                state.magneticShown[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
        }
    }
    return view;
}

void locateCursorCell(Game& game) {
    ProgramState& state = game.state;
    const BoardCell cell = cellAt(cursorCentre(state));
    state.cursorRow = cell.row;
    state.cursorCol = cell.column;
    game.screen().locateText(cellTextPosition(cell));
}

void showScore(Game& game) {
    Screen& screen = game.screen();
    screen.locateText(kScoreFieldAt);
    screen.printItem("         ", Separator::EndLine);
    screen.locateText(kScoreFieldAt);
    screen.printItem("Score", Separator::Stay);
    screen.printItem(game.state.outcome.score, Separator::EndLine);
}

void placeCursorAtStart(Game& game) {
    ProgramState& state = game.state;
    // With no start cell the cursor stays on cell (1, 1), where start-up put it, and is drawn there too,
    // so the player sees it and the first move does not leave a black square behind.
    if (const auto start = findStartCell(state.minefield)) placeCursorOn(state, *start);
    toggleCursor(game);
}

void beginPlay(Game& game) {
    ProgramState& state = game.state;
    Screen& screen = game.screen();
    Minefield& field = state.minefield;

    placeMines(field, game.console.random(), game.console.clockSeconds(), state.mineDensity);
    drawGrid(screen, state.geometry, field.boardRows, field.boardCols);
    game.console.speech().say(boardSizeWords(field.boardRows, field.boardCols), SpeechKind::Queued);
    placeCursorAtStart(game);
    coverAllCells(field);
    game.console.speech().sayPlace(cursorPlaceWords(state), SpeechKind::Queued);
    state.outcome.startTime = game.console.clockSeconds();
    screen.locateText(kHelpLineAt);
    screen.printItem("Press [H] for Help", Separator::Stay);
    state.outcome.lostFlag = 0;
}

std::optional<GameEnd> handleKey(Game& game) {
    ProgramState& state = game.state;
    const std::string& key = state.keyPressed;
    std::optional<GameEnd> end;
    // Every test looks at the same key, so one key can run more than one action: the shifted letters
    // H, P, K and M carry the codes of the arrows and move the cursor as well. The commands' keys differ,
    // so one key runs at most one command.
    const int lastCode = codeOf(key.back());
    const PixelPoint before = cursorCentre(state);
    if (lastCode == kUpCode) moveCursor(game, kUpCode);
    if (lastCode == kDownCode) moveCursor(game, kDownCode);
    if (lastCode == kLeftCode) moveCursor(game, kLeftCode);
    if (lastCode == kRightCode) moveCursor(game, kRightCode);
    if (isArrowCode(lastCode)) {
        const std::string place = cursorPlaceWords(state);
        const bool moved = cursorCentre(state) != before;
        game.console.speech().sayPlace(moved ? place : edgeWords(place), SpeechKind::Interrupting);
    }
    // The repeat key changes nothing on the screen.
    if (key == kRepeatKey) game.console.speech().repeat(cursorPlaceWords(state));
    if (key == "h" || key == "H") showHelp(game.console);
    if (codeOf(key.front()) == kEnterCode) end = revealCell(game);
    if (key == "x" || key == "X") markCell(game);
    if (key == "?") queryCell(game);
    if (key == "m" || key == "M") detectMagnetic(game);
    if (key == "f" || key == "F") end = finishGame(game);
    if (key == "q") end = GameEnd::Quit;
    state.keyPressed.clear();
    return end;
}

GameEnd playGame(Game& game) {
    beginPlay(game);
    for (;;) {
        game.console.showBoard(boardView(game.state));
        game.console.showPrompt(Prompt::Play);
        while (game.state.keyPressed.empty()) game.state.keyPressed = game.console.waitKey();
        if (const auto end = handleKey(game)) {
            game.console.showBoard(boardView(game.state));
            game.console.showPrompt(Prompt::None);
            return *end;
        }
    }
}

} // namespace delvaro
