// The score-table step after a lost or finished game: the name, the merge, the table screen, deletion, the save.
#pragma once

#include "platform/Console.h"
#include "results/GameOutcome.h"
#include "scores/ScoreTable.h"

#include <filesystem>

namespace delvaro {

// Prints the table on a cleared screen: title, header and rows, the text cursor on the line after them.
void showScoreTable(Screen& screen, const ScoreTable& table);

// The whole step, under the failure rule. Changes outcome.startTime into the elapsed seconds, as the game does.
void updateScoreTable(Console& console, ScoreTable& table, GameOutcome& outcome, const std::filesystem::path& file);

} // namespace delvaro
