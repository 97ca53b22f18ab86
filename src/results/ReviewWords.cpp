// The review's views in words, counted from the cell states and the mine map the views are drawn from.
#include "results/ReviewWords.h"

#include "board/CellWords.h"

#include <vector>

namespace delvaro {

namespace {

// "2", "2 and 5", "2, 5 and 9".
std::string listWords(const std::vector<int>& numbers) {
    std::string words;
    for (std::size_t index = 0; index < numbers.size(); ++index) {
        // The last number is joined by " and ", the ones between by a comma: with three numbers,
        // index 1 gets ", " and index 2 gets " and "; with two, index 1 is already the last. A
        // single number gets no joiner.
        if (index > 0) words += index + 1 == numbers.size() ? " and " : ", ";
        words += std::to_string(numbers[index]);
    }
    return words;
}

} // namespace

std::string mineLayoutWords(const Minefield& field) {
    long mines = 0;
    long marked = 0;
    long queried = 0;
    for (int row = 1; row <= field.boardRows; ++row) {
        for (int column = 1; column <= field.boardCols; ++column) {
            // Cells without a mine are passed over before their state is read, so a mark set on a
            // wrong cell is not counted here. The test matches the one drawActualView draws mines
            // by, which keeps the spoken and drawn layouts the same.
            if (field.mine(row, column) <= 0) continue;
            ++mines;
            const float state = field.state(row, column);
            if (state == CellState::Marked) ++marked;
            if (state == CellState::Queried) ++queried;
        }
    }
    // What is left counts as not found, whatever its state, the exploded mine included: 20 mines
    // with 12 marked and 1 queried leave 7.
    return countWords(mines, "mine", "mines") + ": " + std::to_string(marked) + " marked, " +
           std::to_string(queried) + " with a question mark, " + std::to_string(mines - marked - queried) +
           " not found";
}

std::string mineRowWords(const Minefield& field, int row) {
    std::vector<int> columns;
    for (int column = 1; column <= field.boardCols; ++column) {
        if (field.mine(row, column) > 0) columns.push_back(column);
    }
    // The empty text tells sayActualView to say nothing for this row.
    if (columns.empty()) return {};
    const std::string start = "Row " + std::to_string(row) + ": ";
    if (columns.size() == 1) return start + "a mine at column " + listWords(columns);
    return start + "mines at columns " + listWords(columns);
}

std::string playerBoardWords(const Minefield& field) {
    long uncovered = 0;
    long marked = 0;
    long queried = 0;
    long covered = 0;
    // Stays empty when no cell exploded, so the sentence then ends at the covered count.
    std::string exploded;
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
                // The exploded cell is named here and enters none of the four counts.
                exploded = ", exploded at row " + std::to_string(row) + ", column " + std::to_string(column);
            } else {
                // Every state not tested above lands here, so a new cell state would be told as
                // uncovered unless it gets its own branch.
                ++uncovered;
            }
        }
    }
    return std::to_string(uncovered) + " uncovered, " + std::to_string(marked) + " marked, " +
           countWords(queried, "question mark", "question marks") + ", " + std::to_string(covered) +
           " covered" + exploded;
}

} // namespace delvaro
