// A whole session for the replay tests, as a script of keys and clock changes for the headless backend:
// two games, the first lost on a mine after Magnetic Detection, help, a ? and a mark, the second left with q.
#pragma once

#include "minefield/Minefield.h"
#include "platform/Random.h"

#include "support/FieldBuilder.h"
#include "support/HeadlessBackend.h"

#include <gtest/gtest.h>

namespace delvaro::testing {

inline void queueMoves(HeadlessBackend& backend, BoardCell& at, BoardCell to) {
    for (; at.row > to.row; --at.row) backend.addKey({'\0', 72});
    for (; at.row < to.row; ++at.row) backend.addKey({'\0', 80});
    for (; at.column > to.column; --at.column) backend.addKey({'\0', 75});
    for (; at.column < to.column; ++at.column) backend.addKey({'\0', 77});
}

// Game 1, Beginner at 10:00:00 on a table holding BOB: Magnetic Detection on the start cell, help, a mine
// with ?, another marked with X, then Enter on a third mine at 10:00:30: the explosion, both views of
// the review, the name ANN, BOB deleted, run again. Game 2, Novice at 11:00:00: a few moves, q, then Q.
// Hidden at the deletion prompt when asked, where the game then saves the table as shown.
inline void scriptSession(HeadlessBackend& backend, bool hiddenAtDeletionPrompt = false) {
    RandomGenerator planner;
    backend.setClock({10, 0, 0, 0});
    backend.pressEnter();
    backend.type("1");
    Minefield first;
    first.boardRows = 6;
    first.boardCols = 12;
    placeMines(first, planner, 36000.0f, 1.13f);
    BoardCell at = *findStartCell(first);
    const std::vector<BoardCell> mines = testing::minesOf(first);
    ASSERT_GE(mines.size(), 3u);
    // In lower case: the shifted M carries the Right arrow's code, and moves the cursor as well.
    backend.type("m", false);
    backend.pressEnter(); // Magnetic Detection's pause
    backend.type("h", false);
    backend.pressEnter(); // the help panel's
    queueMoves(backend, at, mines[0]);
    backend.type("?", false);
    queueMoves(backend, at, mines[1]);
    backend.type("x", false);
    queueMoves(backend, at, mines.back());
    backend.setClockLater({10, 0, 30, 0});
    backend.pressEnter();
    backend.pressEnter(); // the review's first prompt: the real layout
    backend.type("a", false);
    backend.type("X", false);
    backend.type("ANN");
    if (hiddenAtDeletionPrompt) backend.hideLater();
    backend.type("BOB");
    backend.pressEnter();
    backend.type("r");
    backend.setClockLater({11, 0, 0, 0});
    backend.pressEnter();
    backend.type("2");
    backend.addKey({'\0', 80});
    backend.addKey({'\0', 75});
    backend.type("q", false);
    backend.type("Q");
}

} // namespace delvaro::testing
