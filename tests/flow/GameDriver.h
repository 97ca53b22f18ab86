// A game driven without a window: the headless backend, a console, the program state and a score file
// in a fresh temporary directory.
#pragma once

#include "flow/Game.h"
#include "flow/PlayLoop.h"
#include "flow/Program.h"
#include "flow/StartUp.h"

#include "board/Cells.h"

#include "support/HeadlessBackend.h"
#include "support/TemporaryDirectory.h"

#include <filesystem>
#include <string>

namespace delvaro::testing {

struct GameDriver {
    TemporaryDirectory directory;
    std::filesystem::path scoreFile = directory.path() / "DELVARO.Dat";
    HeadlessBackend backend;
    Console console{backend};
    ProgramState state;
    Game game{console, state, scoreFile};

    // Answers the start-up help and skill prompts and runs start-up.
    void startUpAt(std::string_view skillAnswer) {
        backend.pressEnter();
        backend.type(skillAnswer);
        startUp(game);
    }

    // Runs one key as the program does: the play loop's tests, then the end of the game when the key ended
    // it.
    std::optional<GameEnd> press(std::string key) {
        state.keyPressed = std::move(key);
        const std::optional<GameEnd> end = handleKey(game);
        if (end) endGame(game, *end);
        return end;
    }

    // Moves the cursor cell by cell with the arrow keys' own code path.
    void moveCursorTo(int row, int column) {
        locateCursorCell(game);
        while (state.cursorRow > row) stepCursor(72);
        while (state.cursorRow < row) stepCursor(80);
        while (state.cursorCol > column) stepCursor(75);
        while (state.cursorCol < column) stepCursor(77);
    }

    // Replaces the laid mines by a hand-made field of the same size ('*' a mine).
    void layMines(std::initializer_list<std::string_view> rows) {
        Minefield& field = state.minefield;
        field.mineMap = {};
        field.mineCount = 0;
        int row = 1;
        for (std::string_view text : rows) {
            for (int column = 1; column <= static_cast<int>(text.size()); ++column) {
                if (text[static_cast<std::size_t>(column - 1)] == '*') {
                    field.mine(row, column) = 1;
                    field.mineCount += 1;
                }
            }
            ++row;
        }
    }

    const Screen& screen() const { return console.screen(); }

  private:
    void stepCursor(int code) {
        moveCursor(game, code);
        locateCursorCell(game);
    }
};

// The pixel centre of a board cell.
inline int cellCentreX(int column) {
    return cellCentre({1, static_cast<std::int16_t>(column)}).x;
}
inline int cellCentreY(int row) {
    return cellCentre({static_cast<std::int16_t>(row), 1}).y;
}

} // namespace delvaro::testing
