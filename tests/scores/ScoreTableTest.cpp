// The score table's rules: name matching, the rating, elapsed time, the merge, the order and the deletion.
#include "scores/ScoreTable.h"

#include "platform/Failure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace delvaro {
namespace {

// Fills the rows from the front and lets entryCount run along, so the table ends up with exactly
// the rows listed and the count that goes with them. The list must fit the table: nothing here
// checks it against tableCapacity.
ScoreTable tableOf(std::initializer_list<ScoreEntry> entries) {
    ScoreTable table;
    for (const ScoreEntry& entry : entries) table.rows[static_cast<std::size_t>(table.entryCount++)] = entry;
    return table;
}

// Copies the first entryCount rows. What stands behind them takes no part, so two tables compare
// equal here even when their unused rows differ.
std::vector<ScoreEntry> rowsInUse(const ScoreTable& table) {
    return {table.rows.begin(), table.rows.begin() + table.entryCount};
}

std::vector<std::string> namesOf(const ScoreTable& table) {
    std::vector<std::string> names;
    for (const ScoreEntry& entry : rowsInUse(table)) names.push_back(entry.NAME);
    return names;
}

TEST(NamesMatch, FoldsOnlyAsciiLettersAndTrimsNothing) {
    const struct {
        std::string first, second;
        bool match;
    } cases[] = {
        {"bob", "Bob", true},
        {"BOB", "bob", true},
        {"Ann Lee", "ann lee", true},
        {"", "", true},
        {" bob", "bob", false}, // leading space takes part
        {"bob ", "bob", false}, // trailing space too
        {"bob", "bo", false},
        {"{", "[", false}, // 123 and 91 differ by the case bit but are not letters
        {"`", "@", false},
        {"\x82t\x82", "\x82T\x82", true}, // code-page-437 é compared unchanged, ASCII folded
        {"\x82", "\x90", false},          // é and É are different bytes and stay so
        {"\xe1", "\xe1", true},
    };
    // Both directions are tried, since the answer must not depend on which of the two names comes
    // first.
    for (const auto& c : cases) {
        EXPECT_EQ(namesMatch(c.first, c.second), c.match) << '"' << c.first << "\" vs \"" << c.second << '"';
        EXPECT_EQ(namesMatch(c.second, c.first), c.match) << '"' << c.second << "\" vs \"" << c.first << '"';
    }
}

TEST(Rating, IsTheWholePartOfPointsPerTenThousandSeconds) {
    const struct {
        float points, time, rating;
    } cases[] = {
        {0.001f, 5, 2}, {0.001f, 11, 0}, {12, 37, 3243},
        {-1, 3, -3334}, {3, 625, 48},                   // 3 / 625 * 10000 in single precision would give 47
        {20, 95, 2105}, {0.002f, 10, 2}, {7, 0, 70000}, // a game shorter than a second divides by one second
    };
    // The whole part is the next lower whole number, which shows below zero: -1 * 10000 / 3 is
    // -3333.3 and gives -3334. Points of 0.001 in 11 seconds come to 0.9 and give 0.
    for (const auto& c : cases)
        EXPECT_EQ(ratingFor(c.points, c.time), c.rating) << c.points << " / " << c.time;
}

TEST(Elapsed, IsWholeSecondsAndCrossesMidnight) {
    const struct {
        float startTime, endTime, elapsed;
    } cases[] = {
        {100.0f, 200.99f, 100}, {86390.5f, 10.2f, 19}, // 9.5 s before midnight to 10.2 s after
        {500.25f, 500.75f, 0},  {43200.0f, 43200.0f, 0},
        {0.5f, 0.0f, 86399}, // a clock reading behind the start means the next day
    };
    // 10.2 - 86390.5 is negative, so a day of 86400 seconds is added: 19.7, of which 19 count.
    // Equal readings stay at 0 and do not become a whole day.
    for (const auto& c : cases) {
        GameOutcome outcome;
        outcome.startTime = c.startTime;
        outcome.endTime = c.endTime;
        EXPECT_EQ(elapsedSeconds(outcome), c.elapsed) << c.startTime << " to " << c.endTime;
    }
}

// Takes the values in another order than a row holds them: lost before won and points before
// seconds, where a ScoreEntry has won before lost and seconds before points. The start is fixed at
// 1000, as the difference is what counts; 0.4 seconds end at 1000.4 and come to 0 whole seconds.
GameOutcome outcomeOf(float lostFlag, float wonFlag, float found, float points, float seconds) {
    GameOutcome outcome;
    outcome.lostFlag = lostFlag;
    outcome.wonFlag = wonFlag;
    outcome.found = found;
    outcome.points = points;
    outcome.startTime = 1000;
    outcome.endTime = 1000 + seconds;
    return outcome;
}

TEST(Merge, NewAndExistingRowsFollowTheRules) {
    // The rating fits the other columns, 20 * 10000 / 95 = 2105.2, so a changed rating in the
    // cases below comes from the merged game alone.
    const ScoreEntry bob{"Bob", 1, 0, 12, 95, 20, 2105};
    const struct {
        const char* what;
        ScoreTable before;
        std::string playerName;
        GameOutcome outcome;
        std::vector<ScoreEntry> after;
    } cases[] = {
        {"new row, lost", {}, "ann", outcomeOf(1, 0, 3, 5, 100), {{"ann", 0, 1, 3, 100, 5, 500}}},
        {"new row, won", {}, "Ann", outcomeOf(0, 1, 12, 20, 95), {{"Ann", 1, 0, 12, 95, 20, 2105}}},
        {"new row, finished not won", {}, "Ann", outcomeOf(0, 0, 2, -1, 3), {{"Ann", 0, 0, 2, 3, -1, -3334}}},
        {"new row, no points", {}, "Ann", outcomeOf(1, 0, 0, 0, 5), {{"Ann", 0, 1, 0, 5, 0.001f, 2}}},
        {"new row, under a second", {}, "Ann", outcomeOf(1, 0, 1, 2, 0.4f), {{"Ann", 0, 1, 1, 0, 2, 20000}}},
        {"new row, both flags", {}, "Ann", outcomeOf(1, 1, 1, 1, 10), {{"Ann", 1, 1, 1, 10, 1, 1000}}},
        {"existing row, lost",
         tableOf({bob}),
         "bob",
         outcomeOf(1, 0, 2, 3, 30),
         {{"Bob", 1, 1, 14, 125, 23, 1840}}},
        {"existing row, won",
         tableOf({bob}),
         "BOB",
         outcomeOf(0, 1, 5, 5, 5),
         {{"Bob", 2, 0, 17, 100, 25, 2500}}},
        {"existing row, finished not won",
         tableOf({bob}),
         "Bob",
         outcomeOf(0, 0, 4, -2, 5),
         {{"Bob", 1, 0, 16, 100, 18, 1800}}},
        {"existing row, both flags count twice",
         tableOf({bob}),
         "bob",
         outcomeOf(1, 1, 1, 2, 5),
         {{"Bob", 2, 1, 14, 100, 24, 2400}}},
        {"existing row, points back to 0",
         tableOf({bob}),
         "bob",
         outcomeOf(1, 0, -1, -20, 5),
         {{"Bob", 1, 1, 11, 100, 0.002f, 0}}},
        {"a leading space is another player",
         tableOf({bob}),
         " bob",
         outcomeOf(1, 0, 0, 1, 10),
         {bob, {" bob", 0, 1, 0, 10, 1, 1000}}},
    };
    // In the first case with an existing row the game adds 2 found, 30 seconds, 3 points and one
    // loss, giving 14, 125 and 23; the rating is worked out again from the sums, 23 * 10000 / 125
    // = 1840. The name stays as stored, however the player typed it. Points that come to 0 are
    // stored as 0.001 in a new row and as 0.002 in an existing one.
    for (const auto& c : cases) {
        ScoreTable table = c.before;
        mergeGameResult(table, c.playerName, c.outcome);
        EXPECT_EQ(rowsInUse(table), c.after) << c.what;
    }
}

TEST(Merge, OnlyTheTouchedRowGetsANewRating) {
    // The other row's stored rating is kept even though it does not fit its columns.
    ScoreTable table = tableOf({{"Ann", 1, 0, 5, 10, 10, 777}, {"Bob", 0, 1, 0, 10, 1, 5}});
    // Bob's sums are 2 points in 20 seconds, hence 1000. Ann's columns would rate 10000, so a
    // merge that rated the whole table again would show at once.
    mergeGameResult(table, "bob", outcomeOf(1, 0, 0, 1, 10));
    EXPECT_EQ(table.rows[0].AVG, 777);
    EXPECT_EQ(table.rows[1].AVG, 1000);
}

TEST(Merge, ARatingBeyondASinglesRangeIsAFailureThatChangesNothing) {
    // After the game, POINTS of about 3E38 over 100 seconds, or -3E38 over 15, rate beyond a single's range
    // either way: 3E40 and -2E41.
    const ScoreEntry rich{"Rich", 1, 0, 12, 95, 3E38f, 0};
    const ScoreEntry poor{"Poor", 0, 1, 0, 10, -3E38f, 0};
    // The game's 5 points are far too small to change 3E38 in a float, so the sums keep that size.
    // Ann stands in front in both runs to show that the other row is left alone too.
    for (const ScoreEntry& entry : {rich, poor}) {
        const ScoreTable before = tableOf({{"Ann", 1, 0, 12, 95, 20, 2105}, entry});
        ScoreTable table = before;
        try {
            mergeGameResult(table, entry.NAME, outcomeOf(0, 1, 5, 5, 5));
            // Reached when the merge returns normally; without it a merge that throws nothing
            // would pass the test.
            ADD_FAILURE() << entry.NAME << ": no failure";
        } catch (const RuntimeFailure& failure) {
            EXPECT_EQ(std::string(failure.what()),
                      "the row of " + entry.NAME + " would hold a number beyond a single's range");
        }
        // The merge therefore has to find the rating out of range before it writes a sum into the
        // row, or put the row back. Found, seconds and the win count would differ here otherwise.
        EXPECT_EQ(rowsInUse(table), rowsInUse(before)) << entry.NAME;
        EXPECT_EQ(table.entryCount, 2);
    }
}

// A full table already in order: R1 rates 1000, R2 900 and so on down to R10 with 100. The points
// fit the ratings, such as 0.9 in 10 seconds for R2.
ScoreTable fullTable() {
    ScoreTable table;
    for (int r = 0; r < ScoreTable::tableCapacity; ++r) {
        const auto rating = static_cast<float>(1000 - 100 * r);
        table.rows[static_cast<std::size_t>(r)] = {
            "R" + std::to_string(r + 1), 1, 0, 1, 10, rating / 1000, rating};
    }
    table.entryCount = ScoreTable::tableCapacity;
    return table;
}

TEST(Merge, ANewPlayerInAFullTableReplacesRowTen) {
    const struct {
        float points;
        std::vector<std::string> namesAfterOrder;
    } cases[] = {
        // Rating 50: lower than every row, row 10 still goes.
        {0.05f, {"R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8", "R9", "new"}},
        // Rating 5000: the order then moves the new row to the top.
        {5, {"new", "R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8", "R9"}},
    };
    for (const auto& c : cases) {
        ScoreTable table = fullTable();
        mergeGameResult(table, "new", outcomeOf(0, 1, 1, c.points, 10));
        EXPECT_EQ(table.entryCount, 10);
        // Looked at before the ordering, because afterwards the position no longer tells which row
        // was replaced. The merge leaves the new row in the last place and the sorting to
        // orderScoreTable.
        EXPECT_EQ(table.rows[9].NAME, "new");
        orderScoreTable(table);
        EXPECT_EQ(namesOf(table), c.namesAfterOrder) << c.points;
    }
}

// The order of equal ratings is part of the rule. In the first case a gap of 2 swaps A (5) with C
// (9), giving C, B, A, D, and a gap of 1 finds nothing more to move. A stable sort would give B,
// C, A, D instead, so replacing the algorithm changes what players see.
TEST(Order, ShellSortStepsDecideTiesAndRowsMoveWhole) {
    const struct {
        std::vector<std::string> names;
        std::vector<float> ratings;
        std::vector<std::string> ordered;
    } cases[] = {
        {{"A", "B", "C", "D"}, {5, 9, 9, 1}, {"C", "B", "A", "D"}},
        {{"A", "B", "C", "D", "E"}, {3, 7, 7, 7, 2}, {"C", "B", "D", "A", "E"}},
        {{}, {}, {}},
        {{"A"}, {4}, {"A"}},
        {{"A", "B", "C", "D", "E", "F", "G"}, {1, 2, 3, 4, 5, 6, 7}, {"G", "F", "E", "D", "C", "B", "A"}},
        {{"A", "B", "C", "D", "E"}, {-1, 0, -3334, 2105, 2105}, {"E", "D", "B", "A", "C"}},
    };
    for (const auto& c : cases) {
        ScoreTable table;
        for (std::size_t r = 0; r < c.names.size(); ++r) {
            const auto rank = static_cast<float>(r);
            // The columns differ from each other and from row to row, so a sort that moved a name
            // or a rating without the rest of its row is caught below.
            table.rows[r] = {c.names[r], rank, rank + 10, rank + 20, rank + 30, rank + 40, c.ratings[r]};
        }
        table.entryCount = static_cast<int>(c.names.size());
        const ScoreTable before = table;
        orderScoreTable(table);
        EXPECT_EQ(namesOf(table), c.ordered) << c.names.size() << " rows";
        // Every row keeps all seven of its fields.
        for (const ScoreEntry& entry : rowsInUse(table)) {
            // The names within a case are distinct, so this finds the one row the entry came from.
            const auto source = std::find_if(before.rows.begin(), before.rows.end(),
                                             [&](const ScoreEntry& old) { return old.NAME == entry.NAME; });
            EXPECT_EQ(entry, *source) << entry.NAME;
        }
    }
}

// After a deletion the next row slides into the freed place, so that place has to be looked at
// again. With Bob, BOB, Ann, a pass that stepped on after removing Bob would skip BOB.
TEST(Deletion, RemovesEveryMatchingRowInOnePass) {
    const struct {
        const char* what;
        std::vector<std::string> names;
        std::string playerName;
        std::vector<std::string> left;
    } cases[] = {
        {"another case", {"Ann", "Bob", "Cy"}, "bob", {"Ann", "Cy"}},
        {"row 1 of 3", {"Ann", "Bob", "Cy"}, "ANN", {"Bob", "Cy"}},
        {"the last row", {"Ann", "Bob", "Cy"}, "cy", {"Ann", "Bob"}},
        {"two matching rows in a row", {"Bob", "BOB", "Ann"}, "bob", {"Ann"}},
        {"matching rows apart", {"bob", "Ann", "Bob", "Cy"}, "Bob", {"Ann", "Cy"}},
        {"a leading space", {"Ann", "Bob"}, " Bob", {"Ann", "Bob"}},
        {"no such name", {"Ann", "Bob"}, "Zed", {"Ann", "Bob"}},
        {"the only row", {"Ann"}, "ann", {}},
        {"empty table", {}, "ann", {}},
    };
    for (const auto& c : cases) {
        ScoreTable table;
        for (std::size_t r = 0; r < c.names.size(); ++r) {
            const auto tag = static_cast<float>(r);
            table.rows[r] = {c.names[r], tag, tag + 1, tag + 2, tag + 3, tag + 4, tag + 5};
        }
        table.entryCount = static_cast<int>(c.names.size());
        const ScoreTable before = table;
        deleteNamedEntries(table, c.playerName);
        EXPECT_EQ(namesOf(table), c.left) << c.what;
        // The rows left keep their order and every field.
        std::size_t next = 0;
        // The index into the earlier table moves forward only, which is enough as long as the
        // order is kept. The exact comparison picks the right source row even where names differ
        // just in case, such as bob and Bob.
        for (const ScoreEntry& entry : rowsInUse(table)) {
            while (before.rows[next].NAME != entry.NAME) ++next;
            EXPECT_EQ(entry, before.rows[next]) << c.what;
        }
    }
}

TEST(Deletion, NeverLooksPastTheRowsInUse) {
    // A row beyond entryCount (left over from an earlier table) neither matches nor moves back in.
    ScoreTable table = tableOf({{"Ann", 1, 0, 0, 1, 1, 1}, {"Bob", 2, 0, 0, 1, 1, 1}});
    // Written past entryCount, which stays at 2. Deleting the first Ann moves Bob to the front and
    // the count to 1; a pass that ran on into this row would bring the second Ann into the table.
    table.rows[2] = {"Ann", 3, 0, 0, 1, 1, 1};
    deleteNamedEntries(table, "ann");
    EXPECT_EQ(namesOf(table), std::vector<std::string>{"Bob"});
}

} // namespace
} // namespace delvaro
