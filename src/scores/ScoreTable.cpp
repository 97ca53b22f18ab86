// The players' table: the name rule, the merge of one game, the rating and the Shell sort by rating.
#include "scores/ScoreTable.h"

#include "platform/Failure.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace delvaro {

namespace {

// The floors that keep a POINTS of exactly 0 apart from a row that never scored: a new row gets the one,
// a row whose sum comes back to 0 the other.
constexpr float kNewRowPointsFloor = 0.001f;
constexpr float kExistingRowPointsFloor = 0.002f;

constexpr unsigned char upperAscii(unsigned char byte) {
    return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - ('a' - 'A')) : byte;
}

ScoreEntry& row(ScoreTable& table, int number) {
    return table.rows[static_cast<std::size_t>(number - 1)];
}

} // namespace

bool namesMatch(std::string_view first, std::string_view second) {
    return std::equal(first.begin(), first.end(), second.begin(), second.end(), [](char a, char b) {
        return upperAscii(static_cast<unsigned char>(a)) == upperAscii(static_cast<unsigned char>(b));
    });
}

float ratingFor(float points, float time) {
    // POINTS * 10000 is exact in double; the one division then rounds once before the floor.
    const double seconds = std::max(static_cast<double>(time), 1.0);
    return static_cast<float>(floorWhole(static_cast<double>(points) * 10000.0 / seconds));
}

float elapsedSeconds(const GameOutcome& outcome) {
    float endTime = outcome.endTime;
    if (endTime < outcome.startTime) endTime += 86400.0f;
    const float difference = endTime - outcome.startTime;
    return static_cast<float>(floorWhole(static_cast<double>(difference)));
}

void mergeGameResult(ScoreTable& table, const std::string& playerName, const GameOutcome& outcome) {
    const float elapsed = elapsedSeconds(outcome);

    auto begin = table.rows.begin();
    auto end = begin + table.entryCount;
    auto found =
        std::find_if(begin, end, [&](const ScoreEntry& entry) { return namesMatch(entry.NAME, playerName); });

    // The row is worked out apart and put in place only once all its numbers are known to be finite.
    ScoreEntry entry;
    if (found == end) {
        entry.NAME = playerName;
        entry.LOSS = outcome.lostFlag;
        entry.WIN = outcome.wonFlag;
        entry.TIME = elapsed;
        entry.FOUND = outcome.found;
        entry.POINTS = outcome.points;
        if (entry.POINTS == 0) entry.POINTS = kNewRowPointsFloor;
        entry.AVG = ratingFor(entry.POINTS, entry.TIME);
    } else {
        // Each rule is tested on its own, so an outcome with both flags set goes through both.
        entry = *found;
        if (outcome.lostFlag == 1) {
            entry.LOSS += 1;
            entry.POINTS += outcome.points;
            entry.FOUND += outcome.found;
        }
        if (outcome.wonFlag == 1) {
            entry.WIN += 1;
            entry.FOUND += outcome.found;
            entry.POINTS += outcome.points;
        }
        if (outcome.lostFlag == 0 && outcome.wonFlag == 0) {
            entry.POINTS += outcome.points;
            entry.FOUND += outcome.found;
        }
        if (entry.POINTS == 0) entry.POINTS = kExistingRowPointsFloor;
        entry.TIME += elapsed;
        entry.AVG = ratingFor(entry.POINTS, entry.TIME);
    }
    // A rating beyond a single's range (POINTS near the largest single) is a failure, as a division by zero
    // would be: the table stays as it was, and nothing the file cannot hold is ever written.
    for (float value : {entry.WIN, entry.LOSS, entry.FOUND, entry.TIME, entry.POINTS, entry.AVG}) {
        if (!std::isfinite(value))
            throw RuntimeFailure("the row of " + entry.NAME + " would hold a number beyond a single's range");
    }

    if (found != end) {
        *found = std::move(entry);
        return;
    }
    // A full table always takes the new player in place of its last row.
    if (table.entryCount > ScoreTable::tableCapacity - 1) table.entryCount = ScoreTable::tableCapacity - 1;
    row(table, table.entryCount + 1) = std::move(entry);
    ++table.entryCount;
}

void orderScoreTable(ScoreTable& table) {
    // These exact steps decide where rows of equal rating end up, so the sort is not a library one.
    const int count = table.entryCount;
    for (int gap = count / 2; gap > 0; gap /= 2) {
        for (int j = 1; j <= count - gap; ++j) {
            for (int i = j; i >= 1; i -= gap) {
                ScoreEntry& upper = row(table, i);
                ScoreEntry& lower = row(table, i + gap);
                if (!(upper.AVG < lower.AVG)) break;
                std::swap(upper, lower);
            }
        }
    }
}

void deleteNamedEntries(ScoreTable& table, std::string_view playerName) {
    int j = 1;
    while (j <= table.entryCount) {
        if (!namesMatch(row(table, j).NAME, playerName)) {
            ++j;
            continue;
        }
        // The rows below move up one place; the one that lands at j is examined next.
        auto removed = table.rows.begin() + (j - 1);
        std::rotate(removed, removed + 1, table.rows.begin() + table.entryCount);
        row(table, table.entryCount) = ScoreEntry{};
        --table.entryCount;
    }
}

} // namespace delvaro
