// The board in words: what each cell state shows, the place, the board's size, counts.
#include "board/CellWords.h"

#include <gtest/gtest.h>

namespace delvaro {
namespace {

TEST(CellWords, EachStateAsTheCellShowsIt) {
    const struct {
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

TEST(CellWords, PlaceSizeAndCounts) {
    EXPECT_EQ(placeWords({3, 5}, "covered"), "Row 3, column 5: covered");
    EXPECT_EQ(placeWords({13, 36}, "8"), "Row 13, column 36: 8");
    EXPECT_EQ(boardSizeWords(6, 12), "Board of 6 rows by 12 columns");
    EXPECT_EQ(boardSizeWords(13, 36), "Board of 13 rows by 36 columns");
    EXPECT_EQ(countWords(0, "use", "uses"), "0 uses");
    EXPECT_EQ(countWords(1, "use", "uses"), "1 use");
    EXPECT_EQ(countWords(2, "use", "uses"), "2 uses");
}

} // namespace
} // namespace delvaro
