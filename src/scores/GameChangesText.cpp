// The line form of a save's changes: "changes1", the name, the seven numbers of the game's outcome and
// each deleted row (its name and its six numbers, as the player saw it), separated by single spaces. A name
// is its bytes in hex ("-" for none), a number the bits of its single in hex.
#include "scores/GameChangesText.h"

#include "platform/BitCast.h"
#include "platform/Failure.h"
#include "platform/HexText.h"
#include "scores/ScoreTable.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace delvaro {

namespace {

constexpr std::string_view kMark = "changes1";
constexpr std::string_view kNoName = "-";
constexpr int kOutcomeNumbers = 7;
constexpr std::size_t kRowWords = 7;

std::string hexOf(std::string_view bytes) {
    if (bytes.empty()) return std::string(kNoName);
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char byte : bytes) text += fixedHex(static_cast<unsigned char>(byte), 2);
    return text;
}

std::optional<std::string> bytesOf(std::string_view hex) {
    if (hex == kNoName) return std::string();
    if (hex.empty() || hex.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t at = 0; at < hex.size(); at += 2) {
        const std::optional<std::uint64_t> byte = fixedHexValue(hex.substr(at, 2), 2);
        if (!byte) return std::nullopt;
        bytes.push_back(static_cast<char>(*byte));
    }
    return bytes;
}

// A single as the eight hex digits of its bits: exact both ways, with nothing of the C library's number
// formatting or reading.
std::string numberText(float value) {
    return fixedHex(bitCast<std::uint32_t>(value), 8);
}

std::optional<float> numberOf(std::string_view text) {
    const std::optional<std::uint64_t> bits = fixedHexValue(text, 8);
    if (!bits) return std::nullopt;
    const auto single = bitCast<float>(static_cast<std::uint32_t>(*bits));
    if (!std::isfinite(single)) return std::nullopt;
    return single;
}

std::vector<std::string_view> wordsOf(std::string_view text) {
    std::vector<std::string_view> words;
    for (;;) {
        const std::size_t space = text.find(' ');
        words.push_back(text.substr(0, space));
        if (space == std::string_view::npos) return words;
        text.remove_prefix(space + 1);
    }
}

} // namespace

std::string gameChangesText(const GameChanges& changes) {
    const GameOutcome& outcome = changes.outcome;
    std::string text(kMark);
    text += ' ' + hexOf(changes.playerName);
    for (const float value : {static_cast<float>(outcome.score), outcome.found, outcome.lostFlag,
                              outcome.wonFlag, outcome.points, outcome.startTime, outcome.endTime}) {
        text += ' ' + numberText(value);
    }
    for (const ScoreEntry& row : changes.deletedRows) {
        text += ' ' + hexOf(row.NAME);
        for (const float value : {row.WIN, row.LOSS, row.FOUND, row.TIME, row.POINTS, row.AVG})
            text += ' ' + numberText(value);
    }
    return text;
}

std::optional<GameChanges> parseGameChangesText(std::string_view text) {
    const std::vector<std::string_view> words = wordsOf(text);
    if (words.size() < 2 + kOutcomeNumbers || words[0] != kMark) return std::nullopt;
    GameChanges changes;
    const std::optional<std::string> name = bytesOf(words[1]);
    if (!name) return std::nullopt;
    changes.playerName = *name;
    float numbers[kOutcomeNumbers] = {};
    for (int index = 0; index < kOutcomeNumbers; ++index) {
        const std::optional<float> number = numberOf(words[static_cast<std::size_t>(2 + index)]);
        if (!number) return std::nullopt;
        numbers[index] = *number;
    }
    // The running score is a 16-bit whole number.
    if (numbers[0] != std::floor(numbers[0]) || numbers[0] < -32768.0f || numbers[0] > 32767.0f) {
        return std::nullopt;
    }
    changes.outcome.score = static_cast<std::int16_t>(numbers[0]);
    changes.outcome.found = numbers[1];
    changes.outcome.lostFlag = numbers[2];
    changes.outcome.wonFlag = numbers[3];
    changes.outcome.points = numbers[4];
    changes.outcome.startTime = numbers[5];
    changes.outcome.endTime = numbers[6];
    if ((words.size() - 2 - kOutcomeNumbers) % kRowWords != 0) return std::nullopt;
    for (std::size_t at = 2 + kOutcomeNumbers; at < words.size(); at += kRowWords) {
        const std::optional<std::string> rowName = bytesOf(words[at]);
        if (!rowName || rowName->empty()) return std::nullopt;
        ScoreEntry row{*rowName};
        float* const figures[] = {&row.WIN, &row.LOSS, &row.FOUND, &row.TIME, &row.POINTS, &row.AVG};
        for (std::size_t index = 0; index < kRowWords - 1; ++index) {
            const std::optional<float> number = numberOf(words[at + 1 + index]);
            if (!number) return std::nullopt;
            *figures[index] = *number;
        }
        changes.deletedRows.push_back(std::move(row));
    }
    return changes;
}

void redoGameChanges(const std::filesystem::path& file, const GameChanges& changes) {
    ScoreTable table;
    try {
        loadScoreTable(table, file);
    } catch (const RuntimeFailure&) {
        // A damaged file keeps its whole records, and the save copies it to the backup first; one that could
        // not be read is refused by the save itself.
    }
    redoChanges(table, changes);
    saveScoreTable(table, file);
}

} // namespace delvaro
