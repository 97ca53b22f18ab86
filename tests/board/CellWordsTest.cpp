// The board in words: what each cell state shows, the place, lines of cells, the neighbours, the size.
#include "board/CellWords.h"

#include "board/Cells.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string_view>

namespace delvaro {
namespace {

// A board as the player sees it, from rows of characters: '.' covered, 'x' marked, '?' question mark,
// 'M' Magnetic Detection's M, 'E' exploded, a digit uncovered; the cursor at (row, column).
BoardView viewOf(std::initializer_list<std::string_view> rows, int cursorRow, int cursorColumn) {
    BoardView view;
    // The first row sets the width, so the list needs at least one row, and the rows must be
    // equally long for the cells to fall in their places.
    view.rows = static_cast<int>(rows.size());
    view.columns = static_cast<int>(rows.begin()->size());
    view.cursorRow = cursorRow;
    view.cursorColumn = cursorColumn;
    // Runs on across the rows without a gap, so cell (r, c) lands at (r - 1) * columns + c - 1. On
    // a board 4 wide, cell (2, 1) is entry 4.
    std::size_t index = 0;
    for (std::string_view text : rows) {
        for (const char look : text) {
            // The state for '.', and for any character not matched below. 'M' keeps it too, which
            // makes it a covered cell with the magnetic flag set.
            std::uint8_t state = 13;
            if (look == 'x') state = 9;
            if (look == '?') state = 10;
            if (look == 'E') state = 14;
            // The digit's own value is the state: '8' gives 8. A '9' is no count here and would
            // stay 13.
            if (look >= '0' && look <= '8') state = static_cast<std::uint8_t>(look - '0');
            view.states[index] = state;
            view.magnetic[index] = look == 'M';
            ++index;
        }
    }
    return view;
}

TEST(CellWords, EachStateAsTheCellShowsIt) {
    const struct {
        // A float here, though viewOf writes the states as bytes. A count of 3 must still be said
        // as "3", with no decimals.
        float state;
        bool magnetic;
        std::string words;
    } cases[] = {
        {CellState::Covered, false, "covered"},
        {CellState::Marked, false, "marked"},
        {CellState::Queried, false, "question mark"},
        {CellState::Exploded, false, "exploded"},
        {0, false, "0"},
        {3, false, "3"},
        {8, false, "8"},
        // Magnetic Detection's M stands over a covered cell and over a count alike.
        {CellState::Covered, true, "magnetic"},
        {2, true, "magnetic"},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(cellWords(entry.state, entry.magnetic), entry.words)
            << entry.state << " " << entry.magnetic;
    }
}

TEST(CellWords, WhatTheCellShowsComesFirstThenOnlyThePlaceThatChanged) {
    EXPECT_EQ(placeWords({3, 5}, "covered"), "covered, row 3, column 5");
    // Never "thirty-six eight": the count is said apart from the place.
    EXPECT_EQ(placeWords({12, 36}, "8"), "8, row 12, column 36");
    // A move along a row changes only the column, so the row is left unsaid; the next line is the
    // same for a move along a column.
    EXPECT_EQ(columnMoveWords("covered", 6), "covered, column 6");
    EXPECT_EQ(rowMoveWords("2", 4), "2, row 4");
    EXPECT_EQ(boardSizeWords(6, 12), "Board of 6 rows by 12 columns");
    EXPECT_EQ(boardSizeWords(13, 36), "Board of 13 rows by 36 columns");
    // Zero takes the plural; only 1 takes the singular.
    EXPECT_EQ(countWords(0, "use", "uses"), "0 uses");
    EXPECT_EQ(countWords(1, "use", "uses"), "1 use");
    EXPECT_EQ(countWords(2, "use", "uses"), "2 uses");
}

// Equal neighbours join into one run, and the noun is said once, plural only if the first run is
// longer than one cell. Four covered cells, a 1 and a mark give "columns 1 to 4 covered, 5: 1, 6:
// marked". A colon follows a single cell's number, and also a run's numbers when a count comes
// next, so "2 to 4: 0" can't be heard as "2 to 4 0".
TEST(CellWords, ALineOfCellsWithItsRunsSqueezed) {
    const struct {
        std::vector<std::string_view> shows;
        std::string words;
    } cases[] = {
        {{"covered"}, "column 1: covered"},
        {{"covered", "covered", "covered", "covered", "1", "marked"},
         "columns 1 to 4 covered, 5: 1, 6: marked"},
        {{"1", "covered", "covered"}, "column 1: 1, 2 to 3 covered"},
        // A run of counts keeps its last number apart from the count.
        {{"marked", "0", "0", "0", "2", "2"}, "column 1: marked, 2 to 4: 0, 5 to 6: 2"},
        {{"question mark", "question mark", "magnetic"}, "columns 1 to 2 question mark, 3: magnetic"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(cellRunWords("column", entry.shows), entry.words) << entry.words;
    // The caller's noun decides the wording, so the same function serves for reading down a
    // column.
    const std::vector<std::string_view> column = {"covered", "covered"};
    EXPECT_EQ(cellRunWords("row", column), "rows 1 to 2 covered");
}

TEST(CellWords, TheNeighboursClockwiseFromAboveWithTheEdgesBeyondTheBoard) {
    // The cursor is on the 2 in the middle row, which the words leave out, since they tell only of
    // the eight cells around it.
    const BoardView board = viewOf({"1x?.", "M2..", "0E8."}, 2, 2);
    EXPECT_EQ(neighbourWords(board),
              "up: marked, up right: question mark, right: covered, down right: 8, down: "
              "exploded, down left: 0, left: magnetic, up left: 1");
    // Corners show that the edges are found by row and column, not by position in the flat array.
    // From (1, 1), down left is row 2, column 0, which would work out as entry 3, the covered cell
    // at the far end of row 1; it must be "edge". From (3, 4), up right would likewise land on
    // entry 8, the 0 that starts row 3.
    const struct {
        int row;
        int column;
        std::string words;
    } corners[] = {
        {1, 1,
         "up: edge, up right: edge, right: marked, down right: 2, down: magnetic, down left: edge, left: "
         "edge, up left: edge"},
        {3, 4,
         "up: covered, up right: edge, right: edge, down right: edge, down: edge, down left: edge, left: 8, "
         "up left: covered"},
    };
    for (const auto& corner : corners) {
        EXPECT_EQ(neighbourWords(viewOf({"1x?.", "M2..", "0E8."}, corner.row, corner.column)), corner.words);
    }
}

TEST(CellWords, TheCursorsRowAndColumn) {
    // Unlike the neighbours, these lines include the cursor's own cell, here the 2 at the end of
    // row 2. Column 4 is read a board's width apart, at entries 3, 7 and 11: covered, 2, magnetic.
    const BoardView board = viewOf({"....", "0012", "x..M"}, 2, 4);
    EXPECT_EQ(cursorRowWords(board), "Row 2: columns 1 to 2: 0, 3: 1, 4: 2");
    EXPECT_EQ(cursorColumnWords(board), "Column 4: row 1: covered, 2: 2, 3: magnetic");
    // A row that opens with a single cell keeps the singular "column 1", though a run follows it.
    const BoardView corner = viewOf({"....", "0012", "x..M"}, 3, 1);
    EXPECT_EQ(cursorRowWords(corner), "Row 3: column 1: marked, 2 to 3 covered, 4: magnetic");
    EXPECT_EQ(cursorColumnWords(corner), "Column 1: row 1: covered, 2: 0, 3: marked");
}

} // namespace
} // namespace delvaro
