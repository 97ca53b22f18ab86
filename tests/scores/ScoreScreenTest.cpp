// The score table screen and the whole score-table step, driven through the headless backend.
#include "scores/ScoreScreen.h"
#include "scores/ScoreFile.h"
#include "scores/ScoreUpdate.h"

#include "platform/Console.h"
#include "platform/Failure.h"
#include "platform/FileService.h"
#include "support/HeadlessBackend.h"
#include "support/ScreenText.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace delvaro {
namespace {

namespace fs = std::filesystem;
using testing::HeadlessBackend;
using testing::rowText;
using testing::TemporaryDirectory;
using testing::textAt;

const std::string kTitle = "                            DELVARO";
const std::string kHeader = "   NAME        WIN   LOSS   FOUND  TIME    POINTS         AVG";
const std::string kDeletionPrompt = "To delete names from this list, enter the name [or press Enter]?";

ScoreTable tableOf(const std::vector<ScoreEntry>& entries) {
    ScoreTable table;
    for (const ScoreEntry& entry : entries) table.rows[static_cast<std::size_t>(table.entryCount++)] = entry;
    return table;
}

std::vector<std::string> namesOf(const ScoreTable& table) {
    std::vector<std::string> names;
    for (int r = 0; r < table.entryCount; ++r) names.push_back(table.rows[static_cast<std::size_t>(r)].NAME);
    return names;
}

// Rows first to last of the screen, as text.
std::vector<std::string> rowsText(const Screen& screen, int first, int last) {
    std::vector<std::string> rows;
    for (int row = first; row <= last; ++row) rows.push_back(rowText(screen, row));
    return rows;
}

TEST(ShowScoreTable, NumbersStandUnderTheirHeadings) {
    Screen screen;
    screen.locateText(20, 30);
    screen.printItem("left over", Separator::Stay);
    showScoreTable(screen, tableOf({{"ANN", 1, 0, 12, 95, 20, 2105}}));
    EXPECT_EQ(rowsText(screen, 1, 4),
              (std::vector<std::string>{
                  kTitle, kHeader, " 1 ANN         1     0      12     95      20            2105", ""}));
    EXPECT_EQ(rowText(screen, 20), ""); // the screen was cleared
    // The first digit of each number under the first letter of its heading; the rating ends under the G.
    const std::map<int, char> digits = {{2, '1'},  {4, 'A'},  {16, '1'}, {22, '0'}, {29, '1'},
                                        {36, '9'}, {44, '2'}, {58, '2'}, {61, '5'}, {62, ' '}};
    for (const auto& [column, character] : digits)
        EXPECT_EQ(textAt(screen, 3, column, 1), std::string(1, character)) << column;
    const std::map<int, char> headings = {{16, 'W'}, {22, 'L'}, {29, 'F'}, {36, 'T'}, {44, 'P'}, {61, 'G'}};
    for (const auto& [column, character] : headings)
        EXPECT_EQ(textAt(screen, 2, column, 1), std::string(1, character)) << column;
    EXPECT_EQ(screen.cursorRow(), 4);
    EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(ShowScoreTable, EachRowIsHeardWithItsHeadingsAndItsSignsAsFigures) {
    const std::vector<ScoreEntry> entries = {
        {"BOB", 0, 1, -1, 77.6f, -1, -130.4f},
        {"ANN", 1, 0, 10, 1, 10, 10},
        {"CY", 2, 3, 0, 0, -20000, 0.5f},
    };
    const std::string expected[] = {
        "1, BOB: 0 wins, 1 loss, found minus 1, 77 seconds, points minus 1, rating minus 131",
        "2, ANN: 1 win, 0 losses, found 10, 1 second, points 10, rating 10",
        "3, CY: 2 wins, 3 losses, found 0, 0 seconds, points minus 20000, rating 0",
    };
    HeadlessBackend backend;
    Console console{backend};
    showScoreTable(console.screen(), tableOf(entries));
    console.readKey();
    std::vector<std::string> heard = backend.wordsSince(0);
    ASSERT_EQ(heard.size(), 5u);
    EXPECT_EQ(heard[0], "DELVARO");
    EXPECT_EQ(heard[1], "NAME WIN LOSS FOUND TIME POINTS AVG");
    for (std::size_t row = 0; row < 3; ++row) EXPECT_EQ(heard[row + 2], expected[row]);
}

TEST(ShowScoreTable, LongNamesAndTwoDigitRowNumbersShiftTheirLine) {
    const struct {
        const char* what;
        std::vector<ScoreEntry> rows;
        std::vector<std::string> screenRows; // from row 3 on
        int cursorRow;
    } cases[] = {
        {"no rows", {}, {""}, 3},
        {"a long name, whole parts, and a rating pushed onto the next line",
         {{"ANN", 1, 0, 12, 95, 20, 2105},
          {"Bartholomew-Smith", 0, 1, 3, 95.7f, 0.001f, -3333.5f},
          {"Cy", 2, 0, -4, 100, 7, 700}},
         {" 1 ANN         1     0      12     95      20            2105",
          " 2 Bartholomew-Smith         0     1      3     95       0", "-3334",
          " 3 Cy          2     0     -4     100      7             700", ""},
         7},
    };
    for (const auto& c : cases) {
        Screen screen;
        showScoreTable(screen, tableOf(c.rows));
        EXPECT_EQ(rowsText(screen, 1, 2), (std::vector<std::string>{kTitle, kHeader})) << c.what;
        EXPECT_EQ(rowsText(screen, 3, 2 + static_cast<int>(c.screenRows.size())), c.screenRows) << c.what;
        EXPECT_EQ(screen.cursorRow(), c.cursorRow) << c.what;
    }

    std::vector<ScoreEntry> ten;
    for (int r = 1; r <= 9; ++r) ten.push_back({"P" + std::to_string(r), 1, 0, 1, 10, 1, 1000});
    ten.push_back({"Zed", 0, 1, 3, 20, -2, -1000});
    Screen screen;
    showScoreTable(screen, tableOf(ten));
    EXPECT_EQ(rowText(screen, 11), " 9 P9          1     0      1     10       1             1000");
    EXPECT_EQ(rowText(screen, 12), " 10 Zed        0     1      3     20      -2            -1000");
    EXPECT_EQ(screen.cursorRow(), 13);
}

std::string readBytes(const fs::path& file) {
    std::ifstream input(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
}

// A second game in the same folder saves Cy's win over the file as it stands: 50 points in 10 seconds,
// rating 50000, the top row.
void saveCysWinAsAnotherGame(const fs::path& file) {
    ScoreTable other;
    loadScoreTable(other, file);
    GameOutcome win;
    win.wonFlag = 1;
    win.found = 5;
    win.points = 50;
    win.startTime = 0;
    win.endTime = 10;
    mergeGameResult(other, "Cy", win);
    orderScoreTable(other);
    saveScoreTable(other, file, {"Cy", win, {}});
}

class UpdateScoreTable : public ::testing::Test {
  protected:
    UpdateScoreTable() {
        outcome.lostFlag = 1;
        outcome.found = 2;
        outcome.points = 3;
        outcome.startTime = 1000;
        outcome.endTime = 1030.5f;
    }

    void run() { updateScoreTable(console, table, outcome, file); }
    // Remembers rows of the screen as they are when the game next waits for a key.
    void snapshotLater(int first, int last) {
        backend.addAction([this, first, last] { snapshot = rowsText(console.screen(), first, last); });
    }

    HeadlessBackend backend;
    Console console{backend};
    TemporaryDirectory directory;
    fs::path file = directory.path() / std::string(kScoreFileName);
    ScoreTable table = tableOf({{"Ann", 1, 0, 10, 100, 30, 3000}, {"Bob", 0, 2, 1, 50, 5, 1000}});
    GameOutcome outcome;
    std::vector<std::string> snapshot;
};

TEST_F(UpdateScoreTable, AnEmptyNameChangesNothing) {
    const ScoreTable before = table;
    backend.pressEnter();
    run();
    EXPECT_EQ(rowText(console.screen(), 25), "Name?");
    EXPECT_EQ(rowText(console.screen(), 1), ""); // the table is not shown
    EXPECT_EQ(namesOf(table), namesOf(before));
    EXPECT_EQ(table.rows, before.rows);
    EXPECT_EQ(outcome.startTime, 1000);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(backend.scriptFinished());
}

TEST_F(UpdateScoreTable, MergesOrdersShowsDeletesAndSaves) {
    std::vector<std::string> firstView;
    std::vector<std::string> secondView;
    backend.type("bob");
    backend.addAction([&] { firstView = rowsText(console.screen(), 1, 6); });
    backend.type("ANN");
    backend.addAction([&] { secondView = rowsText(console.screen(), 1, 5); });
    backend.pressEnter();
    run();

    // Bob's loss: LOSS 3, FOUND 3, POINTS 8, TIME 80, rating 1000; Ann keeps her row and 3000.
    EXPECT_EQ(firstView,
              (std::vector<std::string>{
                  kTitle, kHeader, " 1 Ann         1     0      10     100     30            3000",
                  " 2 Bob         0     3      3     80       8             1000", kDeletionPrompt, ""}));
    EXPECT_EQ(secondView,
              (std::vector<std::string>{kTitle, kHeader,
                                        " 1 Bob         0     3      3     80       8             1000",
                                        kDeletionPrompt, ""}));
    EXPECT_EQ(namesOf(table), std::vector<std::string>{"Bob"});
    EXPECT_EQ(readBytes(file), "\"Bob\",0,3,3,80,8,1000\r\n");
    EXPECT_EQ(outcome.startTime, 30); // the elapsed seconds
    EXPECT_TRUE(backend.scriptFinished());
}

TEST_F(UpdateScoreTable, AnotherGamesSaveMeanwhileIsKeptAndTheDeletionsAreDoneAgain) {
    std::ofstream(file, std::ios::binary) << "\"Ann\",1,0,10,100,30,3000\r\n\"Bob\",0,2,1,50,5,1000\r\n";
    loadScoreTable(table, file);
    std::vector<std::string> firstView;
    backend.type("bob");
    backend.addAction([&] {
        firstView = rowsText(console.screen(), 1, 6);
        // Started with the same file, the other game saves first.
        saveCysWinAsAnotherGame(file);
    });
    backend.type("ANN");
    backend.pressEnter();
    run();

    // What the player saw is this game's own course, without Cy.
    EXPECT_EQ(firstView,
              (std::vector<std::string>{
                  kTitle, kHeader, " 1 Ann         1     0      10     100     30            3000",
                  " 2 Bob         0     3      3     80       8             1000", kDeletionPrompt, ""}));
    // The file keeps Cy's row, has Bob's loss merged into the Bob row the file holds, and no Ann.
    EXPECT_EQ(readBytes(file), "\"Cy\",1,0,5,10,50,50000\r\n\"Bob\",0,3,3,80,8,1000\r\n");
    EXPECT_EQ(namesOf(table), (std::vector<std::string>{"Cy", "Bob"}));
    EXPECT_EQ(outcome.startTime, 30);
}

// Says at each end of the save's bracket whether the file's lock is free and what the file holds.
class BracketWatchingBackend : public HeadlessBackend {
  public:
    explicit BracketWatchingBackend(fs::path file) : file_(std::move(file)) {}
    void beginScoreSave() override { seen.push_back("begin: " + look()); }
    void endScoreSave() override { seen.push_back("end: " + look()); }
    std::vector<std::string> seen;

  private:
    std::string look() const {
        const fs::path lock = lockFileOf(file_);
        // A lock is held through another open file, so this one gets it only while no save holds it.
#ifdef _WIN32
        const HANDLE handle =
            ::CreateFileW(lock.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, 0, nullptr);
        OVERLAPPED at{};
        const bool free =
            handle == INVALID_HANDLE_VALUE ||
            ::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
        if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
#else
        const int descriptor = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
        const bool free = descriptor < 0 || ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
        if (descriptor >= 0) ::close(descriptor);
#endif
        return std::string(free ? "lock free, " : "lock held, ") + readBytes(file_);
    }
    fs::path file_;
};

TEST(UpdateScoreTableBracket, TheBackendsBracketHoldsTheLockedReadAgainAndTheRename) {
    TemporaryDirectory directory;
    const fs::path file = directory.path() / std::string(kScoreFileName);
    std::ofstream(file, std::ios::binary) << "\"Ann\",1,0,10,100,30,3000\r\n";
    BracketWatchingBackend backend(file);
    Console console(backend);
    ScoreTable table;
    loadScoreTable(table, file);
    GameOutcome outcome;
    outcome.lostFlag = 1;
    outcome.found = 2;
    outcome.points = 3;
    outcome.startTime = 1000;
    outcome.endTime = 1030.5f;
    backend.type("bob");
    backend.pressEnter();
    updateScoreTable(console, table, outcome, file);
    // Bob's first game: LOSS 1, FOUND 2, POINTS 3 in 30 seconds, rating 1000.
    EXPECT_EQ(backend.seen,
              (std::vector<std::string>{
                  "begin: lock free, \"Ann\",1,0,10,100,30,3000\r\n",
                  "end: lock free, \"Ann\",1,0,10,100,30,3000\r\n\"bob\",0,1,2,30,3,1000\r\n"}));
}

TEST(UpdateScoreTableBracket, ASaveThatFailsStillClosesTheBracket) {
    TemporaryDirectory directory;
    const fs::path file = directory.path() / std::string(kScoreFileName);
    // A damaged file is copied to its backup before it is replaced, and a folder at the backup's name stops
    // the save.
    std::ofstream(file, std::ios::binary) << "\r\n";
    fs::create_directory(directory.path() / (std::string(kScoreFileName) + ".bak"));
    BracketWatchingBackend backend(file);
    Console console(backend);
    ScoreTable table;
    ::testing::internal::CaptureStderr();
    runStep("loadScoreTable", [&] { loadScoreTable(table, file); });
    GameOutcome outcome;
    outcome.lostFlag = 1;
    outcome.startTime = 1000;
    outcome.endTime = 1030;
    backend.type("bob");
    backend.pressEnter();
    updateScoreTable(console, table, outcome, file);
    const std::string said = ::testing::internal::GetCapturedStderr();
    // The system says why in its own words ("Is a directory", "a folder, not a file"): the line names the
    // backup.
    EXPECT_NE(said.find(".bak: "), std::string::npos) << said;
    EXPECT_EQ(backend.seen, (std::vector<std::string>{"begin: lock free, \r\n", "end: lock free, \r\n"}));
}

TEST_F(UpdateScoreTable, ANewPlayerIsOrderedAndTheFullTablePromptsOnRow13) {
    table = ScoreTable{};
    for (int r = 1; r <= 10; ++r)
        table.rows[static_cast<std::size_t>(r - 1)] = {"P" + std::to_string(r),        1, 0, 1, 10, 1,
                                                       1000.0f - static_cast<float>(r)};
    table.entryCount = 10;
    outcome.points = 30; // 30 points in 30 seconds: rating 10000, the top of the table
    backend.type("new");
    snapshotLater(12, 14);
    backend.pressEnter();
    run();
    EXPECT_EQ(snapshot,
              (std::vector<std::string>{" 10 P9         1     0      1     10       1             991",
                                        kDeletionPrompt, ""}));
    EXPECT_EQ(rowText(console.screen(), 3), " 1 new         0     1      2     30       30            10000");
    EXPECT_EQ(table.entryCount, 10);
    EXPECT_EQ(table.rows[0].NAME, "new");
    EXPECT_EQ(readBytes(file).substr(0, 24), "\"new\",0,1,2,30,30,10000\r");
}

TEST_F(UpdateScoreTable, DeletingEveryRowPromptsOnRow3AndSavesAnEmptyFile) {
    table = tableOf({{"Ann", 1, 0, 10, 100, 30, 3000}});
    backend.type("ann");
    backend.type("Ann");
    snapshotLater(1, 4);
    backend.pressEnter();
    run();
    EXPECT_EQ(snapshot, (std::vector<std::string>{kTitle, kHeader, kDeletionPrompt, ""}));
    EXPECT_EQ(table.entryCount, 0);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file), 0u);
}

TEST_F(UpdateScoreTable, ANameWithADoubleQuoteIsAskedAgain) {
    backend.type("bo\"b");
    snapshotLater(25, 28);
    backend.type("Cy");
    backend.pressEnter();
    run();
    EXPECT_EQ(snapshot, (std::vector<std::string>{"Name? bo\"b", "Redo from start", "Name?", ""}));
    EXPECT_EQ(namesOf(table), (std::vector<std::string>{"Ann", "Bob", "Cy"}));
    EXPECT_EQ(readBytes(file).find('"' + std::string("bo")), std::string::npos);
}

TEST_F(UpdateScoreTable, ClosingTheWindowAtTheDeletionPromptSavesTheTable) {
    backend.type("bob");
    backend.type("ann");
    // The script then runs out: the next wait throws QuitRequested, as closing the window does.
    EXPECT_THROW(run(), QuitRequested);
    EXPECT_EQ(readBytes(file), "\"Bob\",0,3,3,80,8,1000\r\n");
}

TEST_F(UpdateScoreTable, HidingAtTheDeletionPromptSavesTheTableAsShownAndThePromptGoesOn) {
    std::vector<std::string> shownWhenHidden;
    std::string savedWhenHidden;
    // Hidden at the name prompt nothing is unsaved yet: nothing is asked.
    backend.hideLater();
    backend.type("bob");
    backend.addAction([&] { shownWhenHidden = rowsText(console.screen(), 1, 6); });
    backend.hideLater();
    backend.addAction([&] { savedWhenHidden = readBytes(file); });
    backend.type("ANN");
    backend.pressEnter();
    run();

    EXPECT_EQ(backend.hidesAskingToKeep, 1);
    // The table as the prompt showed it, Bob's loss merged (LOSS 3, FOUND 3, POINTS 8, TIME 80).
    EXPECT_EQ(savedWhenHidden, "\"Ann\",1,0,10,100,30,3000\r\n\"Bob\",0,3,3,80,8,1000\r\n");
    EXPECT_EQ(shownWhenHidden,
              (std::vector<std::string>{
                  kTitle, kHeader, " 1 Ann         1     0      10     100     30            3000",
                  " 2 Bob         0     3      3     80       8             1000", kDeletionPrompt, ""}));
    // The prompt went on, and Ann's deletion was saved at Enter.
    EXPECT_EQ(readBytes(file), "\"Bob\",0,3,3,80,8,1000\r\n");
    EXPECT_FALSE(backend.holdsUnsavedWork);
    EXPECT_TRUE(backend.scriptFinished());
}

TEST_F(UpdateScoreTable, AfterAHiddenSaveAnotherGamesSaveGetsOnlyTheLaterDeletions) {
    std::ofstream(file, std::ios::binary) << "\"Ann\",1,0,10,100,30,3000\r\n\"Bob\",0,2,1,50,5,1000\r\n";
    loadScoreTable(table, file);
    backend.type("bob");
    backend.hideLater();
    // The other game saves over the table the hidden page saved.
    backend.addAction([&] { saveCysWinAsAnotherGame(file); });
    backend.type("ann");
    backend.pressEnter();
    run();

    // Bob's loss is in the file once (LOSS 3, not 4), Cy's win is kept, and Ann is deleted.
    EXPECT_EQ(readBytes(file), "\"Cy\",1,0,5,10,50,50000\r\n\"Bob\",0,3,3,80,8,1000\r\n");
    EXPECT_EQ(namesOf(table), (std::vector<std::string>{"Cy", "Bob"}));
}

TEST_F(UpdateScoreTable, ClosingTheWindowAtTheNamePromptSavesNothing) {
    const ScoreTable before = table;
    EXPECT_THROW(run(), QuitRequested);
    EXPECT_EQ(table.rows, before.rows);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(UpdateScoreTable, AFailedSaveEndsTheStepWithOneLineOnStandardError) {
    const fs::path plain = directory.path() / "plain";
    std::ofstream(plain) << "x";
    file = plain / std::string(kScoreFileName);
    backend.type("bob");
    backend.pressEnter();
    ::testing::internal::CaptureStderr();
    EXPECT_NO_THROW(run());
    // The reason is the system's own words for a file where a folder should be: one line after the name.
#ifdef _WIN32
    const std::string said = ::testing::internal::GetCapturedStderr();
    const std::string start = "delvaro: updateScoreTable: " + file.string() + ": ";
    ASSERT_EQ(said.substr(0, start.size()), start);
    EXPECT_EQ(said.find('\n'), said.size() - 1);
#else
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "delvaro: updateScoreTable: " + file.string() + ": Not a directory\n");
#endif
    // The merge stays in memory; the screen shows the table as it was when the player left it.
    EXPECT_EQ(table.rows[1].LOSS, 3);
    EXPECT_EQ(rowText(console.screen(), 4), " 2 Bob         0     3      3     80       8             1000");
}

} // namespace
} // namespace delvaro
