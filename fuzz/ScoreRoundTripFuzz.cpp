// Fuzzes the score file's writer and reader together: a table built from the fuzzer's bytes, names of any
// bytes included, is written and read back cleanly with the same rows, the names as the file can hold them
// and the numbers to the seventh digit, and a second round changes nothing.
#include "FuzzCheck.h"

#include "platform/NumberText.h"
#include "scores/ScoreFile.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>

namespace {

using delvaro::ScoreEntry;
using delvaro::ScoreTable;

ScoreTable tableFrom(delvaro::fuzz::ByteSource& bytes) {
    ScoreTable table;
    table.entryCount = bytes.byte() % (ScoreTable::tableCapacity + 1);
    for (std::size_t row = 0; row < static_cast<std::size_t>(table.entryCount); ++row) {
        ScoreEntry& entry = table.rows[row];
        entry.NAME = bytes.text(40);
        for (float* column : {&entry.WIN, &entry.LOSS, &entry.FOUND, &entry.TIME, &entry.POINTS, &entry.AVG})
            *column = bytes.single();
    }
    return table;
}

ScoreTable readBack(const std::string& text, bool clean) {
    ScoreTable table;
    const std::optional<std::string> fault = delvaro::parseScoreFileText(text, table);
    if (clean) {
        DELVARO_FUZZ_CHECK(!fault, "a written table does not read back cleanly: %s", fault->c_str());
    } else {
        DELVARO_FUZZ_CHECK(fault.has_value(), "a table with numbers the file cannot hold reads back cleanly");
    }
    return table;
}

std::array<float, 6> numbersOf(const ScoreEntry& entry) {
    return {entry.WIN, entry.LOSS, entry.FOUND, entry.TIME, entry.POINTS, entry.AVG};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    delvaro::fuzz::ByteSource bytes(data, size);
    const ScoreTable table = tableFrom(bytes);
    // The game never writes a number that is not finite; should one get that far, the file it makes is
    // read as damaged and the number as 0, never as a number again.
    bool allFinite = true;
    for (std::size_t row = 0; row < static_cast<std::size_t>(table.entryCount); ++row)
        for (float value : numbersOf(table.rows[row])) allFinite = allFinite && std::isfinite(value);

    const std::string written = delvaro::scoreFileText(table);
    // One CR LF line a row, nothing after the last: no name brings a line end of its own.
    std::size_t lineEnds = 0;
    for (std::size_t at = written.find("\r\n"); at != std::string::npos; at = written.find("\r\n", at + 2))
        ++lineEnds;
    DELVARO_FUZZ_CHECK(table.entryCount == 0 ? written.empty() : written.ends_with("\r\n"),
                       "%d rows written as %zu bytes", table.entryCount, written.size());
    DELVARO_FUZZ_CHECK(lineEnds == static_cast<std::size_t>(table.entryCount), "%zu line ends for %d rows",
                       lineEnds, table.entryCount);

    const ScoreTable first = readBack(written, allFinite);
    DELVARO_FUZZ_CHECK(first.entryCount == table.entryCount, "%d rows read back as %d", table.entryCount,
                       first.entryCount);
    for (std::size_t row = 0; row < static_cast<std::size_t>(table.entryCount); ++row) {
        const ScoreEntry& original = table.rows[row];
        const ScoreEntry& read = first.rows[row];
        DELVARO_FUZZ_CHECK(read.NAME == delvaro::fuzz::nameAsWritten(original.NAME),
                           "row %zu: [%s] read back as [%s]", row + 1, original.NAME.c_str(),
                           read.NAME.c_str());
        const auto originalNumbers = numbersOf(original);
        const auto readNumbers = numbersOf(read);
        for (std::size_t column = 0; column < originalNumbers.size(); ++column) {
            const float value = originalNumbers[column];
            const float back = readNumbers[column];
            if (!std::isfinite(value)) {
                DELVARO_FUZZ_CHECK(back == 0.0F, "row %zu column %zu: [%s] read as %g", row + 1, column + 2,
                                   delvaro::singleDigits(value).c_str(), static_cast<double>(back));
                continue;
            }
            const double difference = std::fabs(static_cast<double>(back) - static_cast<double>(value));
            DELVARO_FUZZ_CHECK(difference <= 6e-7 * std::fabs(static_cast<double>(value)) + 1e-45,
                               "row %zu column %zu: %.9g written [%s], read back as %.9g", row + 1,
                               column + 2, static_cast<double>(value), delvaro::singleDigits(value).c_str(),
                               static_cast<double>(back));
        }
    }

    // Once read back, the numbers are singles that the digit form gives back and the names are as the file
    // holds them: a second round trip of the file is the same bytes.
    const std::string rewritten = delvaro::scoreFileText(first);
    const ScoreTable second = readBack(rewritten, true);
    DELVARO_FUZZ_CHECK(delvaro::scoreFileText(second) == rewritten,
                       "a second round trip changes the file:\n%s", rewritten.c_str());
    return 0;
}
