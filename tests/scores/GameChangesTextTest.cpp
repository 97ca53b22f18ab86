// The line form of a save's changes, which the browser page keeps while the save waits: every name's bytes
// and every number read back exactly, anything else refused, and the changes done again to a file another
// game saved meanwhile as the desktop's save does them.
#include "scores/GameChangesText.h"
#include "scores/ScoreUpdate.h"

#include "platform/Console.h"
#include "platform/Failure.h"

#include "ScoreFileSupport.h"
#include "support/HeadlessBackend.h"
#include "support/TemporaryDirectory.h"
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace delvaro {

namespace {

using testing::readBytes;
using testing::writeBytes;

GameOutcome outcomeOf(std::int16_t score, float found, float lost, float won, float points, float start,
                      float end) {
    GameOutcome outcome;
    outcome.score = score;
    outcome.found = found;
    outcome.lostFlag = lost;
    outcome.wonFlag = won;
    outcome.points = points;
    outcome.startTime = start;
    outcome.endTime = end;
    return outcome;
}

TEST(GameChangesText, ReadsBackEveryNameByteAndNumberExactly) {
    std::string everyByte;
    for (int byte = 1; byte < 256; ++byte) {
        if (byte != '"') everyByte.push_back(static_cast<char>(byte));
    }
    const std::vector<GameChanges> cases = {
        {"ANN", outcomeOf(12, 12, 0, 1, 20, 36000.25f, 36095.75f), {}},
        // No name (a hidden page kept the deletions alone), a negative score, a game past midnight.
        {"",
         outcomeOf(-3, 0, 1, 0, 0.001f, 86399.99f, 0.01f),
         {{"BOB", 1, 0, 5, 100, 10, 1000}, {"cy d,e", 0, 3, -2, 86399.99f, 0.25f, -1e30f}}},
        {everyByte, outcomeOf(-32768, 1e30f, 1, 1, -5, 0, 86399.99f), {{everyByte}, {" ", 1, 1, 1, 1, 1, 1}}},
    };
    for (const GameChanges& changes : cases) {
        const std::string text = gameChangesText(changes);
        EXPECT_EQ(text.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789- "), std::string::npos)
            << text;
        const std::optional<GameChanges> read = parseGameChangesText(text);
        ASSERT_TRUE(read) << text;
        EXPECT_EQ(read->playerName, changes.playerName);
        EXPECT_EQ(read->outcome.score, changes.outcome.score);
        EXPECT_EQ(read->outcome.found, changes.outcome.found);
        EXPECT_EQ(read->outcome.lostFlag, changes.outcome.lostFlag);
        EXPECT_EQ(read->outcome.wonFlag, changes.outcome.wonFlag);
        EXPECT_EQ(read->outcome.points, changes.outcome.points);
        EXPECT_EQ(read->outcome.startTime, changes.outcome.startTime);
        EXPECT_EQ(read->outcome.endTime, changes.outcome.endTime);
        EXPECT_EQ(read->deletedRows, changes.deletedRows);
    }
}

TEST(GameChangesText, RefusesWhatItDidNotWrite) {
    // ANN, score 12, found 12, lost 0, won 1, 20 points, from 36000 s to 36095 s: each single's bits.
    const std::string good = "changes1 414e4e 41400000 41400000 00000000 3f800000 41a00000 470ca000 470cff00";
    const std::optional<GameChanges> read = parseGameChangesText(good);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->playerName, "ANN");
    EXPECT_EQ(read->outcome.score, 12);
    EXPECT_EQ(read->outcome.points, 20.0f);
    EXPECT_EQ(read->outcome.startTime, 36000.0f);
    EXPECT_EQ(read->outcome.endTime, 36095.0f);
    const std::vector<std::string> refused = {
        "",
        "changes2 414e4e 41400000 41400000 00000000 3f800000 41a00000 470ca000 470cff00",
        // A number short, a name of an odd count of digits, capital digits.
        "changes1 414e4e 41400000 41400000 00000000 3f800000 41a00000 470ca000",
        "changes1 414e4 41400000 41400000 00000000 3f800000 41a00000 470ca000 470cff00",
        "changes1 414E4E 41400000 41400000 00000000 3f800000 41a00000 470ca000 470cff00",
        // Infinity and a NaN, and numbers of seven and nine digits.
        "changes1 414e4e 41400000 41400000 00000000 3f800000 41a00000 470ca000 7f800000",
        "changes1 414e4e 41400000 41400000 00000000 3f800000 7fc00000 470ca000 470cff00",
        "changes1 414e4e 4140000 41400000 00000000 3f800000 41a00000 470ca000 470cff00",
        "changes1 414e4e 414000000 41400000 00000000 3f800000 41a00000 470ca000 470cff00",
        // A running score that is no 16-bit whole number (1.5, and 65536).
        "changes1 414e4e 3fc00000 41400000 00000000 3f800000 41a00000 470ca000 470cff00",
        "changes1 414e4e 47800000 41400000 00000000 3f800000 41a00000 470ca000 470cff00",
        // A deleted row with an empty name, one a number short, and two spaces.
        "changes1 414e4e 41400000 41400000 00000000 3f800000 41a00000 470ca000 470cff00 - 3f800000 00000000 "
        "40a00000 42c80000 41200000 447a0000",
        "changes1 414e4e 41400000 41400000 00000000 3f800000 41a00000 470ca000 470cff00 424f42 3f800000 "
        "00000000 40a00000 42c80000 41200000",
        "changes1 414e4e 41400000 41400000 00000000 3f800000 41a00000 470ca000 470cff00  424f42 3f800000 "
        "00000000 40a00000 42c80000 41200000 447a0000",
    };
    for (const std::string& text : refused) EXPECT_FALSE(parseGameChangesText(text)) << text;
}

TEST(GameChangesText, RedoneOnTheFileAsItStandsMergesOrdersAndDeletes) {
    const testing::TemporaryDirectory folder;
    const auto file = folder.path() / "DELVARO.Dat";
    // Another game saved BOB and CY since this one read the file. This game's ANN won with 12 found and 20
    // points in 95 s (rating 20 * 10000 / 95 = 2105.26, so 2105, above BOB's 1000), and its player
    // deleted CY's row as it was then, and DEE's, which another game has changed since: DEE's new result
    // stays.
    writeBytes(file, "\"BOB\",1,0,5,100,10,1000\r\n\"CY\",0,1,1,50,1,200\r\n\"DEE\",0,2,2,60,2,100\r\n");
    const GameChanges changes{"ANN",
                              outcomeOf(12, 12, 0, 1, 20, 36000, 36095),
                              {{"cy", 0, 1, 1, 50, 1, 200}, {"DEE", 0, 1, 1, 30, 1, 100}}};
    redoGameChanges(file, *parseGameChangesText(gameChangesText(changes)));
    EXPECT_EQ(readBytes(file),
              "\"ANN\",1,0,12,95,20,2105\r\n\"BOB\",1,0,5,100,10,1000\r\n\"DEE\",0,2,2,60,2,100\r\n");

    // ANN again, by another case of her name, onto her own row: a loss adds to it (24 found, 30 points,
    // 195 s: 30 * 10000 / 195 = 1538.46, so 1538), still above BOB.
    const GameChanges again{"ann", outcomeOf(12, 12, 1, 0, 10, 100, 200), {}};
    redoGameChanges(file, again);
    EXPECT_EQ(readBytes(file),
              "\"ANN\",1,1,24,195,30,1538\r\n\"BOB\",1,0,5,100,10,1000\r\n\"DEE\",0,2,2,60,2,100\r\n");
}

TEST(GameChangesText, RedoneOnNoFileStartsTheTableAndOnAnUnreadableOneFails) {
    const testing::TemporaryDirectory folder;
    const auto file = folder.path() / "DELVARO.Dat";
    redoGameChanges(file, GameChanges{"ANN", outcomeOf(12, 12, 0, 1, 20, 36000, 36095), {}});
    EXPECT_EQ(readBytes(file), "\"ANN\",1,0,12,95,20,2105\r\n");
    // A folder where the file should be cannot be read: the save is refused and nothing is written.
    const auto folderInstead = folder.path() / "other";
    std::filesystem::create_directory(folderInstead);
    EXPECT_THROW(redoGameChanges(folderInstead, GameChanges{"ANN", GameOutcome{}, {}}), RuntimeFailure);
    EXPECT_TRUE(std::filesystem::is_directory(folderInstead));
}

// Told of the save's changes, then the bracket: in that order, each once.
class DescribedSaveBackend : public testing::HeadlessBackend {
  public:
    void describeScoreSave(std::string_view changes) override {
        seen.push_back("describe");
        described = std::string(changes);
    }
    void beginScoreSave() override { seen.push_back("begin"); }
    void endScoreSave() override { seen.push_back("end"); }
    std::vector<std::string> seen;
    std::string described;
};

TEST(GameChangesText, TheScoreStepDescribesItsSaveBeforeTheBracketAndTheLineRedoesIt) {
    const testing::TemporaryDirectory folder;
    const auto file = folder.path() / "DELVARO.Dat";
    const std::string start = "\"Ann\",1,0,10,100,30,3000\r\n\"Cy\",1,0,5,10,50,50000\r\n";
    writeBytes(file, start);
    DescribedSaveBackend backend;
    Console console(backend);
    ScoreTable table;
    loadScoreTable(table, file);
    const GameOutcome outcome = outcomeOf(0, 2, 1, 0, 3, 1000, 1030.5f);
    // Bob's loss, then Ann deleted at the prompt, then Enter.
    backend.type("bob");
    backend.type("Ann");
    backend.pressEnter();
    GameOutcome played = outcome;
    updateScoreTable(console, table, played, file);
    EXPECT_EQ(backend.seen, (std::vector<std::string>{"describe", "begin", "end"}));
    const std::optional<GameChanges> changes = parseGameChangesText(backend.described);
    ASSERT_TRUE(changes) << backend.described;
    EXPECT_EQ(changes->playerName, "bob");
    EXPECT_EQ(changes->outcome.startTime, 1000.0f);
    EXPECT_EQ(changes->outcome.endTime, 1030.5f);
    // Ann's row as the player saw it deleted.
    EXPECT_EQ(changes->deletedRows, (std::vector<ScoreEntry>{{"Ann", 1, 0, 10, 100, 30, 3000}}));
    // Done again on the file the game started from, the line makes the file the game saved.
    const std::string saved = readBytes(file);
    EXPECT_EQ(saved, "\"Cy\",1,0,5,10,50,50000\r\n\"bob\",0,1,2,30,3,1000\r\n");
    const auto again = folder.path() / "again.Dat";
    writeBytes(again, start);
    redoGameChanges(again, *changes);
    EXPECT_EQ(readBytes(again), saved);
}

} // namespace

} // namespace delvaro
