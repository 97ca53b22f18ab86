// The score table's screen: the table shown on a cleared screen, and the loop that deletes names from it.
#pragma once

#include "scores/ScoreTable.h"

#include "platform/Console.h"

#include <string>
#include <vector>

namespace delvaro {

// A row of the table as it is heard, each figure with its heading: "1, BOB: 0 wins, 1 loss, found minus 1, 77
// seconds, points minus 1, rating minus 130", the figures as the screen shows them.
std::string scoreRowWords(int number, const ScoreEntry& entry);

// Prints the table on a cleared screen: title, header and rows, the text cursor on the line after them.
void showScoreTable(Screen& screen, const ScoreTable& table);

// Shows the table, asks for names to delete and deletes them, until the player presses Enter on an empty
// line. Each name typed goes to the end of `deletedNames` as it is deleted, so that a save can delete it
// again from a table another game saved meanwhile.
void runDeletionLoop(Console& console, ScoreTable& table, std::vector<std::string>& deletedNames);

} // namespace delvaro
