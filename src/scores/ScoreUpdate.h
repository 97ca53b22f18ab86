// The score-table step after a lost or finished game: name, merge, table screen, deletion, save.
#pragma once

#include "outcome/GameOutcome.h"
#include "platform/Console.h"
#include "scores/ScoreTable.h"

#include <filesystem>

namespace delvaro {

// The whole step, under the failure rule. Changes outcome.startTime into the elapsed seconds, as the game
// does. A RuntimeFailure (the save, in practice) ends the step with one line on standard error. Closing the
// window at the deletion prompt saves the table as it stands before QuitRequested goes on, and so does a
// backend's request to keep it there (Backend::takeKeepRequest), after which the prompt goes on; at the name
// prompt nothing has changed, so nothing is saved.
void updateScoreTable(Console& console, ScoreTable& table, GameOutcome& outcome,
                      const std::filesystem::path& file);

} // namespace delvaro
