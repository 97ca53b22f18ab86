// The review's views in words, counted from the cell states and the mine map the views are drawn from.
#include "results/ReviewWords.h"

#include "board/CellWords.h"

#include <vector>

namespace delvaro {

namespace {

// What the player made of a cell, for the real layout's words.
enum class Finding { None, Marked, Queried, Missed, WrongMark };

Finding findingAt(const Minefield& field, int row, int column) {
    const float state = field.state(row, column);
    if (field.mine(row, column) <= 0) return state == CellState::Marked ? Finding::WrongMark : Finding::None;
    if (state == CellState::Marked) return Finding::Marked;
    if (state == CellState::Queried) return Finding::Queried;
    return Finding::Missed;
}

// "marked at column 2", "missed at columns 4 and 6": empty when there are none.
std::string findingWords(std::string_view singular, std::string_view plural,
                         const std::vector<int>& columns) {
    if (columns.empty()) return {};
    const bool one = columns.size() == 1;
    return std::string(one ? singular : plural) + (one ? " at column " : " at columns ") + listWords(columns);
}

} // namespace

std::string mineLayoutWords(const Minefield& field) {
    long mines = 0;
    long marked = 0;
    long queried = 0;
    long wrong = 0;
    for (int row = 1; row <= field.boardRows; ++row) {
        for (int column = 1; column <= field.boardCols; ++column) {
            const Finding finding = findingAt(field, row, column);
            if (finding == Finding::WrongMark) ++wrong;
            if (finding == Finding::None || finding == Finding::WrongMark) continue;
            ++mines;
            if (finding == Finding::Marked) ++marked;
            if (finding == Finding::Queried) ++queried;
        }
    }
    std::string words = countWords(mines, "mine", "mines") + ": " + std::to_string(marked) + " marked, " +
                        std::to_string(queried) + " with a question mark, " +
                        std::to_string(mines - marked - queried) + " missed";
    if (wrong > 0) words += "; " + countWords(wrong, "wrong mark", "wrong marks");
    return words;
}

std::string mineRowWords(const Minefield& field, int row) {
    std::vector<int> marked;
    std::vector<int> queried;
    std::vector<int> missed;
    std::vector<int> wrong;
    for (int column = 1; column <= field.boardCols; ++column) {
        switch (findingAt(field, row, column)) {
        case Finding::Marked:
            marked.push_back(column);
            break;
        case Finding::Queried:
            queried.push_back(column);
            break;
        case Finding::Missed:
            missed.push_back(column);
            break;
        case Finding::WrongMark:
            wrong.push_back(column);
            break;
        case Finding::None:
            break;
        }
    }
    std::string words;
    for (const std::string& part :
         {findingWords("marked", "marked", marked), findingWords("question mark", "question marks", queried),
          findingWords("missed", "missed", missed), findingWords("wrong mark", "wrong marks", wrong)}) {
        if (part.empty()) continue;
        words += words.empty() ? "Row " + std::to_string(row) + ": " : "; ";
        words += part;
    }
    return words;
}

std::string playerBoardWords(const Minefield& field) {
    long uncovered = 0;
    long marked = 0;
    long queried = 0;
    long covered = 0;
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
                exploded = ", exploded at row " + std::to_string(row) + ", column " + std::to_string(column);
            } else {
                ++uncovered;
            }
        }
    }
    return std::to_string(uncovered) + " uncovered, " + std::to_string(marked) + " marked, " +
           countWords(queried, "question mark", "question marks") + ", " + std::to_string(covered) +
           " covered" + exploded;
}

std::string playerRowWords(const Minefield& field, int row) {
    std::vector<std::string> shows;
    for (int column = 1; column <= field.boardCols; ++column)
        shows.push_back(cellWords(field.state(row, column), false));
    return "Row " + std::to_string(row) + ": " + cellRunWords("column", shows);
}

} // namespace delvaro
