// A player who only hears the game: it is given the words the game said since its last key, never the
// screen or the game's state, and answers with its next key. It answers the prompts, plays by deduction
// from the counts it heard, reads the whole board now and then with the row key, and keeps the board it
// rebuilt from the words alone, so that a test can hold it against the board drawn.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace delvaro::testing {

class EarPlayer {
  public:
    // What a cell showed, as the words said it.
    enum class Shows { Unknown, Covered, Marked, Queried, Magnetic, Exploded, Count };
    struct Cell {
        Shows shows = Shows::Unknown;
        int count = 0;
        bool operator==(const Cell&) const = default;
    };

    // The words heard since the last key, in order; the key to press next (in the PC form).
    std::string nextKey(const std::vector<std::string>& heard);

    // Called each time a reading of the whole board, row by row, is complete.
    std::function<void(const EarPlayer&)> onBoardRead;

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    int cursorRow() const { return cursorRow_; }
    int cursorColumn() const { return cursorColumn_; }
    const Cell& cell(int row, int column) const { return board_[index(row, column)]; }
    int boardReads() const { return boardReads_; }
    // The score table's rows as heard, and whether the player gave up for want of a deduction.
    const std::vector<std::string>& tableRows() const { return tableRows_; }
    bool gaveUp() const { return gaveUp_; }
    // Every line heard that the player could not make sense of where it expected an answer.
    const std::vector<std::string>& puzzles() const { return puzzles_; }

  private:
    enum class Phase { StartUp, Play, After };
    struct Constraint {
        std::vector<int> cells;
        int mines = 0;
    };

    std::size_t index(int row, int column) const {
        return static_cast<std::size_t>((row - 1) * columns_ + (column - 1));
    }
    void hear(const std::string& line);
    void hearPlace(const std::string& words);
    void hearRow(const std::string& words);
    std::string playKey();
    std::string stepTowards(int row, int column) const;
    void deduce();
    std::vector<int> around(int row, int column, bool withItself) const;

    Phase phase_ = Phase::StartUp;
    std::vector<std::string> planned_;
    std::string lastKey_;
    int rows_ = 0;
    int columns_ = 0;
    int cursorRow_ = 0;
    int cursorColumn_ = 0;
    std::vector<Cell> board_;
    // What the player worked out: 1 a mine, 0 safe, -1 not known.
    std::vector<int> known_;
    std::vector<Constraint> magneticCounts_;
    bool detected_ = false;
    bool queried_ = false;
    bool readPending_ = false;
    bool reading_ = false;
    int readRow_ = 0;
    int commandsSinceRead_ = 0;
    int boardReads_ = 0;
    bool finished_ = false;
    bool gaveUp_ = false;
    std::vector<std::string> tableRows_;
    std::vector<std::string> puzzles_;
};

} // namespace delvaro::testing
