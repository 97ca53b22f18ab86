// Fuzzes the score file's reader with arbitrary bytes: it never holds more than the table's rows, marks a
// table damaged exactly when it names a fault, reads plain numbers as the nearest single, and whatever it
// read is written so that it reads back cleanly and the same, names as the file can hold them.
#include "FuzzCheck.h"

#include "scores/ScoreFile.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// A read number, written in the game's digit form and read again, stays within the rounding of the
// seventh digit and of a single.
bool closeEnough(float original, float again) {
    if (!std::isfinite(original)) return again == 0.0F;
    const double difference = std::fabs(static_cast<double>(again) - static_cast<double>(original));
    return difference <= 6e-7 * std::fabs(static_cast<double>(original)) + 1e-45;
}

bool isDigit(char byte) {
    return byte >= '0' && byte <= '9';
}

// A number as the game writes it or a person would: sign, digits, point and digits, an exponent after E or
// D. Gives it in the C library's notation, or nothing when the field is not such a number.
std::optional<std::string> plainDecimal(std::string_view field) {
    std::string number;
    std::size_t at = 0;
    if (at < field.size() && (field[at] == '+' || field[at] == '-')) number += field[at++];
    std::size_t mantissaDigits = 0;
    for (; at < field.size() && isDigit(field[at]); ++at, ++mantissaDigits) number += field[at];
    if (at < field.size() && field[at] == '.') {
        number += field[at++];
        for (; at < field.size() && isDigit(field[at]); ++at, ++mantissaDigits) number += field[at];
    }
    if (mantissaDigits == 0) return std::nullopt;
    if (at < field.size() && std::string_view("EeDd").find(field[at]) != std::string_view::npos) {
        number += 'e';
        ++at;
        if (at < field.size() && (field[at] == '+' || field[at] == '-')) number += field[at++];
        std::size_t exponentDigits = 0;
        for (; at < field.size() && isDigit(field[at]); ++at, ++exponentDigits) number += field[at];
        if (exponentDigits == 0) return std::nullopt;
    }
    if (at != field.size()) return std::nullopt;
    return number;
}

// The fuzzer's bytes, without the separators and blanks, as the first number of a record: a plain decimal
// number reads as the nearest single, or the largest single beyond the range, or 0 (or the denormal)
// below it; the record is clean exactly when the number is plain and within a single's range.
void checkNumberField(std::string_view bytes) {
    std::string field;
    for (char byte : bytes)
        if (std::string_view(",\r\n \t\x1a\"").find(byte) == std::string_view::npos) field += byte;
    delvaro::ScoreTable table;
    const std::optional<std::string> fault =
        delvaro::parseScoreFileText("\"X\"," + field + ",0,0,0,0,0\r\n", table);
    DELVARO_FUZZ_CHECK(table.entryCount == 1, "a record with the number [%s] gives %d rows", field.c_str(),
                       table.entryCount);
    const float read = table.rows[0].WIN;
    DELVARO_FUZZ_CHECK(std::isfinite(read), "[%s] reads as %g", field.c_str(), static_cast<double>(read));
    const std::optional<std::string> decimal = plainDecimal(field);
    if (!decimal) {
        // Text, a type mark, an exponent letter without digits: never a clean record, save an empty field.
        DELVARO_FUZZ_CHECK(fault.has_value() == !field.empty(), "[%s] reads %s", field.c_str(),
                           fault ? fault->c_str() : "clean");
        return;
    }
    float expected = std::strtof(decimal->c_str(), nullptr);
    const bool nonZeroDigit = decimal->find_first_of("123456789") < decimal->find_first_of("eE");
    const bool withinRange = std::isfinite(expected) && (expected != 0.0F || !nonZeroDigit);
    DELVARO_FUZZ_CHECK(fault.has_value() != withinRange, "[%s] reads %s", field.c_str(),
                       fault ? fault->c_str() : "clean");
    if (std::isinf(expected)) expected = std::copysign(FLT_MAX, expected);
    const bool fits = read == expected || (std::fabs(expected) < FLT_MIN && read == 0.0F);
    DELVARO_FUZZ_CHECK(fits, "[%s] reads as %.9g, not %.9g", field.c_str(), static_cast<double>(read),
                       static_cast<double>(expected));
}

delvaro::ScoreTable readBack(const std::string& written) {
    delvaro::ScoreTable again;
    const std::optional<std::string> fault = delvaro::parseScoreFileText(written, again);
    DELVARO_FUZZ_CHECK(!fault, "the written table does not read back cleanly: %s\n%s", fault->c_str(),
                       written.c_str());
    return again;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = delvaro::fuzz::asText(data, size);
    checkNumberField(text);

    delvaro::ScoreTable table;
    const std::optional<std::string> fault = delvaro::parseScoreFileText(text, table);
    DELVARO_FUZZ_CHECK(table.entryCount >= 0 && table.entryCount <= delvaro::ScoreTable::tableCapacity,
                       "%d rows", table.entryCount);
    DELVARO_FUZZ_CHECK((table.fileCondition == delvaro::ScoreFileCondition::Damaged) == fault.has_value(),
                       "damaged mark %d with a fault %d", static_cast<int>(table.fileCondition),
                       fault.has_value());
    // An empty file, or one whose data a Ctrl-Z ends at once, is an empty table and clean.
    if (text.substr(0, text.find('\x1a')).empty()) {
        DELVARO_FUZZ_CHECK(!fault && table.entryCount == 0, "empty data gave %d rows", table.entryCount);
    }

    // Whatever was read, what the writer makes of it reads back cleanly: the same rows, each name as the
    // file can hold it (unchanged when the read was clean), the numbers to the seventh digit.
    const std::string written = delvaro::scoreFileText(table);
    const delvaro::ScoreTable again = readBack(written);
    DELVARO_FUZZ_CHECK(again.entryCount == table.entryCount, "%d rows written, %d read back",
                       table.entryCount, again.entryCount);
    for (std::size_t row = 0; row < static_cast<std::size_t>(table.entryCount); ++row) {
        const delvaro::ScoreEntry& first = table.rows[row];
        const delvaro::ScoreEntry& second = again.rows[row];
        DELVARO_FUZZ_CHECK(second.NAME == delvaro::fuzz::nameAsWritten(first.NAME),
                           "row %zu: [%s] read back as [%s]", row + 1, first.NAME.c_str(),
                           second.NAME.c_str());
        DELVARO_FUZZ_CHECK(fault || second.NAME == first.NAME,
                           "row %zu: [%s] of a clean file changed to [%s]", row + 1, first.NAME.c_str(),
                           second.NAME.c_str());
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
    // And once read back, a second save of that changes nothing. (The first may: seven digits are not
    // always enough to give back the very single they came from.)
    const std::string rewritten = delvaro::scoreFileText(again);
    DELVARO_FUZZ_CHECK(delvaro::scoreFileText(readBack(rewritten)) == rewritten,
                       "a second save changes the file:\n%s", rewritten.c_str());
    return 0;
}
