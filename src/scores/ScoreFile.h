// The score file DELVARO.Dat: one CR LF line a row, a quoted name and six numbers, read and written here.
#pragma once

#include "scores/ScoreTable.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace delvaro {

inline constexpr std::string_view kScoreFileName = "DELVARO.Dat";

// The file's bytes for a table.
std::string scoreFileText(const ScoreTable& table);
// Reads a table from the file's bytes; throws RuntimeFailure when the data ends inside a record, after
// keeping the records read whole before it (and marking the table as loaded from a damaged file).
void parseScoreFileText(std::string_view text, ScoreTable& table);

// Fills the table, emptied first, from the file; at most its first 10 records are read. A missing file
// leaves the table empty and returns quietly, as on the first run. A file that cannot be read is a
// RuntimeFailure (the table stays empty); one whose data ends inside a record keeps the records read whole
// before it, marks the table as loaded from a damaged file, and is then a RuntimeFailure.
void loadScoreTable(ScoreTable& table, const std::filesystem::path& file);
// Writes the table atomically: a new file beside the old one, flushed, then renamed over it, so the file on
// disk is always the old table or the new one whole. A table loaded from a damaged file first keeps that
// file as <file>.bak. A score file the game may not write, or any failed write, is a RuntimeFailure naming
// the file and the system's reason; the old file then stays as it was.
void saveScoreTable(ScoreTable& table, const std::filesystem::path& file);

} // namespace delvaro
