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

// Fills an empty table from the file. A missing or unreadable file is a RuntimeFailure (the table stays empty).
void loadScoreTable(ScoreTable& table, const std::filesystem::path& file);
// Writes the table atomically: a new file beside the old one, flushed, then renamed over it.
void saveScoreTable(ScoreTable& table, const std::filesystem::path& file);

} // namespace delvaro
