// Small helpers of the score-file tests: files as bytes, and tables built from rows.
#pragma once

#include "scores/ScoreTable.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace delvaro {

// Rows in failure messages as the file would hold them, not as bytes.
inline void PrintTo(const ScoreEntry& entry, std::ostream* out) {
    *out << '[' << entry.NAME << "]," << entry.WIN << ',' << entry.LOSS << ',' << entry.FOUND << ','
         << entry.TIME << ',' << entry.POINTS << ',' << entry.AVG;
}

namespace testing {

inline ScoreTable tableOf(const std::vector<ScoreEntry>& entries) {
    ScoreTable table;
    for (const ScoreEntry& entry : entries) table.rows[static_cast<std::size_t>(table.entryCount++)] = entry;
    return table;
}

inline std::vector<ScoreEntry> rowsInUse(const ScoreTable& table) {
    return {table.rows.begin(), table.rows.begin() + table.entryCount};
}

inline std::string readBytes(const std::filesystem::path& file) {
    std::ifstream input(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream output(file, std::ios::binary | std::ios::trunc);
    output.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace testing
} // namespace delvaro
