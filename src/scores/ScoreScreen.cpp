// The score table screen: title, header and one line a row, and the loop that deletes names from it.
#include "scores/ScoreScreen.h"

#include "platform/NumberText.h"
#include "platform/Speech.h"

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

// "0 wins", "1 loss", "minus 3 seconds": a figure as the screen shows it, with its noun.
std::string figureCountWords(float value, std::string_view singular, std::string_view plural) {
    return figureWords(singleDigits(value)) + " " + std::string(value == 1 ? singular : plural);
}

} // namespace

std::string scoreRowWords(int number, const ScoreEntry& entry) {
    return std::to_string(number) + ", " + entry.NAME + ": " + figureCountWords(entry.WIN, "win", "wins") +
           ", " + figureCountWords(entry.LOSS, "loss", "losses") + ", found " +
           figureWords(singleDigits(entry.FOUND)) + ", " +
           figureCountWords(wholePart(entry.TIME), "second", "seconds") + ", points " +
           figureWords(singleDigits(wholePart(entry.POINTS))) + ", rating " +
           figureWords(singleDigits(wholePart(entry.AVG)));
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
