// Fuzzes the score file's writer and reader together: a table built from the fuzzer's bytes is written and
// read back with the same rows, names and numbers (to the seventh digit), and a second round changes nothing.
#include "FuzzCheck.h"

#include "platform/Failure.h"
#include "platform/NumberText.h"
#include "scores/ScoreFile.h"

#include <array>
#include <cmath>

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

// Any byte but the quote that closes the name, and the Ctrl-Z that ends the data, goes between the quotes:
// commas, blanks, CR and LF included.
bool quotable(const std::string& name) {
    return name.find('"') == std::string::npos && name.find('\x1a') == std::string::npos;
}

ScoreTable readBack(const std::string& text) {
    ScoreTable table;
    try {
        delvaro::parseScoreFileText(text, table);
    } catch (const delvaro::RuntimeFailure& failure) {
        DELVARO_FUZZ_CHECK(false, "a written table does not read back: %s", failure.what());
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
    for (int row = 0; row < table.entryCount; ++row)
        if (!quotable(table.rows[static_cast<std::size_t>(row)].NAME)) return 0;

    const std::string written = delvaro::scoreFileText(table);
    // One CR LF line a row, nothing after the last.
    std::size_t lineEnds = 0;
    for (std::size_t at = written.find("\r\n"); at != std::string::npos; at = written.find("\r\n", at + 2))
        ++lineEnds;
    DELVARO_FUZZ_CHECK(table.entryCount == 0 ? written.empty() : written.ends_with("\r\n"),
                       "%d rows written as %zu bytes", table.entryCount, written.size());

    const ScoreTable first = readBack(written);
    DELVARO_FUZZ_CHECK(first.entryCount == table.entryCount && !first.loadedFromDamagedFile,
                       "%d rows read back as %d", table.entryCount, first.entryCount);
    std::size_t lineEndsInNames = 0;
    for (std::size_t row = 0; row < static_cast<std::size_t>(table.entryCount); ++row) {
        const ScoreEntry& original = table.rows[row];
        const ScoreEntry& read = first.rows[row];
        DELVARO_FUZZ_CHECK(original.NAME == read.NAME, "row %zu: [%s] read back as [%s]", row + 1,
                           original.NAME.c_str(), read.NAME.c_str());
        for (std::size_t at = original.NAME.find("\r\n"); at != std::string::npos;
             at = original.NAME.find("\r\n", at + 2))
            ++lineEndsInNames;
        const auto originalNumbers = numbersOf(original);
        const auto readNumbers = numbersOf(read);
        for (std::size_t column = 0; column < originalNumbers.size(); ++column) {
            const float value = originalNumbers[column];
            const float back = readNumbers[column];
            // Only finite numbers have a digit form that reads as a number.
            if (!std::isfinite(value)) {
                DELVARO_FUZZ_CHECK(std::isfinite(back), "row %zu column %zu: [%s] read as %g", row + 1,
                                   column + 2, delvaro::singleDigits(value).c_str(),
                                   static_cast<double>(back));
                continue;
            }
            const double difference = std::fabs(static_cast<double>(back) - static_cast<double>(value));
            DELVARO_FUZZ_CHECK(difference <= 6e-7 * std::fabs(static_cast<double>(value)) + 1e-45,
                               "row %zu column %zu: %.9g written [%s], read back as %.9g", row + 1,
                               column + 2, static_cast<double>(value), delvaro::singleDigits(value).c_str(),
                               static_cast<double>(back));
        }
    }
    DELVARO_FUZZ_CHECK(lineEnds == static_cast<std::size_t>(table.entryCount) + lineEndsInNames,
                       "%zu line ends for %d rows", lineEnds, table.entryCount);

    // Once read back, the numbers are singles that the digit form gives back: a second round trip of the
    // file is the same bytes.
    const std::string rewritten = delvaro::scoreFileText(first);
    const ScoreTable second = readBack(rewritten);
    DELVARO_FUZZ_CHECK(delvaro::scoreFileText(second) == rewritten,
                       "a second round trip changes the file:\n%s", rewritten.c_str());
    return 0;
}
