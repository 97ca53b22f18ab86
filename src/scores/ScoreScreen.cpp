// The score table screen: title, header and one line a row, and the loop that deletes names from it.
#include "scores/ScoreScreen.h"

#include "platform/NumberText.h"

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

} // namespace

void showScoreTable(Screen& screen, const ScoreTable& table) {
    screen.clearScreen();
    screen.printItem(kTitle, Separator::EndLine);
    screen.printItem(kHeader, Separator::EndLine);
    // The widths of the number texts put each column under its heading; only the zone moves realign a line
    // that a long name or a two-digit row number has shifted.
    for (int j = 1; j <= table.entryCount; ++j) {
        const ScoreEntry& entry = table.rows[static_cast<std::size_t>(j - 1)];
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
