// The play loop: the start of a game, the cursor, the key tests, the score field.
#include "flow/PlayLoop.h"

#include "flow/CellCommands.h"
#include "flow/PlayWords.h"

#include "board/HelpPanel.h"

#include "board/CellWords.h"
#include "board/Cells.h"

#include "platform/NumberText.h"
#include "platform/TextLayout.h"

#include <algorithm>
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

BoardCell cursorCell(const ProgramState& state) {
    return cellAt(cursorCentre(state));
}

std::string_view cursorCellWords(const ProgramState& state) {
    const BoardCell cell = cursorCell(state);
    const bool magnetic =
        state.magneticShown[static_cast<std::size_t>(cell.row)][static_cast<std::size_t>(cell.column)];
    return cellWords(state.minefield.state(cell.row, cell.column), magnetic);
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

Edge edgeOf(int arrowCode) {
    switch (arrowCode) {
    case kUpCode:
        return Edge::Top;
    case kDownCode:
        return Edge::Bottom;
    case kLeftCode:
        return Edge::Left;
    default:
        return Edge::Right;
    }
}

bool isQueryKey(std::string_view key) {
    return key == kRepeatKey || key == kNeighboursKey || key == kRowKey || key == kColumnKey ||
           key == kSummaryKey;
}

// Every key the play loop acts on: an arrow's code last (the shifted letters H, P, K and M too), a query
// key, or a command's key. Any other key does nothing, and says nothing.
bool isActedOn(std::string_view key) {
    if (key.empty()) return false;
    if (isArrowCode(static_cast<unsigned char>(key.back())) || isQueryKey(key)) return true;
    if (static_cast<unsigned char>(key.front()) == kEnterCode) return true;
    return key == "h" || key == "H" || key == "x" || key == "X" || key == "?" || key == "m" || key == "M" ||
           key == "f" || key == "F" || key == "q";
}

// The new place after an arrow: only what changed of it, or at an edge which edge and the whole place.
std::string movedPlaceWords(const ProgramState& state, int arrowCode, bool moved) {
    const BoardCell cell = cursorCell(state);
    if (!moved) return edgeWords(edgeOf(arrowCode), cursorPlaceWords(state));
    if (arrowCode == kLeftCode || arrowCode == kRightCode)
        return columnMoveWords(cursorCellWords(state), cell.column);
    return rowMoveWords(cursorCellWords(state), cell.row);
}

// The query keys: each reads the board as the player sees it, and changes nothing.
void answerQuery(Game& game, std::string_view key) {
    Speech& speech = game.console.speech();
    const ProgramState& state = game.state;
    if (key == kRepeatKey) {
        speech.repeat(cursorPlaceWords(state));
        return;
    }
    const BoardView board = boardView(state);
    if (key == kNeighboursKey) speech.say(neighbourWords(board), SpeechKind::Queued);
    if (key == kRowKey) speech.say(cursorRowWords(board), SpeechKind::Queued);
    if (key == kColumnKey) speech.say(cursorColumnWords(board), SpeechKind::Queued);
    if (key == kSummaryKey) {
        speech.say(summaryWords(playFigures(state, game.console.clockSeconds())), SpeechKind::Queued);
    }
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
    return placeWords(cursorCell(state), cursorCellWords(state));
}

PlayFigures playFigures(const ProgramState& state, float clockSeconds) {
    PlayFigures figures;
    figures.score = state.outcome.score;
    const Minefield& field = state.minefield;
    for (int row = 1; row <= field.boardRows; ++row) {
        for (int column = 1; column <= field.boardCols; ++column) {
            const float cell = field.state(row, column);
            if (cell == CellState::Marked) ++figures.marked;
            if (cell == CellState::Queried) ++figures.queried;
            if (cell == CellState::Covered) ++figures.covered;
        }
    }
    figures.magneticUsesLeft = std::max(0, kMagneticLimit - static_cast<int>(state.magneticUses));
    figures.rows = field.boardRows;
    figures.columns = field.boardCols;
    // The clock runs from midnight: a game played across it goes on counting.
    float played = clockSeconds - state.outcome.startTime;
    if (played < 0) played += 86400.0f;
    figures.secondsPlayed = static_cast<long>(played);
    return figures;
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
    game.console.speech().sayOnce(kQueryKeysWords, SpeechKind::Queued);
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
    Speech& speech = game.console.speech();
    // A key the game acts on cuts off whatever is still being said; all it says itself follows in order,
    // so that Shift+M's new place is heard before its count.
    if (isActedOn(key)) speech.cutOffNext();
    const PixelPoint before = cursorCentre(state);
    if (lastCode == kUpCode) moveCursor(game, kUpCode);
    if (lastCode == kDownCode) moveCursor(game, kDownCode);
    if (lastCode == kLeftCode) moveCursor(game, kLeftCode);
    if (lastCode == kRightCode) moveCursor(game, kRightCode);
    if (isArrowCode(lastCode)) {
        speech.sayPlace(movedPlaceWords(state, lastCode, cursorCentre(state) != before), SpeechKind::Queued);
    }
    // The query keys change nothing on the screen.
    if (isQueryKey(key)) answerQuery(game, key);
    if (key == "h" || key == "H") {
        showHelp(game.console);
        // Enter closed the help: its words are gone with it, and the place is said again over them.
        speech.forgetLastWords();
        speech.sayPlace(cursorPlaceWords(state), SpeechKind::Queued);
    }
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
