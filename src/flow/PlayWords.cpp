// What a key did during play, in words.
#include "flow/PlayWords.h"

#include "board/CellWords.h"

namespace delvaro {

// Each function joins fixed words with the caller's values and keeps no state, so usesLeft must
// already exclude the use being reported.
std::string edgeWords(std::string_view place) {
    return "Edge. " + std::string(place);
}

std::string uncoveredWords(int count) {
    return "Uncovered: " + std::to_string(count);
}

std::string magneticWords(int count, int usesLeft) {
    return "Magnetic Detection: " + std::to_string(count) + ". " + countWords(usesLeft, "use", "uses") +
           " left";
}

std::string magneticOnMarkedWords(int usesLeft) {
    return "Magnetic Detection on a marked cell shows nothing. " + countWords(usesLeft, "use", "uses") +
           " left";
}

// Counted from 1 like the grids: {2, 5} gives "A mine at row 2, column 5 explodes".
std::string explosionWords(BoardCell cell) {
    return "A mine at row " + std::to_string(cell.row) + ", column " + std::to_string(cell.column) +
           " explodes";
}

} // namespace delvaro
