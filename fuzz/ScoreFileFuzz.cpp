// Fuzzes the score file's reader with arbitrary bytes: it fails only with the game's failure, never holds
// more than the table's rows, and what it read is written and read back the same.
#include "FuzzCheck.h"

#include "platform/Failure.h"
#include "scores/ScoreFile.h"

#include <cmath>

namespace {

// A read number, written in the game's digit form and read again, stays within the rounding of the
// seventh digit and of a single.
bool closeEnough(float original, float again) {
    if (!std::isfinite(original)) return again == 0.0F;
    const double difference = std::fabs(static_cast<double>(again) - static_cast<double>(original));
    return difference <= 6e-7 * std::fabs(static_cast<double>(original)) + 1e-45;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = delvaro::fuzz::asText(data, size);
    delvaro::ScoreTable table;
    bool failed = false;
    try {
        delvaro::parseScoreFileText(text, table);
    } catch (const delvaro::RuntimeFailure&) {
        failed = true;
    }
    DELVARO_FUZZ_CHECK(table.entryCount >= 0 && table.entryCount <= delvaro::ScoreTable::tableCapacity,
                       "%d rows", table.entryCount);
    DELVARO_FUZZ_CHECK(table.loadedFromDamagedFile == failed, "damaged mark %d after a failure %d",
                       table.loadedFromDamagedFile, failed);
    // An empty file, or one whose data a Ctrl-Z ends at once, is an empty table and no failure.
    if (text.substr(0, text.find('\x1a')).empty()) {
        DELVARO_FUZZ_CHECK(!failed && table.entryCount == 0, "empty data gave %d rows", table.entryCount);
    }

    // The rows read whole are written again and read back the same, as long as the names can be quoted.
    for (int row = 0; row < table.entryCount; ++row) {
        const std::string& name = table.rows[static_cast<std::size_t>(row)].NAME;
        if (name.find('"') != std::string::npos || name.find('\x1a') != std::string::npos) return 0;
    }
    table.loadedFromDamagedFile = false;
    const std::string written = delvaro::scoreFileText(table);
    delvaro::ScoreTable again;
    try {
        delvaro::parseScoreFileText(written, again);
    } catch (const delvaro::RuntimeFailure& failure) {
        DELVARO_FUZZ_CHECK(false, "the written table does not read back: %s", failure.what());
    }
    DELVARO_FUZZ_CHECK(again.entryCount == table.entryCount, "%d rows written, %d read back",
                       table.entryCount, again.entryCount);
    for (std::size_t row = 0; row < static_cast<std::size_t>(table.entryCount); ++row) {
        const delvaro::ScoreEntry& first = table.rows[row];
        const delvaro::ScoreEntry& second = again.rows[row];
        DELVARO_FUZZ_CHECK(first.NAME == second.NAME, "row %zu: [%s] read back as [%s]", row + 1,
                           first.NAME.c_str(), second.NAME.c_str());
        const float firstNumbers[] = {first.WIN,  first.LOSS,   first.FOUND,
                                      first.TIME, first.POINTS, first.AVG};
        const float secondNumbers[] = {second.WIN,  second.LOSS,   second.FOUND,
                                       second.TIME, second.POINTS, second.AVG};
        for (std::size_t column = 0; column < 6; ++column) {
            DELVARO_FUZZ_CHECK(closeEnough(firstNumbers[column], secondNumbers[column]),
                               "row %zu column %zu: %.9g read back as %.9g", row + 1, column + 2,
                               static_cast<double>(firstNumbers[column]),
                               static_cast<double>(secondNumbers[column]));
        }
    }
    return 0;
}
