// What a key did during play, in words.
#include "flow/PlayWords.h"

#include "board/CellWords.h"

#include "platform/Speech.h"

namespace delvaro {

namespace {

std::string_view edgeName(Edge edge) {
    switch (edge) {
    case Edge::Top:
        return "Top edge";
    case Edge::Bottom:
        return "Bottom edge";
    case Edge::Left:
        return "Left edge";
    case Edge::Right:
        return "Right edge";
    }
    return "Edge";
}

std::string durationWords(long seconds) {
    const long minutes = seconds / 60;
    const std::string rest = countWords(seconds % 60, "second", "seconds");
    if (minutes == 0) return rest;
    return countWords(minutes, "minute", "minutes") + " " + rest;
}

} // namespace

std::string edgeWords(Edge edge, std::string_view place) {
    return std::string(edgeName(edge)) + ": " + std::string(place);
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

std::string explosionWords(BoardCell cell) {
    return "A mine at row " + std::to_string(cell.row) + ", column " + std::to_string(cell.column) +
           " explodes";
}

std::string summaryWords(const PlayFigures& figures) {
    std::string words = "Score " + figureWords(std::to_string(figures.score)) + ", " +
                        std::to_string(figures.marked) + " marked, ";
    if (figures.queried > 0) words += countWords(figures.queried, "question mark", "question marks") + ", ";
    return words + std::to_string(figures.covered) + " covered, " +
           countWords(figures.magneticUsesLeft, "use", "uses") + " of Magnetic Detection left, " +
           boardSizeWords(static_cast<std::int16_t>(figures.rows), static_cast<std::int16_t>(figures.columns))
               .replace(0, 1, "b") +
           ", " + durationWords(figures.secondsPlayed) + " played";
}

} // namespace delvaro
