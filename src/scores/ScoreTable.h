// The players' table: at most ten rows, the name rule, the merge of a game and the order by rating.
#pragma once

#include "outcome/GameOutcome.h"
#include "platform/FileService.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace delvaro {

// One row; the columns keep the names of their screen headings.
struct ScoreEntry {
    std::string NAME;
    float WIN = 0;
    float LOSS = 0;
    float FOUND = 0;
    float TIME = 0;
    float POINTS = 0;
    float AVG = 0;

    bool operator==(const ScoreEntry&) const = default;
};

// What the last load found in the score file, which decides what the next save may do with it.
enum class ScoreFileCondition {
    Sound,   // read whole and clean, or not there at all: a save replaces it
    Damaged, // read, but not as well-formed records: a save first copies it to the backup file
    Unread,  // there, but it could not be read: no save replaces it
};

struct ScoreTable {
    static constexpr int tableCapacity = 10;

    // Rows 1 to entryCount are rows[0] to rows[entryCount - 1].
    std::array<ScoreEntry, tableCapacity> rows{};
    int entryCount = 0;
    ScoreFileCondition fileCondition = ScoreFileCondition::Sound;
    // The score file the table was last read from or saved to (no file, where there was none), so that a
    // save can tell whether another game has saved since; nothing for a table that never came from the file.
    std::optional<FileIdentity> readFrom;
};

// True when the names are equal once ASCII letters are folded to upper case; nothing is trimmed.
bool namesMatch(std::string_view first, std::string_view second);

// The rating: the whole part of POINTS * 10000 / TIME, formed exactly and taken toward minus infinity.
// A game shorter than a second has TIME 0; the rating then divides by one second so the game still counts.
float ratingFor(float points, float time);

// The whole seconds a game lasted; a game that ran past midnight ends on the next day's clock.
float elapsedSeconds(const GameOutcome& outcome);

// Merges one named game into the table (a new row, or the player's existing row). A new player in a full
// table replaces row 10. A row whose numbers would go beyond a single's range is a RuntimeFailure, and the
// table is then left as it was.
void mergeGameResult(ScoreTable& table, const std::string& playerName, const GameOutcome& outcome);

// Shell sort by AVG, highest first, whose exact steps decide the order of equal ratings.
void orderScoreTable(ScoreTable& table);

// Removes every row whose NAME matches the name, in one pass.
void deleteNamedEntries(ScoreTable& table, std::string_view playerName);

} // namespace delvaro
