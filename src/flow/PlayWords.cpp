// What a key did during play, in words.
#include "flow/PlayWords.h"

#include "platform/WordWriter.h"

namespace delvaro {

namespace {

// Builds the sentences spoken for what a key did. Each public function fills a WordWriter of its
// own from its arguments and returns the text with take, so no state passes between calls. The
// duration and uses-left helpers append to the caller's writer, so they must be called at their
// place in the sentence.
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
    // Reached only by a value that matches no case.
    return "Edge";
}

// "5 seconds", "1 minute 5 seconds".
void writeDuration(WordWriter& words, long seconds) {
    const long minutes = seconds / 60;
    // Minutes are left out below 60 seconds, but seconds are said even at zero: 120 gives "2
    // minutes 0 seconds". Hours are not split off, so 3700 gives "61 minutes 40 seconds".
    if (minutes > 0) words.add(minutes).add(minutes == 1 ? " minute " : " minutes ");
    words.add(seconds % 60).add(seconds % 60 == 1 ? " second" : " seconds");
}

// "2 uses left", "1 use left".
void writeUsesLeft(WordWriter& words, int usesLeft) {
    // The caller adds "left", because the summary puts "of Magnetic Detection" before it.
    words.add(usesLeft).add(usesLeft == 1 ? " use" : " uses");
}

} // namespace

std::string edgeWords(Edge edge, std::string_view place) {
    WordWriter words(32 + place.size());
    words.add(edgeName(edge)).add(": ").add(place);
    return words.take();
}

std::string uncoveredWords(int count) {
    WordWriter words(24);
    words.add("Uncovered: ").add(count);
    return words.take();
}

std::string magneticWords(int count, int usesLeft) {
    WordWriter words(64);
    words.add("Magnetic Detection: ").add(count).add(". ");
    writeUsesLeft(words, usesLeft);
    words.add(" left");
    return words.take();
}

std::string magneticOnMarkedWords(int usesLeft) {
    WordWriter words(80);
    // detectMagnetic counts the use before it looks for the mark, so usesLeft already excludes
    // this one.
    words.add("Magnetic Detection on a marked cell shows nothing. ");
    writeUsesLeft(words, usesLeft);
    words.add(" left");
    return words.take();
}

std::string explosionWords(BoardCell cell) {
    WordWriter words(64);
    words.add("A mine at row ")
        .add(static_cast<int>(cell.row))
        .add(", column ")
        .add(static_cast<int>(cell.column));
    words.add(" explodes");
    return words.take();
}

std::string summaryWords(const PlayFigures& figures) {
    WordWriter words(256);
    // The score as a figure: a sign is said as "minus".
    words.add("Score ");
    if (figures.score < 0) words.add("minus ");
    words.add(figures.score < 0 ? -figures.score : figures.score)
        .add(", ")
        .add(figures.marked)
        .add(" marked, ");
    // Question marks are named only when there are some; marked and covered cells are said even at
    // 0.
    if (figures.queried > 0) {
        words.add(figures.queried).add(figures.queried == 1 ? " question mark, " : " question marks, ");
    }
    words.add(figures.covered).add(" covered, ");
    writeUsesLeft(words, figures.magneticUsesLeft);
    words.add(" of Magnetic Detection left, board of ")
        .add(figures.rows)
        .add(" rows by ")
        .add(figures.columns);
    words.add(" columns, ");
    writeDuration(words, figures.secondsPlayed);
    words.add(" played");
    return words.take();
}

} // namespace delvaro
