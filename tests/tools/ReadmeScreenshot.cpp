// Plays the start of a Novice game through the headless backend and writes its screen as a PNG: the
// README's screenshot. Usage: delvaro_readme_screenshot OUTPUT.png
#include "flow/Game.h"
#include "flow/PlayLoop.h"
#include "flow/StartUp.h"

#include "support/HeadlessBackend.h"
#include "support/PngImage.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace delvaro;

// The picture comes from real play: start-up runs on input queued beforehand, then keys go one at
// a time straight to the game's key handler. A walk over the cells around the starting cursor
// looks up each cell's mine first and chooses the key by it. The screen is saved once the cursor
// has left the walked area.
std::string arrow(int code) {
    // The braces make a string of exactly two characters, a zero and then the code, so arrow(72)
    // has length 2. Built from a C string, it would end at the zero and be empty.
    return std::string{'\0', static_cast<char>(code)};
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: delvaro_readme_screenshot OUTPUT.png\n");
        return 2;
    }
    testing::HeadlessBackend backend;
    backend.setClock({10, 0, 0, 0});
    auto console = std::make_unique<Console>(backend);
    auto state = std::make_unique<ProgramState>();
    const std::filesystem::path noScoreFile =
        std::filesystem::temp_directory_path() / "delvaro-readme-none.Dat";
    Game game{*console, *state, noScoreFile};

    backend.pressEnter();
    backend.type("2");
    startUp(game);
    beginPlay(game);

    // Uncover the safe cells around the start, mark the mines met on the way, and query one.
    Minefield& field = state->minefield;
    locateCursorCell(game);
    const int startRow = state->cursorRow;
    const int startColumn = state->cursorCol;
    const auto press = [&](std::string key) {
        state->keyPressed = std::move(key);
        handleKey(game);
    };
    // Moves by counted key presses: from row 5 to row 3 it presses Up (72) twice, and the Down
    // loop then has nothing to do. The cursor's cell is located first because the counts start
    // from it.
    const auto goTo = [&](int row, int column) {
        locateCursorCell(game);
        for (int r = state->cursorRow; r > row; --r) press(arrow(72));
        for (int r = state->cursorRow; r < row; ++r) press(arrow(80));
        for (int c = state->cursorCol; c > column; --c) press(arrow(75));
        for (int c = state->cursorCol; c < column; ++c) press(arrow(77));
    };
    bool queried = false;
    // The walk covers three rows and five columns each way, cut off at the board's edges: with
    // startRow 2 it runs from max(1, -1) = 1 to row 5.
    for (int row = std::max(1, startRow - 3); row <= std::min<int>(field.boardRows, startRow + 3); ++row) {
        for (int column = std::max(1, startColumn - 5);
             column <= std::min<int>(field.boardCols, startColumn + 5); ++column) {
            goTo(row, column);
            if (field.mine(row, column) == 0) {
                press("\r");
            } else if (!queried && row > startRow) {
                press("?");
                queried = true;
            } else {
                press("X");
            }
        }
    }
    goTo(startRow, startColumn + 6);
    testing::writeScreenPng(console->screen().pixels(), argv[1]);
    return 0;
}
