// The review's views in words, from small hand-made boards.
#include "results/ReviewWords.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string_view>

namespace delvaro {
namespace {

// A board from rows of characters: '*' a covered mine, 'X' a marked mine, 'x' a marked safe cell, '?' a
// queried safe cell, 'Q' a queried mine, 'E' the exploded mine, '.' covered, a digit uncovered.
Minefield boardOf(std::initializer_list<std::string_view> rows) {
    Minefield field;
    field.boardRows = static_cast<std::int16_t>(rows.size());
    // The first row sets the width, so the list needs at least one row and no later row may be
    // shorter than the first.
    field.boardCols = static_cast<std::int16_t>(rows.begin()->size());
    int row = 1;
    for (std::string_view text : rows) {
        for (int column = 1; column <= field.boardCols; ++column) {
            // The board counts rows and columns from 1, the text from 0.
            const char look = text[static_cast<std::size_t>(column - 1)];
            const bool mine = look == '*' || look == 'X' || look == 'Q' || look == 'E';
            field.mine(row, column) = mine ? 1.0f : 0.0f;
            // '*' and '.' both stay covered here; only the mine value tells them apart.
            float state = CellState::Covered;
            if (look == 'X' || look == 'x') state = CellState::Marked;
            if (look == '?' || look == 'Q') state = CellState::Queried;
            if (look == 'E') state = CellState::Exploded;
            // The digit is stored as given and not checked against the mines around it, so a board
            // may show a 1 with no mine at all.
            if (look >= '0' && look <= '8') state = static_cast<float>(look - '0');
            field.state(row, column) = state;
            if (mine) field.mineCount += 1;
        }
        ++row;
    }
    return field;
}

// Only mines count here, so the marked and queried safe cells of the third board add nothing. An
// exploded mine counts as not found: in the second board E and * make the 2.
TEST(ReviewWords, TheRealLayoutByWhatEachMineShows) {
    const struct {
        Minefield field;
        std::string words;
    } cases[] = {
        {boardOf({"X..", "..*"}), "2 mines: 1 marked, 0 with a question mark, 1 not found"},
        {boardOf({"X.Q", "E.*"}), "4 mines: 1 marked, 1 with a question mark, 2 not found"},
        {boardOf({"x?1", "..."}), "0 mines: 0 marked, 0 with a question mark, 0 not found"},
        {boardOf({"*.."}), "1 mine: 0 marked, 0 with a question mark, 1 not found"},
    };
    for (const auto& entry : cases) EXPECT_EQ(mineLayoutWords(entry.field), entry.words);
}

TEST(ReviewWords, EachRowsMinesByColumn) {
    const Minefield field = boardOf({"....", ".X..", "*.Q*", "E*X*"});
    // A row without mines gives no words at all, not a row with an empty list.
    EXPECT_EQ(mineRowWords(field, 1), "");
    EXPECT_EQ(mineRowWords(field, 2), "Row 2: a mine at column 2");
    // Covered and queried mines are listed alike, by place only.
    EXPECT_EQ(mineRowWords(field, 3), "Row 3: mines at columns 1, 3 and 4");
    EXPECT_EQ(mineRowWords(field, 4), "Row 4: mines at columns 1, 2, 3 and 4");
    EXPECT_EQ(mineRowWords(boardOf({".*.*"}), 1), "Row 1: mines at columns 2 and 4");
}

// Mines are not given away: a covered one counts with the covered cells, and marks and question
// marks count alike on mines and safe cells. The exploded cell is in none of the four counts but
// named by its place, so the second board's six cells are 1 + 1 + 2 + 1 and the explosion.
TEST(ReviewWords, ThePlayersBoardByWhatEachCellShows) {
    const struct {
        Minefield field;
        std::string words;
    } cases[] = {
        {boardOf({"X12", "..*"}), "2 uncovered, 1 marked, 0 question marks, 3 covered"},
        {boardOf({"x?0", "Q.E"}),
         "1 uncovered, 1 marked, 2 question marks, 1 covered, exploded at row 2, column 3"},
        {boardOf({"?"}), "0 uncovered, 0 marked, 1 question mark, 0 covered"},
    };
    for (const auto& entry : cases) EXPECT_EQ(playerBoardWords(entry.field), entry.words);
}

} // namespace
} // namespace delvaro
