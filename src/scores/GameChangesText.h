// What a save will do again to a newer file (GameChanges), as one line of plain ASCII, for a backend that
// keeps it where the next start finds it should the program end before the save is done (the browser page's
// notes of saves). The name's bytes and the numbers' bits are in hex, so that the line reads back to
// exactly what was written.
#pragma once

#include "scores/ScoreFile.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace delvaro {

std::string gameChangesText(const GameChanges& changes);

// Nothing for a line that gameChangesText did not write.
std::optional<GameChanges> parseGameChangesText(std::string_view text);

// The changes done to the score file as it stands (the merge and order of the score-table step, then each
// deletion), and the file saved: what a save interrupted before its end would have written, had it started
// on this file. A RuntimeFailure when the file cannot be read or the table not saved.
void redoGameChanges(const std::filesystem::path& file, const GameChanges& changes);

} // namespace delvaro
