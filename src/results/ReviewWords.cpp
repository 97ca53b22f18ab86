// The review's views in words, counted from the cell states and the mine map the views are drawn from.
#include "results/ReviewWords.h"

#include "board/CellWords.h"

#include "platform/WordWriter.h"

#include <array>

namespace delvaro {

namespace {

// What the player made of a cell, for the real layout's words.
enum class Finding { None, Marked, Queried, Missed, WrongMark };

// Sorts a cell by its mine first and its state second. Missed takes a mine in any state other than
// Marked or Queried, so the exploded cell counts as missed too. A question mark on a cell without
// a mine gives None and goes unmentioned in the real layout's words.
Finding findingAt(const Minefield& field, int row, int column) {
    const float state = field.state(row, column);
    if (field.mine(row, column) <= 0) return state == CellState::Marked ? Finding::WrongMark : Finding::None;
    if (state == CellState::Marked) return Finding::Marked;
    if (state == CellState::Queried) return Finding::Queried;
    return Finding::Missed;
}

// The columns of one row that hold one kind of finding, in order.
struct Columns {
    std::array<int, kMostLineCells> at{};
    std::size_t count = 0;
    void add(int column) noexcept {
        // A column past the capacity is dropped, so count never exceeds the array's size and a
        // loop up to count stays in bounds.
        if (count < at.size()) at[count++] = column;
    }
};

// Room for a row of the layout's words: every column named once, with the four kinds' names.
constexpr std::size_t kRowRoom = 128 + kMostLineCells * 8;

} // namespace

// Counts through findingAt, as mineRowWords does, so the totals and the rows agree. Its question
// marks are only those on mines, while playerBoardWords counts every one, so the two views can
// give different numbers.
std::string mineLayoutWords(const Minefield& field) {
    long mines = 0;
    long marked = 0;
    long queried = 0;
    long wrong = 0;
    for (int row = 1; row <= field.boardRows; ++row) {
        for (int column = 1; column <= field.boardCols; ++column) {
            const Finding finding = findingAt(field, row, column);
            if (finding == Finding::WrongMark) ++wrong;
            // Both findings mean a cell without a mine, so only mines reach the counts below.
            if (finding == Finding::None || finding == Finding::WrongMark) continue;
            ++mines;
            if (finding == Finding::Marked) ++marked;
            if (finding == Finding::Queried) ++queried;
        }
    }
    WordWriter words(160);
    words.add(mines).add(mines == 1 ? " mine: " : " mines: ").add(marked).add(" marked, ").add(queried);
    // Missed is what remains of the mines: 20 mines with 12 marked and 1 queried leave 7.
    words.add(" with a question mark, ").add(mines - marked - queried).add(" missed");
    if (wrong > 0) words.add("; ").add(wrong).add(wrong == 1 ? " wrong mark" : " wrong marks");
    return words.take();
}

// One pass sorts the columns into four lists, each in ascending order, and the lists are then
// written one kind after another.
std::string mineRowWords(const Minefield& field, int row) {
    Columns marked;
    Columns queried;
    Columns missed;
    Columns wrong;
    for (int column = 1; column <= field.boardCols; ++column) {
        switch (findingAt(field, row, column)) {
        case Finding::Marked:
            marked.add(column);
            break;
        case Finding::Queried:
            queried.add(column);
            break;
        case Finding::Missed:
            missed.add(column);
            break;
        case Finding::WrongMark:
            wrong.add(column);
            break;
        case Finding::None:
            break;
        }
    }
    // The empty result lets sayActualView pass over the row without speaking.
    if (marked.count + queried.count + missed.count + wrong.count == 0) return {};
    WordWriter words(kRowRoom);
    words.add("Row ").add(row).add(": ");
    // The length after the row's prefix: once the text is longer than this, a group has been
    // written and the next needs a semicolon before it.
    const std::size_t start = words.size();
    const auto finding = [&](std::string_view singular, std::string_view plural, const Columns& columns) {
        if (columns.count == 0) return;
        if (words.size() > start) words.add("; ");
        const bool one = columns.count == 1;
        words.add(one ? singular : plural).add(one ? " at column " : " at columns ");
        for (std::size_t index = 0; index < columns.count; ++index) {
            // Columns 2, 5 and 9 come out as "2, 5 and 9", and two columns as "2 and 5".
            if (index > 0) words.add(index + 1 == columns.count ? " and " : ", ");
            words.add(columns.at[index]);
        }
    };
    finding("marked", "marked", marked);
    finding("question mark", "question marks", queried);
    finding("missed", "missed", missed);
    finding("wrong mark", "wrong marks", wrong);
    return words.take();
}

std::string playerBoardWords(const Minefield& field) {
    long uncovered = 0;
    long marked = 0;
    long queried = 0;
    long covered = 0;
    // Board rows start at 1, so row 0 means that no cell exploded.
    BoardCell exploded{0, 0};
    for (std::int16_t row = 1; row <= field.boardRows; ++row) {
        for (std::int16_t column = 1; column <= field.boardCols; ++column) {
            const float state = field.state(row, column);
            if (state == CellState::Marked) {
                ++marked;
            } else if (state == CellState::Queried) {
                ++queried;
            } else if (state == CellState::Covered) {
                ++covered;
            } else if (state == CellState::Exploded) {
                // The exploded cell is in none of the four counts; it is told by its place
                // instead.
                exploded = {row, column};
            } else {
                // Any state not named above counts as uncovered, so a new cell state would land
                // here unless it gets its own branch.
                ++uncovered;
            }
        }
    }
    WordWriter words(160);
    words.add(uncovered).add(" uncovered, ").add(marked).add(" marked, ").add(queried);
    words.add(queried == 1 ? " question mark, " : " question marks, ").add(covered).add(" covered");
    if (exploded.row > 0) {
        words.add(", exploded at row ").add(static_cast<int>(exploded.row)).add(", column ");
        words.add(static_cast<int>(exploded.column));
    }
    return words.take();
}

std::string playerRowWords(const Minefield& field, int row) {
    std::array<std::string_view, kMostLineCells> shows{};
    // Must not exceed kMostLineCells, as the loop below writes to the array without a check.
    const auto count = static_cast<std::size_t>(field.boardCols);
    for (std::size_t column = 0; column < count; ++column) {
        // The array counts columns from 0 and the board from 1.
        shows[column] = cellWords(field.state(row, static_cast<int>(column + 1)), false);
    }
    WordWriter words(16 + kMostLineCells * 28);
    // Only the first count entries are passed on, so the array's unused tail is not spoken.
    words.add("Row ").add(row).add(": ").add(cellRunWords("column", std::span(shows.data(), count)));
    return words.take();
}

} // namespace delvaro
