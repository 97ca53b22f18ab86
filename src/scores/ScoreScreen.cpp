// The score table screen: title, header and one line a row, and the loop that deletes names from it.
#include "scores/ScoreScreen.h"

#include "platform/NumberText.h"
#include "platform/WordWriter.h"

#include <cstdint>

namespace delvaro {

namespace {

constexpr std::string_view kTitle = "                            DELVARO";
constexpr std::string_view kHeader = "   NAME        WIN   LOSS   FOUND  TIME    POINTS         AVG";
constexpr std::string_view kDeletionPrompt =
    "To delete names from this list, enter the name [or press Enter]";

// TIME, POINTS and AVG are shown by their whole part, so a POINTS of 0.001 shows as 0.
float wholePart(float value) {
    const auto whole = static_cast<float>(floorWhole(static_cast<double>(value)));
    return whole == 0 ? 0.0f : whole; // no "-0" on the screen
}

// A figure as the screen shows it, its sign said as "minus".
void writeFigure(WordWriter& words, float value) {
    const std::string digits = singleDigits(value);
    std::string_view figure = digits;
    if (!figure.empty() && figure.front() == '-') {
        words.add("minus ");
        figure.remove_prefix(1);
    }
    words.add(figure);
}

// "0 wins", "1 loss", "minus 3 seconds": a figure with its noun.
void writeCount(WordWriter& words, float value, std::string_view singular, std::string_view plural) {
    writeFigure(words, value);
    words.add(' ').add(value == 1 ? singular : plural);
}

} // namespace

std::string scoreRowWords(int number, const ScoreEntry& entry) {
    WordWriter words(160 + entry.NAME.size());
    words.add(number).add(", ").add(entry.NAME).add(": ");
    writeCount(words, entry.WIN, "win", "wins");
    words.add(", ");
    writeCount(words, entry.LOSS, "loss", "losses");
    words.add(", found ");
    writeFigure(words, entry.FOUND);
    words.add(", ");
    writeCount(words, wholePart(entry.TIME), "second", "seconds");
    words.add(", points ");
    writeFigure(words, wholePart(entry.POINTS));
    words.add(", rating ");
    writeFigure(words, wholePart(entry.AVG));
    return words.take();
}

void showScoreTable(Screen& screen, const ScoreTable& table) {
    screen.clearScreen();
    screen.printItem(kTitle, Separator::EndLine);
    screen.printItem(kHeader, Separator::EndLine);
    // The widths of the number texts put each column under its heading; only the zone moves realign a line
    // that a long name or a two-digit row number has shifted.
    for (int j = 1; j <= table.entryCount; ++j) {
        const ScoreEntry& entry = table.rows[static_cast<std::size_t>(j - 1)];
        // A row is heard with the headings of its figures, not as figures to match against the header.
        screen.tellLine(scoreRowWords(j, entry));
        const bool told = screen.setTextTold(false);
        screen.printItem(static_cast<std::int16_t>(j), Separator::Stay);
        screen.printItem(entry.NAME, Separator::NextZone);
        screen.printItem(entry.WIN, Separator::Stay);
        screen.printItem("   ", Separator::Stay);
        screen.printItem(entry.LOSS, Separator::Stay);
        screen.printItem("    ", Separator::Stay);
        screen.printItem(entry.FOUND, Separator::Stay);
        screen.printItem("   ", Separator::Stay);
        screen.printItem(wholePart(entry.TIME), Separator::NextZone);
        screen.printItem(wholePart(entry.POINTS), Separator::NextZone);
        screen.printItem(wholePart(entry.AVG), Separator::EndLine);
        screen.setTextTold(told);
    }
}

void runDeletionLoop(Console& console, ScoreTable& table, std::vector<std::string>& deletedNames) {
    for (;;) {
        showScoreTable(console.screen(), table);
        // The prompt stands on the line after the last row.
        console.showPrompt(Prompt::Deletion);
        const std::string playerName = console.inputLine(kDeletionPrompt);
        console.showPrompt(Prompt::None);
        if (playerName.empty()) return;
        deleteNamedEntries(table, playerName);
        deletedNames.push_back(playerName);
    }
}

} // namespace delvaro
