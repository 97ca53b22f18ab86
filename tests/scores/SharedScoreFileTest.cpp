// The score file in a folder that other games and other users share: results merged at the save, the damaged
// original kept, the lock, and what another user can plant, each run as real unprivileged users.
#include "scores/ScoreFile.h"

#include "platform/Failure.h"
#include "platform/FileService.h"

#include "ScoreFileSupport.h"
#include "support/TemporaryDirectory.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <linux/capability.h>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Run before the next time a save swaps its new file in (the C library's call is wrapped for this program):
// another program's save lands at that very moment.
std::deque<std::function<void()>> beforeExchanges;

} // namespace

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) {
    if (!beforeExchanges.empty()) {
        const std::function<void()> landing = std::move(beforeExchanges.front());
        beforeExchanges.pop_front();
        landing();
    }
    static const auto real = reinterpret_cast<int (*)(int, const char*, int, const char*, unsigned int)>(
        ::dlsym(RTLD_NEXT, "renameat2"));
    return real(fromFolder, from, toFolder, to, flags);
}

namespace delvaro {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::rowsInUse;
using testing::tableOf;
using testing::TemporaryDirectory;
using testing::writeBytes;

// The same record twice, as the file holds it and as a row: name, won, lost, found, seconds,
// points, rating. The tests compare files with the first and loaded rows with the second, so the
// two must be changed together.
const std::string kAnnLine = "\"ANN\",1,0,12,95,20,2105\r\n";
const ScoreEntry kAnn{"ANN", 1, 0, 12, 95, 20, 2105};
const std::string kSmithLine = "\"Smith, J\",0,1,-5,1.234568E+07,.001,0\r\n";
// Damaged: the third line is blank.
const std::string kDamaged = kAnnLine + "\r\n\"Bo\",0,1,0,1,1,10000\r\n";

// A lost game: FOUND `found`, POINTS `points`, in `seconds` seconds.
GameOutcome lostGame(float found, float points, float seconds) {
    GameOutcome outcome;
    outcome.lostFlag = 1;
    outcome.found = found;
    outcome.points = points;
    // Any start would do, since the elapsed time is a difference. The won flag is left at its
    // default, and the rows expected from these games show no win.
    outcome.startTime = 100;
    outcome.endTime = 100 + seconds;
    return outcome;
}

// The score-table step's merge and order in memory, and the save with what the game did.
void mergeAndSave(ScoreTable& table, const fs::path& file, const std::string& name,
                  const GameOutcome& outcome, std::vector<std::string> deleted = {}) {
    mergeGameResult(table, name, outcome);
    orderScoreTable(table);
    const std::vector<ScoreEntry> seen = rowsNamed(table, deleted);
    for (const std::string& gone : deleted) deleteNamedEntries(table, gone);
    saveScoreTable(table, file, {name, outcome, seen});
}

// Turns a save into one text to compare: empty for a silent success, the line on stderr for a
// success with a remark, or "failed: " and the message for a RuntimeFailure. Both ways end the
// capture, because gtest allows one stderr capture at a time and the next call would abort.
std::string capturedSave(const std::function<void()>& save) {
    ::testing::internal::CaptureStderr();
    try {
        save();
    } catch (const RuntimeFailure& failure) {
        ::testing::internal::GetCapturedStderr();
        return std::string("failed: ") + failure.what();
    }
    return ::testing::internal::GetCapturedStderr();
}

// A new folder for each test. The directory has to be declared before the two paths, since members
// are initialised in the order of declaration and both paths are built from it.
class SharedScoreFile : public ::testing::Test {
  protected:
    TemporaryDirectory directory;
    fs::path file = directory.path() / std::string(kScoreFileName);
    fs::path backup = directory.path() / (std::string(kScoreFileName) + ".bak");
};

TEST_F(SharedScoreFile, TwoGamesThatSaveOneAfterTheOtherKeepBothRowsAndTheDeletions) {
    writeBytes(file, kAnnLine);
    ScoreTable first;
    ScoreTable second;
    // Both tables are loaded before either is saved, so the second game's copy knows nothing of Bo
    // when its turn to save comes.
    loadScoreTable(first, file);
    loadScoreTable(second, file);
    // Bo: a new row, POINTS 4 in 40 seconds, rating 1000. Cy: POINTS 9 in 10 seconds, rating 9000; Cy's
    // player also deleted ANN at the prompt.
    mergeAndSave(first, file, "Bo", lostGame(2, 4, 40));
    // The save finds the file changed, takes its rows ANN and Bo, merges Cy into them and deletes
    // ANN there too. Writing the second game's own table as it stands would lose Bo.
    mergeAndSave(second, file, "Cy", lostGame(3, 9, 10), {"ann"});
    EXPECT_EQ(readBytes(file), "\"Cy\",0,1,3,10,9,9000\r\n\"Bo\",0,1,2,40,4,1000\r\n");
    // The second game's table is now the one it saved, so that its next save finds the file unchanged.
    EXPECT_EQ(rowsInUse(second),
              (std::vector<ScoreEntry>{{"Cy", 0, 1, 3, 10, 9, 9000}, {"Bo", 0, 1, 2, 40, 4, 1000}}));
    // Adds to the Bo that came from the other game: 4 + 1 points in 40 + 10 seconds, rating 5 *
    // 10000 / 50 = 1000. Had the table kept its older state, Bo would be counted from nothing.
    mergeAndSave(second, file, "Bo", lostGame(1, 1, 10));
    EXPECT_EQ(readBytes(file), "\"Cy\",0,1,3,10,9,9000\r\n\"Bo\",0,2,3,50,5,1000\r\n");
}

// A deletion deletes the row the player saw: a row of that name that another game's result changed since is
// that game's newer result, and stays.
TEST_F(SharedScoreFile, ADeletionDoneAgainKeepsARowAnotherGameChangedSince) {
    writeBytes(file, kAnnLine);
    ScoreTable first;
    ScoreTable second;
    loadScoreTable(first, file);
    loadScoreTable(second, file);
    // ANN plays again in the first game: 12 + 1 found, 20 + 5 points, 95 + 5 seconds, rating 2500.
    mergeAndSave(first, file, "ANN", lostGame(1, 5, 5));
    // The second game's player deletes the ANN row it was shown, the one before that game.
    mergeAndSave(second, file, "Cy", lostGame(3, 9, 10), {"ann"});
    EXPECT_EQ(readBytes(file), "\"Cy\",0,1,3,10,9,9000\r\n\"ANN\",1,1,13,100,25,2500\r\n");
}

TEST_F(SharedScoreFile, TheSameGamesResultGoesIntoTheRowTheOtherGameChanged) {
    writeBytes(file, kAnnLine);
    ScoreTable first;
    ScoreTable second;
    loadScoreTable(first, file);
    loadScoreTable(second, file);
    // Both are ANN: 12 + 1 + 2 found, 20 + 5 + 10 points, 95 + 5 + 25 seconds; rating 35 * 10000 / 125.
    mergeAndSave(first, file, "ANN", lostGame(1, 5, 5));
    // The game's result is added to the file's row, not the finished row copied over it. The
    // second table alone would give 14 found, 120 seconds and 30 points, and the first game would
    // be gone.
    mergeAndSave(second, file, "Ann", lostGame(2, 10, 25));
    EXPECT_EQ(readBytes(file), "\"ANN\",1,2,15,125,35,2800\r\n");
}

// Ten games, each past its load of the file before any of them saves, then saving at once: game n is Pn
// with FOUND n, POINTS n + 1 in 10 + n seconds. Gives what each game's save said on standard error, in the
// games' order, or what went wrong with a game.
std::vector<std::string> tenGamesSaveAtOnce(const fs::path& file, const fs::path& scratch) {
    int ready[2];
    int go[2];
    if (::pipe(ready) != 0 || ::pipe(go) != 0) return {"no pipe"};
    std::vector<pid_t> games;
    for (int game = 0; game < 10; ++game) {
        const pid_t child = ::fork();
        if (child < 0) return {"no fork"};
        if (child == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            const fs::path said = scratch / ("said-" + std::to_string(game));
            const int output = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (output < 0 || ::dup2(output, STDERR_FILENO) < 0) ::_exit(3);
            ScoreTable table;
            loadScoreTable(table, file);
            (void)!::write(ready[1], "r", 1);
            char byte = 0;
            (void)!::read(go[0], &byte, 1); // every game is past its load when the pipe closes
            try {
                mergeAndSave(table, file, "P" + std::to_string(game),
                             lostGame(static_cast<float>(game), static_cast<float>(game + 1),
                                      static_cast<float>(10 + game)));
            } catch (const RuntimeFailure& failure) {
                std::fprintf(stderr, "failed: %s\n", failure.what());
            }
            ::_exit(0);
        }
        games.push_back(child);
    }
    ::close(ready[1]);
    ::close(go[0]);
    char byte = 0;
    for (int game = 0; game < 10; ++game) (void)!::read(ready[0], &byte, 1);
    ::close(go[1]);
    ::close(ready[0]);
    std::vector<std::string> said;
    for (int game = 0; game < 10; ++game) {
        int status = 0;
        if (::waitpid(games[static_cast<std::size_t>(game)], &status, 0) < 0 || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            said.push_back("game " + std::to_string(game) + " ended with status " + std::to_string(status));
        else
            said.push_back(readBytes(scratch / ("said-" + std::to_string(game))));
    }
    return said;
}

// The table that ten games saving at once must leave: the rating of Pn, (n + 1) * 10000 / (10 + n) rounded
// down, grows with n, so P9 leads.
std::string tenGamesTable() {
    const int ratings[] = {1000, 1818, 2500, 3076, 3571, 4000, 4375, 4705, 5000, 5263};
    std::string expected;
    for (int game = 9; game >= 0; --game) {
        expected += "\"P" + std::to_string(game) + "\",0,1," + std::to_string(game) + ',' +
                    std::to_string(10 + game) + ',' + std::to_string(game + 1) + ',' +
                    std::to_string(ratings[game]) + "\r\n";
    }
    return expected;
}

TEST_F(SharedScoreFile, TenGamesSavingAtOnceKeepEveryRow) {
    writeBytes(file, "");
    const fs::path scratch = directory.path() / "scratch";
    fs::create_directory(scratch);
    EXPECT_EQ(tenGamesSaveAtOnce(file, scratch), std::vector<std::string>(10, ""));
    EXPECT_EQ(readBytes(file), tenGamesTable());
}

// The lock file held by something that is not a save (anyone who may open it may lock it) for longer than
// a save waits: each save says so and takes its turn on the folder instead, and no row is lost. The first
// save of all finds no table and makes it.
TEST_F(SharedScoreFile, TenGamesSavingAtOnceBesideALockHeldTooLongKeepEveryRow) {
    const fs::path lock = lockFileOf(file);
    const fs::path scratch = directory.path() / "scratch";
    fs::create_directory(scratch);
    {
        const int holder = ::open(lock.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(::flock(holder, LOCK_SH), 0);
        const std::string notice =
            "delvaro: saveScoreTable: " + lock.string() +
            ": held by another process for over ten seconds; saved under a lock on the "
            "folder " +
            directory.path().string() + " instead\n";
        EXPECT_EQ(tenGamesSaveAtOnce(file, scratch), std::vector<std::string>(10, notice));
        ::close(holder);
        EXPECT_EQ(readBytes(file), tenGamesTable());
    }
}

// A save waits its turn on the lock for as long as a save could hold it: one held for a second is waited for
// and then had, with nothing to say.
TEST_F(SharedScoreFile, ASaveWaitsForTheLockThatAnotherSaveHolds) {
    writeBytes(file, kAnnLine);
    ScoreTable table;
    loadScoreTable(table, file);
    const int holder = ::open(lockFileOf(file).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    // While the save waits, the holder's own save lands: the waiting one must find it once it has the lock.
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ScoreTable others = tableOf({kAnn, {"Bo", 0, 1, 2, 40, 4, 1000}});
        others.readFrom = table.readFrom;
        writeBytes(directory.path() / "other", scoreFileText(others));
        fs::rename(directory.path() / "other", file);
        ::close(holder);
    });
    const std::string said = capturedSave([&] { mergeAndSave(table, file, "Cy", lostGame(0, 9, 10)); });
    other.join();
    EXPECT_EQ(said, "");
    EXPECT_EQ(readBytes(file), "\"Cy\",0,1,0,10,9,9000\r\n" + kAnnLine + "\"Bo\",0,1,2,40,4,1000\r\n");
}

// Another program's save that lands between this save's read and its replace, holding no lock this save
// holds: a table written whole and renamed over the file, as a save does.
std::function<void()> saveLandingWith(const fs::path& file, const std::string& bytes) {
    return [file, bytes] {
        const fs::path next = file.parent_path() / "landing";
        writeBytes(next, bytes);
        fs::rename(next, file);
    };
}

TEST_F(SharedScoreFile, ASaveThatCameBetweenWithoutTheLockKeepsItsResult) {
    writeBytes(file, kAnnLine);
    ScoreTable table;
    loadScoreTable(table, file);
    beforeExchanges.push_back(saveLandingWith(file, kAnnLine + "\"Bo\",0,1,2,40,4,1000\r\n"));
    const std::string said = capturedSave([&] { mergeAndSave(table, file, "Cy", lostGame(0, 9, 10)); });
    EXPECT_EQ(said, "delvaro: saveScoreTable: " + file.string() +
                        ": another game saved it during this save; this game's result is merged into that "
                        "game's table\n");
    EXPECT_EQ(readBytes(file), "\"Cy\",0,1,0,10,9,9000\r\n" + kAnnLine + "\"Bo\",0,1,2,40,4,1000\r\n");
    // The game's table is the one it saved, so that its next save finds the file unchanged.
    EXPECT_EQ(capturedSave([&] { mergeAndSave(table, file, "Cy", lostGame(0, 1, 10)); }), "");
    EXPECT_EQ(readBytes(file), "\"Cy\",0,2,0,20,10,5000\r\n" + kAnnLine + "\"Bo\",0,1,2,40,4,1000\r\n");

    // The first save of all, with another game's first save landing just before it: neither is lost.
    fs::remove(file);
    ScoreTable fresh;
    loadScoreTable(fresh, file);
    beforeExchanges.push_back(saveLandingWith(file, kAnnLine));
    EXPECT_EQ(capturedSave([&] { mergeAndSave(fresh, file, "Cy", lostGame(0, 9, 10)); }),
              "delvaro: saveScoreTable: " + file.string() +
                  ": another game saved it during this save; this game's result is merged into that game's "
                  "table\n");
    EXPECT_EQ(readBytes(file), "\"Cy\",0,1,0,10,9,9000\r\n" + kAnnLine);

    // A second one landing before the merged table goes in is told, not merged again.
    writeBytes(file, kAnnLine);
    loadScoreTable(table, file);
    beforeExchanges.push_back(saveLandingWith(file, kAnnLine + "\"Bo\",0,1,2,40,4,1000\r\n"));
    beforeExchanges.push_back(saveLandingWith(file, kAnnLine + "\"Dee\",0,1,0,10,2,2000\r\n"));
    EXPECT_EQ(capturedSave([&] { mergeAndSave(table, file, "Cy", lostGame(0, 9, 10)); }),
              "delvaro: saveScoreTable: " + file.string() +
                  ": another game saved it during this save; this game's result is merged into that game's "
                  "table\ndelvaro: saveScoreTable: " +
                  file.string() +
                  ": yet another game saved it during this save, and the result of that save may be missing "
                  "from it\n");
    EXPECT_EQ(readBytes(file), "\"Cy\",0,1,0,10,9,9000\r\n" + kAnnLine + "\"Bo\",0,1,2,40,4,1000\r\n");
}

// Both games know the file as damaged, but the first save puts a whole table in its place. The
// second save must go by what the file holds now: a backup made just because its own load found
// damage would replace the damaged original with the first game's table.
TEST_F(SharedScoreFile, TwoGamesLoadingOneDamagedFileKeepTheDamagedOriginal) {
    writeBytes(file, kDamaged);
    ScoreTable first;
    ScoreTable second;
    runStep("loadScoreTable", [&] { loadScoreTable(first, file); });
    ::testing::internal::CaptureStderr();
    runStep("loadScoreTable", [&] { loadScoreTable(second, file); });
    ::testing::internal::GetCapturedStderr();
    // Silent, though it makes the backup: the damage was already reported by the load.
    EXPECT_EQ(capturedSave([&] { mergeAndSave(first, file, "Cy", lostGame(0, 1, 10)); }), "");
    EXPECT_EQ(readBytes(backup), kDamaged);
    // The second finds the first one's clean table: nothing of it goes over the backup.
    EXPECT_EQ(capturedSave([&] { mergeAndSave(second, file, "Dee", lostGame(0, 2, 10)); }), "");
    EXPECT_EQ(readBytes(backup), kDamaged);
    // The two records that could be read, Bo with 10000 and ANN with 2105, come through both
    // saves. Dee's 2 points in 10 seconds rate 2000 and Cy's 1 point 1000, hence the order.
    EXPECT_EQ(readBytes(file), "\"Bo\",0,1,0,1,1,10000\r\n" + kAnnLine +
                                   "\"Dee\",0,1,0,10,2,2000\r\n\"Cy\",0,1,0,10,1,1000\r\n");
}

TEST_F(SharedScoreFile, AFileDamagedSinceTheLoadIsBackedUpBeforeTheMergedSave) {
    writeBytes(file, kAnnLine);
    ScoreTable table;
    loadScoreTable(table, file);
    writeBytes(file, kDamaged); // another program wrote it meanwhile
    // Here the load saw an undamaged file, so the save is the first to meet the damage and has to
    // report it itself. Compare the damaged loads in the other tests, after which the save says
    // nothing.
    EXPECT_EQ(
        capturedSave([&] { mergeAndSave(table, file, "Cy", lostGame(0, 1, 10)); }),
        "delvaro: saveScoreTable: " + file.string() +
            " changed after the game read it and is damaged (line 2: a blank line): 2 whole records kept, "
            "and the file is copied to " +
            backup.string() + " before this save replaces it\n");
    EXPECT_EQ(readBytes(backup), kDamaged);
    EXPECT_EQ(readBytes(file),
              "\"Bo\",0,1,0,1,1,10000\r\n\"ANN\",1,0,12,95,20,2105\r\n\"Cy\",0,1,0,10,1,1000\r\n");
}

// The backup has to be made as a new file that takes over the name. Opening whatever stands there
// would hang on the FIFO, write into the victim through a link, or, with a second name of the
// score file, empty the very file that is being copied.
TEST_F(SharedScoreFile, WhateverStandsAtTheBackupsNameIsReplacedNeverWrittenInto) {
    const fs::path victim = directory.path() / "victim";
    const struct {
        const char* what;
        std::function<void()> plant;
    } cases[] = {
        {"a file", [&] { writeBytes(backup, "older backup"); }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(backup.c_str(), 0600), 0); }},
        {"a link to another file", [&] { fs::create_symlink(victim, backup); }},
        {"a link to nothing", [&] { fs::create_symlink(directory.path() / "nothing", backup); }},
        {"a second name of the score file", [&] { fs::create_hard_link(file, backup); }},
    };
    ::alarm(20); // a FIFO opened would hang the save
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(victim, "precious");
        // The name must be free before the planting, as mkfifo and the link calls fail on one that
        // exists. The score file must be there by then as well, since the last case makes a hard
        // link to it.
        fs::remove(backup);
        writeBytes(file, kDamaged);
        ::chmod(file.c_str(), 0640);
        c.plant();
        ScoreTable table;
        ::testing::internal::CaptureStderr();
        runStep("loadScoreTable", [&] { loadScoreTable(table, file); });
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(capturedSave([&] { saveScoreTable(table, file); }), "");
        // symlink_status looks at the entry itself. With status, a link left in place and pointing
        // to a regular file would pass.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(backup)));
        EXPECT_EQ(readBytes(backup), kDamaged);
        // In the hard link case the name shared a file with the table before the save; a count of
        // 1 shows that the backup is now a file of its own.
        EXPECT_EQ(fs::hard_link_count(backup), 1u);
        // The damaged file's permissions, and the owner's right to write so that it can be replaced.
        EXPECT_EQ(fs::status(backup).permissions() & fs::perms::all, static_cast<fs::perms>(0640));
        EXPECT_EQ(readBytes(file), kAnnLine + "\"Bo\",0,1,0,1,1,10000\r\n");
        EXPECT_EQ(readBytes(victim), "precious");
        fs::remove(file);
    }
    ::alarm(0);
}

TEST_F(SharedScoreFile, ADamagedFileTooLongToBackUpIsNotReplaced) {
    {
        std::ofstream output(file, std::ios::binary);
        output << kAnnLine;
    }
    // A sparse file claims any length for no disk at all.
    ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(kLargestBackup) + 1), 0);
    ScoreTable table;
    ::testing::internal::CaptureStderr();
    runStep("loadScoreTable", [&] { loadScoreTable(table, file); });
    // The load's line promises no copy that the save will not make.
    EXPECT_EQ(
        ::testing::internal::GetCapturedStderr(),
        "delvaro: loadScoreTable: " + file.string() + " is damaged (more than 1048576 bytes, longer than " +
            "any table): 1 whole record kept; longer than the 16777216 bytes a backup keeps, so no save " +
            "will replace it until it is moved away\n");
    EXPECT_EQ(capturedSave([&] { saveScoreTable(table, file); }),
              "failed: " + file.string() +
                  ": longer than the 16777216 bytes a backup keeps, so it is neither copied nor replaced");
    EXPECT_EQ(fs::file_size(file), kLargestBackup + 1);
    EXPECT_FALSE(fs::exists(fs::symlink_status(backup)));
}

// A file swapped for one too long to back up after the load: the save says only what happened, that the file
// is neither copied nor replaced, and nothing of a copy that never came.
TEST_F(SharedScoreFile, AFileSwappedForOneTooLongToBackUpGetsOneLineSayingSo) {
    writeBytes(file, kAnnLine);
    ScoreTable table;
    loadScoreTable(table, file);
    const fs::path sparse = directory.path() / "sparse";
    writeBytes(sparse, kAnnLine);
    ASSERT_EQ(::truncate(sparse.c_str(), off_t{1} << 30), 0);
    fs::rename(sparse, file);
    ::testing::internal::CaptureStderr();
    std::string failure;
    try {
        mergeAndSave(table, file, "Cy", lostGame(0, 1, 10));
    } catch (const RuntimeFailure& caught) {
        failure = caught.what();
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(failure,
              file.string() +
                  ": longer than the 16777216 bytes a backup keeps, so it is neither copied nor replaced");
    EXPECT_EQ(fs::file_size(file), std::uintmax_t{1} << 30);
    EXPECT_FALSE(fs::exists(fs::symlink_status(backup)));
}

TEST_F(SharedScoreFile, AFileLongerThanTheLoadReadsIsBackedUpWhole) {
    // Its first MiB is one clean record and Ctrl-Z; what follows is still the player's, and goes to the
    // backup.
    const std::string bytes = kAnnLine + "\x1a" + std::string(kLargestScoreFile, 'j');
    writeBytes(file, bytes);
    ScoreTable table;
    ::testing::internal::CaptureStderr();
    runStep("loadScoreTable", [&] { loadScoreTable(table, file); });
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(rowsInUse(table), std::vector<ScoreEntry>{kAnn});
    // The rows read are whole, yet the save would cut off the rest of the file. The copy therefore
    // has to come from the file itself and not from the part the load had read.
    EXPECT_EQ(capturedSave([&] { saveScoreTable(table, file); }), "");
    EXPECT_EQ(readBytes(backup), bytes);
    EXPECT_EQ(readBytes(file), kAnnLine);
}

TEST_F(SharedScoreFile, OnlyThePlayerMayOpenTheLockFileAndItIsNeverOpenedThroughALink) {
    const fs::path lock = directory.path() / (std::string(kScoreFileName) + ".lock");
    EXPECT_EQ(lockFileOf(file), lock);
    // Made afresh, or left by an older game with more for the group and others: the player's alone after a
    // save, whatever the umask, since anyone who may open it may hold it.
    const struct {
        std::optional<mode_t> before;
        mode_t umask;
    } cases[] = {{std::nullopt, 022}, {std::nullopt, 0}, {0644, 022}, {0666, 002}, {0604, 077}, {0600, 022}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before.value_or(01000));
        fs::remove(lock);
        if (c.before) {
            writeBytes(lock, "");
            ASSERT_EQ(::chmod(lock.c_str(), *c.before), 0);
        }
        const mode_t saved = ::umask(c.umask);
        ScoreTable table = tableOf({kAnn});
        const std::string said = capturedSave([&] { saveScoreTable(table, file); });
        ::umask(saved);
        EXPECT_EQ(said, "");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lock)));
        EXPECT_EQ(fs::file_size(lock), 0u);
        EXPECT_EQ(fs::status(lock).permissions() & fs::perms::all, static_cast<fs::perms>(0600));
    }

    // A link at its name is not followed: the save takes its turn on the folder instead, and says so.
    fs::remove(lock);
    const fs::path victim = directory.path() / "victim";
    writeBytes(victim, "precious");
    ::chmod(victim.c_str(), 0644);
    fs::create_symlink(victim, lock);
    ScoreTable table = tableOf({kAnn});
    EXPECT_EQ(capturedSave([&] { saveScoreTable(table, file); }),
              "delvaro: saveScoreTable: " + lock.string() +
                  ": Too many levels of symbolic links; saved under a lock on the folder " +
                  directory.path().string() + " instead\n");
    EXPECT_EQ(fs::read_symlink(lock), victim);
    EXPECT_EQ(readBytes(victim), "precious");
    EXPECT_EQ(fs::status(victim).permissions() & fs::perms::all, static_cast<fs::perms>(0644));
}

// Sets the access and modification times, in whole seconds, of the entry itself; lutimes does not
// follow a link.
void setAge(const fs::path& path, std::chrono::seconds age) {
    const auto then = std::chrono::system_clock::now() - age;
    const timeval times[2] = {{std::chrono::system_clock::to_time_t(then), 0},
                              {std::chrono::system_clock::to_time_t(then), 0}};
    ::lutimes(path.c_str(), times);
}

TEST_F(SharedScoreFile, LeftoversAreClearedBeforeTheSaveEvenWhenItFails) {
    writeBytes(file, kAnnLine);
    // Named like a temporary file of a backup that was cut short, and made half an hour old so
    // that it counts as abandoned and not as another game's work in progress.
    const fs::path leftover = directory.path() / "DELVARO.Dat.bak.tmp-0123456789abcdef";
    writeBytes(leftover, std::string(1000, 'x'));
    setAge(leftover, std::chrono::minutes(30));
    // A file size limit stands in for a full disk: the save's write fails part way.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored the write returns the error "File too large" instead, and the save can report it.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Just the soft limit is lowered, so it can be raised again afterwards. ANN's record is 25
    // bytes long, so the write stops within the first record.
    small.rlim_cur = 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    ScoreTable table = tableOf({kAnn, {"Smith, J", 0, 1, -5, 12345680, 0.001f, 0}});
    const std::string outcome = capturedSave([&] { saveScoreTable(table, file); });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(outcome, "failed: " + file.string() + ": File too large");
    // The leftover is gone although the save failed, so clearing comes before the writing. On a
    // full disk that order can free the room the save needs.
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_EQ(readBytes(file), kAnnLine);
}

// Users of the machine, by number, as CI (which runs as root) can become them.
struct User {
    uid_t id;
    std::vector<gid_t> groups; // the first is the primary group
};
constexpr gid_t kSharedGroup = 23450;
// The player and the partner share group 23450, the other user is in neither's group. The tests
// spell owners out as text, such as "23451:23451 0644", so these numbers and those texts must
// change together.
const User kPlayer{23451, {23451, kSharedGroup}};
const User kOther{23452, {23452}};
const User kPartner{23453, {23453, kSharedGroup}};

// A child process running as the user, with umask 022 and a temporary folder of its own; `checks` gives what
// it found wrong, and may hand the turn to the parent and wait for it back (`pause`).
class RunAs {
  public:
    // Returns in the parent only. The child runs the checks inside the constructor and leaves
    // through _exit, so code after a RunAs object never runs in it. Of the three pipes, one
    // carries the problems found to the parent, one the child's turn, one the turn back. If a pipe
    // or the fork fails, child_ stays at or becomes -1 and finish reports it.
    RunAs(const User& user, const fs::path& scratch,
          std::function<std::string(const std::function<void()>&)> checks) {
        if (::pipe(report_) != 0 || ::pipe(paused_) != 0 || ::pipe(resume_) != 0) return;
        child_ = ::fork();
        // The parent gives up the child's ends. Without that its reads would not end when the
        // child exits, because it would hold a writing end itself.
        if (child_ != 0) {
            ::close(report_[1]);
            ::close(paused_[1]);
            ::close(resume_[0]);
            return;
        }
        std::string problems;
        const fs::path own = scratch / std::to_string(user.id);
        // The order matters: groups first, the user last, because after setresuid the process has
        // no right left to change its groups. Setting the real, effective and saved numbers
        // together leaves no way back to root, and setgroups drops the groups inherited from it.
        if (::setgroups(user.groups.size(), user.groups.data()) != 0 ||
            ::setresgid(user.groups[0], user.groups[0], user.groups[0]) != 0 ||
            ::setresuid(user.id, user.id, user.id) != 0)
            problems = "cannot become user " + std::to_string(user.id) + "\n";
        ::umask(022);
        ::setenv("TMPDIR", own.c_str(), 1);
        ::setenv("TEST_TMPDIR", own.c_str(), 1);
        // Reports the stop with one byte and sleeps until the answer comes. The child still holds
        // a writing end of the resume pipe, so closing the parent's end does not wake it: after a
        // pause, giveTurnBack has to come before finish.
        const auto pause = [this] {
            char byte = 0;
            (void)!::write(paused_[1], "p", 1);
            (void)!::read(resume_[0], &byte, 1);
        };
        // Skipped when the change of user failed; otherwise the checks would run as root and prove
        // nothing about permissions.
        if (problems.empty()) problems = checks(pause);
        (void)!::write(report_[1], problems.data(), problems.size());
        ::_exit(0);
    }
    // Waits until the child hands over its turn.
    void waitForTurn() {
        // Also returns when the child ends without pausing, since its writing end closes with it;
        // finish then tells what went wrong.
        char byte = 0;
        (void)!::read(paused_[0], &byte, 1);
    }
    void giveTurnBack() { (void)!::write(resume_[1], "g", 1); }
    // To be called once, as it closes the pipes and collects the child. It reads up to the end of
    // the pipe before it waits: a child with more text than the pipe holds would block in its
    // write and never exit if the parent waited first. An empty result means that the child ended
    // by itself and found nothing wrong.
    std::string finish() {
        ::close(resume_[1]);
        std::string problems;
        char buffer[512];
        for (ssize_t count; (count = ::read(report_[0], buffer, sizeof buffer)) > 0;)
            problems.append(buffer, static_cast<std::size_t>(count));
        ::close(report_[0]);
        ::close(paused_[0]);
        int status = 0;
        if (child_ <= 0 || ::waitpid(child_, &status, 0) != child_ || !WIFEXITED(status))
            problems += "the child did not finish\n";
        return problems;
    }

  private:
    int report_[2] = {-1, -1};
    int paused_[2] = {-1, -1};
    int resume_[2] = {-1, -1};
    pid_t child_ = -1;
};

// For checks that need no pause. Passing the callback by reference is enough, because the child
// has used it before its constructor call could end.
std::string runAs(const User& user, const fs::path& scratch, const std::function<std::string()>& checks) {
    RunAs run(user, scratch, [&](const std::function<void()>&) { return checks(); });
    return run.finish();
}

// Gives the difference as text, empty when there is none, so that several results can be joined
// with +. In a child process EXPECT_EQ would be of no use: its failure would be recorded in the
// child's copy of gtest and lost at _exit.
std::string expectEqual(const std::string& what, const std::string& actual, const std::string& expected) {
    return actual == expected ? "" : what + ": [" + actual + "], not [" + expected + "]\n";
}

// lstat describes a link itself and not its target, so a link left in place of a file shows. The
// mode includes the sticky and set-id bits, as in "23451:23451 0644".
std::string ownerAndMode(const fs::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return "missing";
    char text[64];
    std::snprintf(text, sizeof text, "%u:%u %04o", status.st_uid, status.st_gid, status.st_mode & 07777);
    return text;
}

// Gives what the load said on stderr, which is empty for a file read without trouble.
std::string loadLine(ScoreTable& table, const fs::path& file) {
    ::testing::internal::CaptureStderr();
    runStep("loadScoreTable", [&] { loadScoreTable(table, file); });
    return ::testing::internal::GetCapturedStderr();
}

// A machine with a player, another user and a partner who shares a group with the player: a home folder of
// the player's holding .profile, and a shared folder made afresh for each case.
class OtherUsers : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "becoming the test's users takes root";
        ASSERT_EQ(::chmod(base.path().c_str(), 0755), 0);
        for (fs::path above = base.path().parent_path(); above != above.root_path();
             above = above.parent_path())
            ASSERT_NE(fs::status(above).permissions() & fs::perms::others_exec, fs::perms::none) << above;
        fs::create_directory(scratch);
        ASSERT_EQ(::chmod(scratch.c_str(), 0755), 0);
        for (const User& user : {kPlayer, kOther, kPartner}) {
            const fs::path own = scratch / std::to_string(user.id);
            fs::create_directory(own);
            ASSERT_EQ(::chown(own.c_str(), user.id, user.groups[0]), 0);
        }
        fs::create_directory(home);
        writeBytes(profile, "precious\n");
        ASSERT_EQ(::chown(home.c_str(), kPlayer.id, kPlayer.groups[0]), 0);
        ASSERT_EQ(::chown(profile.c_str(), kPlayer.id, kPlayer.groups[0]), 0);
        ASSERT_EQ(::chmod(profile.c_str(), 0644), 0);
    }
    // A shared folder, root's, with the mode and group given.
    fs::path sharedFolder(mode_t mode, gid_t group = 0) {
        const fs::path folder = base.path() / ("shared" + std::to_string(++folders));
        fs::create_directory(folder);
        EXPECT_EQ(::chown(folder.c_str(), 0, group), 0);
        EXPECT_EQ(::chmod(folder.c_str(), mode), 0);
        return folder;
    }
    // A game of the user's: the load, the merge and the save, which must say nothing.
    std::string quietGameAs(const User& user, const fs::path& file, const std::string& name,
                            const GameOutcome& outcome) {
        return runAs(user, scratch, [&] {
            ScoreTable table;
            loadScoreTable(table, file);
            return expectEqual("the save", capturedSave([&] { mergeAndSave(table, file, name, outcome); }),
                               "");
        });
    }
    std::string profileUntouched() {
        return expectEqual(".profile", readBytes(profile), "precious\n") +
               expectEqual(".profile's owner and mode", ownerAndMode(profile), "23451:23451 0644");
    }

    // Declared first, as the paths below are built from it, and home before profile for the same
    // reason.
    TemporaryDirectory base;
    fs::path scratch = base.path() / "scratch";
    fs::path home = base.path() / "home";
    fs::path profile = home / ".profile";
    int folders = 0;
};

TEST_F(OtherUsers, ABackupLinkPlantedInAStickyFolderIsNeverWrittenThrough) {
    // In a sticky folder an entry may be renamed, replaced or removed by its owner, the folder's
    // owner or root, and by nobody else. The player therefore can neither remove the other user's
    // link nor put the backup in its place.
    const fs::path folder = sharedFolder(01777);
    const fs::path file = folder / std::string(kScoreFileName);
    const fs::path bak = folder / (std::string(kScoreFileName) + ".bak");
    EXPECT_EQ(runAs(kPlayer, scratch,
                    [&] {
                        // Damaged on purpose, because a save of an undamaged file would need no
                        // backup and never touch the planted name.
                        writeBytes(file, kDamaged);
                        return std::string();
                    }),
              "");
    EXPECT_EQ(runAs(kOther, scratch,
                    [&] {
                        fs::create_symlink(profile, bak);
                        return std::string();
                    }),
              "");
    // The backup cannot be put in place, so the damaged file must not be replaced either: the save
    // stops before that step and the only copy of the player's bytes survives.
    EXPECT_EQ(runAs(kPlayer, scratch,
                    [&] {
                        ScoreTable table;
                        loadLine(table, file);
                        // The sticky folder keeps the other user's entry from being replaced: the save says
                        // so, and nothing is written anywhere.
                        const std::string said = capturedSave([&] { saveScoreTable(table, file); });
                        return expectEqual("the save", said,
                                           "failed: " + bak.string() + ": Operation not permitted") +
                               expectEqual("the file", readBytes(file), kDamaged);
                    }),
              "");
    EXPECT_EQ(fs::read_symlink(bak), profile);
    EXPECT_EQ(profileUntouched(), "");
}

TEST_F(OtherUsers, ABackupLinkPlantedInAnOpenFolderIsReplacedByTheBackup) {
    // Without the sticky bit whoever may write in the folder may replace its entries. Putting the
    // backup in place thus removes the link itself, whoever made it.
    const fs::path folder = sharedFolder(0777);
    const fs::path file = folder / std::string(kScoreFileName);
    const fs::path bak = folder / (std::string(kScoreFileName) + ".bak");
    EXPECT_EQ(runAs(kPlayer, scratch,
                    [&] {
                        writeBytes(file, kDamaged);
                        return std::string();
                    }),
              "");
    EXPECT_EQ(runAs(kOther, scratch,
                    [&] {
                        fs::create_symlink(profile, bak);
                        return std::string();
                    }),
              "");
    EXPECT_EQ(runAs(kPlayer, scratch,
                    [&] {
                        ScoreTable table;
                        loadLine(table, file);
                        return expectEqual("the save", capturedSave([&] { saveScoreTable(table, file); }),
                                           "");
                    }),
              "");
    EXPECT_EQ(readBytes(bak), kDamaged);
    EXPECT_EQ(ownerAndMode(bak), "23451:23451 0644");
    EXPECT_EQ(profileUntouched(), "");
}

TEST_F(OtherUsers, AnotherUsersLinkAtTheScoreFileIsNeitherFollowedNorReplaced) {
    // The sticky folder would stop a replacement by itself, the open one would not. Running both
    // shows that the refusal comes from the game's own look at the link's owner.
    for (const mode_t mode : {mode_t{01777}, mode_t{0777}}) {
        SCOPED_TRACE(mode);
        const fs::path folder = sharedFolder(mode);
        const fs::path file = folder / std::string(kScoreFileName);
        EXPECT_EQ(runAs(kOther, scratch,
                        [&] {
                            fs::create_symlink(profile, file);
                            return std::string();
                        }),
                  "");
        EXPECT_EQ(runAs(kPlayer, scratch,
                        [&] {
                            ScoreTable table;
                            // The load's refusal stays with the table: the save that follows
                            // declines because of it, with a message of its own, and does not
                            // write an empty table over something it could not read.
                            const std::string said = loadLine(table, file);
                            return expectEqual(
                                       "the load", said,
                                       "delvaro: loadScoreTable: " + file.string() +
                                           ": a link that belongs to another user, not followed; the "
                                           "table starts empty, and no save will replace the file\n") +
                                   expectEqual("the save", capturedSave([&] { saveScoreTable(table, file); }),
                                               "failed: " + file.string() +
                                                   ": not replaced, since the game could not read it when it "
                                                   "started");
                        }),
                  "");
        // Even a table that was never read from the file is not written through it.
        EXPECT_EQ(runAs(kPlayer, scratch,
                        [&] {
                            // A table that no load has marked, so this save has to find the
                            // foreign link by itself.
                            ScoreTable table = tableOf({kAnn});
                            return expectEqual("the save", capturedSave([&] { saveScoreTable(table, file); }),
                                               "failed: " + file.string() +
                                                   ": a link that belongs to another user, not followed");
                        }),
                  "");
        EXPECT_EQ(fs::read_symlink(file), profile);
        EXPECT_EQ(profileUntouched(), "");
    }
}

TEST_F(OtherUsers, ALinkSwappedInDuringAGameIsNotWrittenThrough) {
    const fs::path folder = sharedFolder(0777);
    const fs::path file = folder / std::string(kScoreFileName);
    // The player's process stays alive across the swap, which takes the pause: a second runAs
    // would load afresh and find the link at the start instead of during the game.
    RunAs player(kPlayer, scratch, [&](const std::function<void()>& pause) {
        writeBytes(file, kAnnLine);
        ScoreTable table;
        loadScoreTable(table, file);
        pause(); // the other user swaps a link in
        return expectEqual("the save",
                           capturedSave([&] { mergeAndSave(table, file, "Cy", lostGame(0, 1, 10)); }),
                           "failed: " + file.string() +
                               ": a link that belongs to another user, not followed; not replaced, since it "
                               "changed after the game read it and cannot be read again");
    });
    // Makes sure that the load is over before the link appears. Without the wait the other user
    // could be first, and the test would repeat the one before.
    player.waitForTurn();
    EXPECT_EQ(runAs(kOther, scratch,
                    [&] {
                        // The link is made under another name and renamed over the score file, so
                        // there is no moment without a file at that name. The folder is open,
                        // which lets a user replace the player's file.
                        const fs::path link = folder / "link";
                        fs::create_symlink(profile, link);
                        fs::rename(link, file);
                        return std::string();
                    }),
              "");
    // The save runs only now. It sees that the file has changed, tries to read it again for the
    // merge and meets the link, so it neither merges nor replaces.
    player.giveTurnBack();
    EXPECT_EQ(player.finish(), "");
    EXPECT_EQ(fs::read_symlink(file), profile);
    EXPECT_EQ(profileUntouched(), "");
}

TEST_F(OtherUsers, RootsLinkAndThePlayersOwnAreFollowed) {
    const fs::path folder = sharedFolder(01777);
    const fs::path file = folder / std::string(kScoreFileName);
    const fs::path real = folder / "real.Dat";
    EXPECT_EQ(runAs(kPlayer, scratch,
                    [&] {
                        writeBytes(real, kAnnLine);
                        return std::string();
                    }),
              "");
    // Made by the test process, so the link belongs to root, as the folder does. A kernel that
    // guards links in sticky folders follows one whose owner is also the folder's, so the case
    // holds there too.
    fs::create_symlink(real, file); // root's
    EXPECT_EQ(runAs(kPlayer, scratch,
                    [&] {
                        ScoreTable table;
                        const std::string said = loadLine(table, file);
                        return expectEqual("the load", said, "") +
                               expectEqual("the save", capturedSave([&] {
                                               mergeAndSave(table, file, "Cy", lostGame(0, 1, 10));
                                           }),
                                           "");
                    }),
              "");
    // The link stays and its target gets the new table. Replacing the name given would have turned
    // the link into a plain file and left the real table behind.
    EXPECT_EQ(fs::read_symlink(file), real);
    EXPECT_EQ(readBytes(real), kAnnLine + "\"Cy\",0,1,0,10,1,1000\r\n");
}

TEST_F(OtherUsers, AnotherUsersFileGivesTheNewOnesNoMoreThanThePlayersUmask) {
    const fs::path folder = sharedFolder(0777);
    const fs::path file = folder / std::string(kScoreFileName);
    const fs::path bak = folder / (std::string(kScoreFileName) + ".bak");
    EXPECT_EQ(runAs(kOther, scratch,
                    [&] {
                        // The chmod that follows is needed because the child's umask 022 would
                        // leave 0644, and the case is about a file that everybody may write.
                        writeBytes(file, kDamaged);
                        ::chmod(file.c_str(), 0666);
                        return std::string();
                    }),
              "");
    EXPECT_EQ(runAs(kPlayer, scratch,
                    [&] {
                        ScoreTable table;
                        loadLine(table, file);
                        return expectEqual("the save", capturedSave([&] { saveScoreTable(table, file); }),
                                           "");
                    }),
              "");
    // The player is not in the other user's group, and the player's umask 022 lets neither write.
    EXPECT_EQ(ownerAndMode(file), "23451:23451 0644");
    EXPECT_EQ(ownerAndMode(bak), "23451:23451 0644");
    EXPECT_EQ(readBytes(bak), kDamaged);
}

TEST_F(OtherUsers, AnotherUsersFileInAStickyFolderIsLeftAsItIs) {
    // The file's mode would let the player write into it, but the save replaces files and does not
    // write in place. Replacing is what the sticky bit forbids, so the save fails and the old
    // table stays whole.
    const fs::path folder = sharedFolder(01777);
    const fs::path file = folder / std::string(kScoreFileName);
    EXPECT_EQ(runAs(kOther, scratch,
                    [&] {
                        writeBytes(file, kAnnLine);
                        ::chmod(file.c_str(), 0666);
                        return std::string();
                    }),
              "");
    EXPECT_EQ(runAs(kPlayer, scratch,
                    [&] {
                        ScoreTable table;
                        loadScoreTable(table, file);
                        // The sticky folder keeps anyone but its owner from replacing it: the save says so.
                        return expectEqual("the save", capturedSave([&] {
                                               mergeAndSave(table, file, "Cy", lostGame(0, 1, 10));
                                           }),
                                           "failed: " + file.string() + ": Operation not permitted");
                    }),
              "");
    EXPECT_EQ(ownerAndMode(file), "23452:23452 0666");
    EXPECT_EQ(readBytes(file), kAnnLine);
}

// The one rule for permissions: the group keeps what the old file gave it when the new file stays in the old
// one's group; others never get more than the player's umask (022 here) gives them, so a table open to all
// keeps the group's writing but not others'.
TEST_F(OtherUsers, ATableSharedThroughAGroupStaysTheGroups) {
    for (const mode_t mode : {mode_t{0664}, mode_t{0666}}) {
        SCOPED_TRACE(mode);
        const fs::path folder = sharedFolder(0770, kSharedGroup);
        const fs::path file = folder / std::string(kScoreFileName);
        EXPECT_EQ(runAs(kPartner, scratch,
                        [&] {
                            writeBytes(file, kAnnLine);
                            ::chown(file.c_str(), static_cast<uid_t>(-1), kSharedGroup);
                            ::chmod(file.c_str(), mode);
                            return std::string();
                        }),
                  "");
        EXPECT_EQ(quietGameAs(kPlayer, file, "Cy", lostGame(0, 1, 10)), "");
        EXPECT_EQ(ownerAndMode(file), "23451:23450 0664");
        // The first owner can still read and replace it.
        EXPECT_EQ(quietGameAs(kPartner, file, "Dee", lostGame(0, 2, 10)), "");
        EXPECT_EQ(ownerAndMode(file), "23453:23450 0664");
        EXPECT_EQ(readBytes(file),
                  "\"ANN\",1,0,12,95,20,2105\r\n\"Dee\",0,1,0,10,2,2000\r\n\"Cy\",0,1,0,10,1,1000\r\n");
    }
}

TEST_F(OtherUsers, RootsSaveKeepsTheFilesOwnerGroupAndMode) {
    // Needs no child: SetUp has made sure that the test process itself is root.
    const fs::path folder = sharedFolder(0755);
    const fs::path file = folder / std::string(kScoreFileName);
    writeBytes(file, kAnnLine);
    ASSERT_EQ(::chown(file.c_str(), kPartner.id, kSharedGroup), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ScoreTable table;
    loadScoreTable(table, file);
    mergeAndSave(table, file, "Cy", lostGame(0, 1, 10));
    // Root can give files away, so the new file gets the partner as its owner, the group and 0640
    // unchanged. Otherwise a single save by root would leave the partner with a file of root's.
    EXPECT_EQ(ownerAndMode(file), "23453:23450 0640");
    EXPECT_EQ(readBytes(file), kAnnLine + "\"Cy\",0,1,0,10,1,1000\r\n");
}

TEST_F(OtherUsers, RootThatMayNotGiveFilesAwaySavesAsAnyUserWould) {
    // As on a network file system that maps root to nobody: root, but without the power to change owners.
    const fs::path folder = sharedFolder(0755);
    const fs::path file = folder / std::string(kScoreFileName);
    writeBytes(file, kAnnLine);
    ASSERT_EQ(::chown(file.c_str(), kPartner.id, kSharedGroup), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    // Not done through RunAs, because this child keeps user 0 and gives up one capability. It is a
    // process of its own so that the tests after it still have that right.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Version 3 of the interface spreads the capabilities over two data blocks, hence the
        // array of two; 0 stands for the calling process. CAP_CHOWN has a number below 32 and so
        // lies in the first block.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        std::string problems;
        if (::syscall(SYS_capget, &header, data) != 0) problems = "no capget\n";
        // The effective set is the one the kernel goes by, so clearing the bit there is enough to
        // make a chown to another user fail.
        data[0].effective &= ~(1u << CAP_CHOWN);
        if (problems.empty() && ::syscall(SYS_capset, &header, data) != 0) problems = "no capset\n";
        ::umask(022);
        if (problems.empty()) {
            ScoreTable table;
            loadScoreTable(table, file);
            problems = expectEqual(
                "the save", capturedSave([&] { mergeAndSave(table, file, "Cy", lostGame(0, 1, 10)); }), "");
        }
        (void)!::write(report[1], problems.data(), problems.size());
        ::_exit(0);
    }
    ::close(report[1]);
    std::string problems;
    char buffer[512];
    // Ends when the child's writing end closes at its exit, which works because the parent has
    // closed its own just before. Waiting comes after, as in RunAs.
    for (ssize_t count; (count = ::read(report[0], buffer, sizeof buffer)) > 0;)
        problems.append(buffer, static_cast<std::size_t>(count));
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(problems, "");
    // Neither owner nor group went over: the umask 022 takes the group's and others' writing.
    EXPECT_EQ(ownerAndMode(file), "0:0 0644");
    EXPECT_EQ(readBytes(file), kAnnLine + "\"Cy\",0,1,0,10,1,1000\r\n");
}

// Whatever another user plants at the lock file's name in a sticky folder, which the player can neither use
// nor remove: ten of the player's games saving at once keep every row, each saying what it found. The reason
// is the open's own, or the kernel's where its rules for FIFOs and files in shared folders are on.
TEST_F(OtherUsers, WhateverIsPlantedAtTheLockFilesNameTenGamesSavingAtOnceKeepEveryRow) {
    const struct {
        const char* what;
        std::function<void(const fs::path&)> plant;
        std::vector<std::string> reasons;
    } cases[] = {
        {"a link",
         [&](const fs::path& lock) { fs::create_symlink(profile, lock); },
         {"Too many levels of symbolic links", "Permission denied"}},
        {"a FIFO",
         [](const fs::path& lock) { ::mkfifo(lock.c_str(), 0666); },
         {"not a regular file", "Permission denied"}},
        {"a folder", [](const fs::path& lock) { fs::create_directory(lock); }, {"Is a directory"}},
        {"a file the player may not read",
         [](const fs::path& lock) {
             writeBytes(lock, "");
             ::chmod(lock.c_str(), 0600);
         },
         {"Permission denied"}},
        {"a file every user may open",
         [](const fs::path& lock) {
             writeBytes(lock, "");
             ::chmod(lock.c_str(), 0644);
         },
         {"another user's lock file that every user may open", "Permission denied"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = sharedFolder(01777);
        const fs::path file = folder / std::string(kScoreFileName);
        const fs::path lock = folder / (std::string(kScoreFileName) + ".lock");
        EXPECT_EQ(runAs(kOther, scratch,
                        [&] {
                            c.plant(lock);
                            return std::string();
                        }),
                  "");
        EXPECT_EQ(runAs(kPlayer, scratch,
                        [&] {
                            const fs::path own = scratch / std::to_string(kPlayer.id);
                            std::string found;
                            for (const std::string& said : tenGamesSaveAtOnce(file, own)) {
                                bool known = false;
                                for (const std::string& reason : c.reasons) {
                                    known = known || said == "delvaro: saveScoreTable: " + lock.string() +
                                                                 ": " + reason +
                                                                 "; saved under a lock on the folder " +
                                                                 folder.string() + " instead\n";
                                }
                                if (!known) found += "a save said [" + said + "]\n";
                            }
                            return found + expectEqual("the file", readBytes(file), tenGamesTable());
                        }),
                  "");
        EXPECT_EQ(profileUntouched(), "");
    }
}

// Another user spoils every lock that others can reach: a FIFO at the lock file's name, and a hold on the
// folder's lock for as long as the player's games save. Ten of them saving at once still keep every row,
// taking their turns on a lock of the player's own.
TEST_F(OtherUsers, TenGamesKeepEveryRowWhenEveryLockOthersReachIsSpoilt) {
    const fs::path folder = sharedFolder(01777);
    const fs::path file = folder / std::string(kScoreFileName);
    const fs::path lock = folder / (std::string(kScoreFileName) + ".lock");
    RunAs other(kOther, scratch, [&](const std::function<void()>& pause) {
        std::string found;
        if (::mkfifo(lock.c_str(), 0644) != 0) found += "no FIFO\n";
        const int onFolder = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (onFolder < 0 || ::flock(onFolder, LOCK_SH) != 0) found += "the folder not held\n";
        pause();
        return found;
    });
    other.waitForTurn();
    EXPECT_EQ(
        runAs(kPlayer, scratch,
              [&] {
                  const fs::path own = scratch / std::to_string(kPlayer.id);
                  ::setenv("XDG_RUNTIME_DIR", own.c_str(), 1);
                  const std::string notice =
                      "delvaro: saveScoreTable: " + lock.string() + ": not a regular file, and the folder " +
                      folder.string() +
                      ": held by another process for over ten seconds; saved under a lock of the player's "
                      "own games, merged with any other player's save that came between\n";
                  std::string found;
                  for (const std::string& said : tenGamesSaveAtOnce(file, own)) {
                      if (said != notice) found += "a save said [" + said + "]\n";
                  }
                  return found + expectEqual("the file", readBytes(file), tenGamesTable());
              }),
        "");
    other.giveTurnBack();
    EXPECT_EQ(other.finish(), "");
}

// In a group's folder, the lock file is the group's (0660): the other players of the group take their turns
// on it, and a user outside the group, who may read the table, cannot open the lock to hold it.
TEST_F(OtherUsers, AUserOutsideTheGroupCannotHoldTheLock) {
    const fs::path folder = sharedFolder(02775, kSharedGroup);
    const fs::path file = folder / std::string(kScoreFileName);
    const fs::path lock = folder / (std::string(kScoreFileName) + ".lock");
    // A lock file an older game left open to everyone is narrowed by its owner's next save.
    EXPECT_EQ(runAs(kPartner, scratch,
                    [&] {
                        writeBytes(lock, "");
                        ::chmod(lock.c_str(), 0664);
                        ::umask(002);
                        ScoreTable table;
                        loadScoreTable(table, file);
                        return expectEqual(
                            "the save",
                            capturedSave([&] { mergeAndSave(table, file, "Dee", lostGame(0, 2, 10)); }), "");
                    }),
              "");
    EXPECT_EQ(ownerAndMode(file), "23453:23450 0664");
    EXPECT_EQ(ownerAndMode(lock), "23453:23450 0660");
    // The outsider holds every lock it can open, from now until the player's save is done.
    RunAs outsider(kOther, scratch, [&](const std::function<void()>& pause) {
        std::string found;
        const int onLock = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
        if (onLock >= 0) found += "the lock file opened\n";
        const int onTable = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (onTable < 0 || ::flock(onTable, LOCK_SH) != 0) found += "the table not held\n";
        if (onLock >= 0 && ::flock(onLock, LOCK_SH) != 0) found += "the lock not held\n";
        const int onFolder = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (onFolder < 0 || ::flock(onFolder, LOCK_SH) != 0) found += "the folder not held\n";
        pause();
        return found;
    });
    outsider.waitForTurn();
    EXPECT_EQ(runAs(kPlayer, scratch,
                    [&] {
                        ScoreTable table;
                        loadScoreTable(table, file);
                        return expectEqual(
                            "the save",
                            capturedSave([&] { mergeAndSave(table, file, "Cy", lostGame(0, 1, 10)); }), "");
                    }),
              "");
    outsider.giveTurnBack();
    EXPECT_EQ(outsider.finish(), "");
    EXPECT_EQ(readBytes(file), "\"Dee\",0,1,0,10,2,2000\r\n\"Cy\",0,1,0,10,1,1000\r\n");
    EXPECT_EQ(ownerAndMode(lock), "23453:23450 0660");
}

} // namespace
} // namespace delvaro
