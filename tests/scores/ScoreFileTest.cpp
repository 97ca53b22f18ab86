// The score file: its bytes, the lenient reader, damaged files, failed saves, saves cut short by a kill.
#include "scores/ScoreFile.h"

#include "platform/Failure.h"

#include "support/TemporaryDirectory.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace delvaro {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;

ScoreTable tableOf(const std::vector<ScoreEntry>& entries) {
    ScoreTable table;
    for (const ScoreEntry& entry : entries) table.rows[static_cast<std::size_t>(table.entryCount++)] = entry;
    return table;
}

std::vector<ScoreEntry> rowsInUse(const ScoreTable& table) {
    return {table.rows.begin(), table.rows.begin() + table.entryCount};
}

std::string readBytes(const fs::path& file) {
    std::ifstream input(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& file, std::string_view bytes) {
    std::ofstream output(file, std::ios::binary | std::ios::trunc);
    output.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> filesIn(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(directory))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

const ScoreEntry kAnn{"ANN", 1, 0, 12, 95, 20, 2105};
const std::string kAnnLine = "\"ANN\",1,0,12,95,20,2105\r\n";
const ScoreEntry kSmith{"Smith, J", 0, 1, -5, 12345680, 0.001f, 0};
const std::string kSmithLine = "\"Smith, J\",0,1,-5,1.234568E+07,.001,0\r\n";

TEST(ScoreFileText, WritesOneCrLfLineARowInTheDigitForm) {
    const struct {
        std::vector<ScoreEntry> rows;
        std::string bytes;
    } cases[] = {
        {{}, ""},
        {{kAnn}, kAnnLine},
        {{{"Smith, J", 0, 1, -5, 12345678, 0.001f, 0}}, kSmithLine},
        {{{"Big", 1234567, 3, 5.001f, 10000000, 0.002f, -3334}},
         "\"Big\",1234567,3,5.001,1E+07,.002,-3334\r\n"},
        {{{" x ", 0, 0, 0, 0, 0, 0}}, "\" x \",0,0,0,0,0,0\r\n"},
        {{kAnn, kSmith, {"\x82t\xe9", 2, 0, 1, 5, 1, 2000}},
         kAnnLine + kSmithLine + "\"\x82t\xe9\",2,0,1,5,1,2000\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scoreFileText(tableOf(c.rows)), c.bytes) << c.rows.size() << " rows";
}

std::string tenRecords() {
    std::string text;
    for (int r = 1; r <= 10; ++r) text += "\"P" + std::to_string(r) + "\",1,0,1,10,1,1000\r\n";
    return text;
}

std::vector<ScoreEntry> tenRows() {
    std::vector<ScoreEntry> rows;
    for (int r = 1; r <= 10; ++r) rows.push_back({"P" + std::to_string(r), 1, 0, 1, 10, 1, 1000});
    return rows;
}

TEST(ParseScoreFileText, ReadsWhatIsWrittenAndSomewhatMore) {
    const struct {
        const char* what;
        std::string bytes;
        std::vector<ScoreEntry> rows;
    } cases[] = {
        {"empty file", "", {}},
        {"only Ctrl-Z", "\x1a", {}},
        {"as written", kAnnLine + kSmithLine, {kAnn, kSmith}},
        {"no final CR LF", kAnnLine + "\"Smith, J\",0,1,-5,1.234568E+07,.001,0", {kAnn, kSmith}},
        {"Ctrl-Z after a record", kAnnLine + "\x1a" + "rubbish", {kAnn}},
        {"lone LF line ends",
         "\"ANN\",1,0,12,95,20,2105\n\"Bo\",0,1,0,1,1,10000\n",
         {kAnn, {"Bo", 0, 1, 0, 1, 1, 10000}}},
        {"a record over several lines", "\"ANN\",1,0\r\n12,95\n20,2105\r\n", {kAnn}},
        {"spaces around fields", "  \"ANN\"  , 1 ,0,  12,95 ,\t20,2105  \r\n", {kAnn}},
        {"bare name", " \t Ann Lee  ,1,0,12,95,20,2105", {{"Ann Lee", 1, 0, 12, 95, 20, 2105}}},
        {"quoted blanks kept", "\" bob \",1,0,12,95,20,2105", {{" bob ", 1, 0, 12, 95, 20, 2105}}},
        {"empty number fields", "\"ANN\",,,,,,\r\n", {{"ANN", 0, 0, 0, 0, 0, 0}}},
        {"bytes above 127 kept",
         "\"\x82t\xe9\x90\xff\",1,0,12,95,20,2105",
         {{"\x82t\xe9\x90\xff", 1, 0, 12, 95, 20, 2105}}},
        {"other number forms", "\"ANN\",+1,0,1.2e1,9.5E1,2D1,2105\r\n", {kAnn}},
        {"text for a number", "\"ANN\",one,0,12,95,20,2105x\r\n", {{"ANN", 0, 0, 12, 95, 20, 2105}}},
        // Whether a number beyond a single's range is too large or too small is its size, not the form it
        // is written in: a tiny one written without an exponent is 0, not the largest single.
        {"numbers beyond a single's range",
         "\"ANN\",1E39,-1D39,1E-50," + std::string(".") + std::string(50, '0') + "1,-" +
             std::string(45, '0') + "." + std::string(45, '0') + "1,1" + std::string(40, '0') + "\r\n",
         {{"ANN", FLT_MAX, -FLT_MAX, 0, 0, 0, FLT_MAX}}},
        {"eleven records", tenRecords() + "\"P11\",1,0,1,10,1,1000\r\n", tenRows()},
        {"a cut record past the tenth is not read", tenRecords() + "\"P11\",1", tenRows()},
    };
    for (const auto& c : cases) {
        ScoreTable table;
        EXPECT_NO_THROW(parseScoreFileText(c.bytes, table)) << c.what;
        EXPECT_EQ(rowsInUse(table), c.rows) << c.what;
        EXPECT_FALSE(table.loadedFromDamagedFile) << c.what;
    }
}

TEST(ParseScoreFileText, DataEndingInsideARecordKeepsTheWholeRecordsBeforeIt) {
    const struct {
        const char* what;
        std::string bytes;
        std::vector<ScoreEntry> rows;
    } cases[] = {
        {"an empty line after the records", kAnnLine + kSmithLine + "\r\n", {kAnn, kSmith}},
        {"a record cut short", kAnnLine + "\"Cy\",1,0,12\r\n", {kAnn}},
        {"the seventh field missing", kAnnLine + "\"Cy\",1,0,12,95,20,", {kAnn}},
        {"Ctrl-Z inside a record", kAnnLine + "\"Cy\",1,0,12,95\x1a,20,2105\r\n", {kAnn}},
        {"a quote never closed", "\"ANN,1,0,12,95,20,2105\r\n", {}},
        {"trailing blanks after the records", kAnnLine + "   ", {kAnn}},
    };
    for (const auto& c : cases) {
        ScoreTable table;
        EXPECT_THROW(parseScoreFileText(c.bytes, table), RuntimeFailure) << c.what;
        EXPECT_EQ(rowsInUse(table), c.rows) << c.what;
        EXPECT_TRUE(table.loadedFromDamagedFile) << c.what;
    }
}

TEST(ScoreFileText, RoundTripsByteForByte) {
    const std::string files[] = {
        "",
        kAnnLine + kSmithLine,
        "\"a,b,,c\",0,0,0,0,.001,0\r\n\"\x82\",1E+07,-1.5,5.001,1234567,-.002,-3334\r\n",
        tenRecords(),
    };
    for (const std::string& bytes : files) {
        ScoreTable table;
        parseScoreFileText(bytes, table);
        EXPECT_EQ(scoreFileText(table), bytes);
        ScoreTable again;
        parseScoreFileText(scoreFileText(table), again);
        EXPECT_EQ(rowsInUse(again), rowsInUse(table));
    }
}

class ScoreFileOnDisk : public ::testing::Test {
  protected:
    TemporaryDirectory directory;
    fs::path file = directory.path() / std::string(kScoreFileName);
};

TEST_F(ScoreFileOnDisk, AMissingFileIsAQuietEmptyTable) {
    ScoreTable table = tableOf({kAnn});
    ::testing::internal::CaptureStderr();
    runStep("loadScoreTable", [&] { loadScoreTable(table, file); });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(table.entryCount, 0);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(ScoreFileOnDisk, SaveThenLoadGivesTheSameTableAndNoStrayFiles) {
    ScoreTable table = tableOf({kAnn, kSmith, {"\"odd\" name", 1, 1, 1, 1, 1, 1}});
    table.entryCount = 2; // the third row is not in use and is not written
    saveScoreTable(table, file);
    EXPECT_EQ(readBytes(file), kAnnLine + kSmithLine);
    EXPECT_EQ(filesIn(directory.path()), std::vector<std::string>{"DELVARO.Dat"});
    ScoreTable loaded;
    loadScoreTable(loaded, file);
    EXPECT_EQ(rowsInUse(loaded), rowsInUse(table));
    EXPECT_FALSE(loaded.loadedFromDamagedFile);

    // Deleting every row and saving leaves 0 bytes.
    loaded.entryCount = 0;
    saveScoreTable(loaded, file);
    EXPECT_EQ(fs::file_size(file), 0u);
}

TEST_F(ScoreFileOnDisk, TheNewFileKeepsTheOldOnesPermissions) {
    writeBytes(file, kAnnLine);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ScoreTable table = tableOf({kSmith});
    saveScoreTable(table, file);
    EXPECT_EQ(readBytes(file), kSmithLine);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(ScoreFileOnDisk, ADamagedFileIsReportedKeptAsBackupAndThenReplaced) {
    const std::string damaged = kAnnLine + kSmithLine + "\r\n";
    writeBytes(file, damaged);
    ScoreTable table;
    ::testing::internal::CaptureStderr();
    runStep("loadScoreTable", [&] { loadScoreTable(table, file); });
    const std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(report, "delvaro: loadScoreTable: " + file.string() + ": the data ends inside record 3\n");
    EXPECT_EQ(rowsInUse(table), (std::vector<ScoreEntry>{kAnn, kSmith}));
    EXPECT_TRUE(table.loadedFromDamagedFile);

    fs::path backup = file;
    backup += ".bak";
    table.entryCount = 1;
    saveScoreTable(table, file);
    EXPECT_EQ(readBytes(backup), damaged);
    EXPECT_EQ(readBytes(file), kAnnLine);
    EXPECT_FALSE(table.loadedFromDamagedFile);

    // Later saves leave the backup of the damaged file alone.
    table.entryCount = 0;
    saveScoreTable(table, file);
    EXPECT_EQ(readBytes(backup), damaged);
    EXPECT_EQ(readBytes(file), "");
}

TEST_F(ScoreFileOnDisk, AnUnreadableFileIsAFailureAndTheTableStaysEmpty) {
    fs::create_directory(file); // a directory where the file should be: open works, read does not
    ScoreTable table = tableOf({kAnn});
    try {
        loadScoreTable(table, file);
        ADD_FAILURE() << "no failure";
    } catch (const RuntimeFailure& failure) {
        EXPECT_EQ(std::string(failure.what()), file.string() + ": Is a directory");
    }
    EXPECT_EQ(table.entryCount, 0);
}

// Saves that cannot be done: each must throw a failure naming the file and the system's reason, and leave
// the directory exactly as it was.
void expectFailedSave(const fs::path& file, const std::string& reason) {
    const fs::path directory = file.parent_path();
    const std::vector<std::string> before =
        fs::is_directory(directory) ? filesIn(directory) : std::vector<std::string>{};
    const std::string oldBytes = fs::is_regular_file(file) ? readBytes(file) : "";
    ScoreTable table = tableOf({kAnn, kSmith});
    try {
        saveScoreTable(table, file);
        ADD_FAILURE() << "no failure for " << file;
    } catch (const RuntimeFailure& failure) {
        EXPECT_EQ(std::string(failure.what()), file.string() + ": " + reason);
    }
    if (fs::is_directory(directory)) {
        EXPECT_EQ(filesIn(directory), before);
    }
    if (fs::is_regular_file(file)) {
        EXPECT_EQ(readBytes(file), oldBytes);
    }
}

TEST_F(ScoreFileOnDisk, ADirectoryThatCannotHoldFilesFailsTheSave) {
    // A regular file as the parent stops even root.
    const fs::path plain = directory.path() / "plain";
    writeBytes(plain, "not a directory");
    expectFailedSave(plain / std::string(kScoreFileName), "Not a directory");
    EXPECT_EQ(readBytes(plain), "not a directory");
}

TEST_F(ScoreFileOnDisk, ASaveThatCannotMakeItsNewFileLeavesTheOldOne) {
    writeBytes(file, kAnnLine);
    // The new file's name is taken by a directory that is not empty.
    fs::path blocker = file;
    blocker += ".tmp-" + std::to_string(::getpid());
    fs::create_directory(blocker);
    writeBytes(blocker / "inside", "x");
    expectFailedSave(file, "Is a directory");
}

TEST_F(ScoreFileOnDisk, AFullDiskLeavesTheOldFileAndNoNewOne) {
    writeBytes(file, kAnnLine);
    // A file size limit stands in for a full disk: the write fails part way, whoever runs the test.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string failure;
    ScoreTable table = tableOf({kAnn, kSmith});
    try {
        saveScoreTable(table, file);
    } catch (const RuntimeFailure& caught) {
        failure = caught.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(failure, file.string() + ": File too large");
    EXPECT_EQ(readBytes(file), kAnnLine);
    EXPECT_EQ(filesIn(directory.path()), std::vector<std::string>{"DELVARO.Dat"});
}

TEST_F(ScoreFileOnDisk, AReadOnlyFileOrDirectoryIsLeftAlone) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write a read-only file";
    writeBytes(file, kAnnLine);
    fs::permissions(file, fs::perms::owner_read);
    expectFailedSave(file, "Permission denied");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(directory.path(), fs::perms::owner_read | fs::perms::owner_exec);
    expectFailedSave(file, "Permission denied");
}

TEST_F(ScoreFileOnDisk, ASaveKeepsTheNewFileOfAGameStillSaving) {
    // A process that is alive (this one's parent) may be in the middle of its own save.
    fs::path living = file;
    living += ".tmp-" + std::to_string(::getppid());
    std::ofstream(living) << "half";
    fs::path unrelated = file.parent_path() / "DELVARO.Dat.tmp-notapid";
    std::ofstream(unrelated) << "x";
    ScoreTable table = tableOf({kAnn});
    saveScoreTable(table, file);
    EXPECT_TRUE(fs::exists(living));
    EXPECT_TRUE(fs::exists(unrelated));
}

TEST_F(ScoreFileOnDisk, AKilledSaveLeavesTheOldTableOrTheNewOneWhole) {
    std::vector<ScoreTable> tables;
    tables.push_back(tableOf({kAnn}));
    tables.push_back(tableOf(tenRows()));
    // About a megabyte: writing it takes long enough for many kills to fall inside the write itself.
    for (ScoreEntry& entry : tables.back().rows) entry.NAME += std::string(100000, 'x');
    tables.push_back(tableOf({kSmith, kAnn})); // not the empty table: a truncated file must not pass
    std::vector<std::string> texts;
    for (const ScoreTable& table : tables) texts.push_back(scoreFileText(table));
    saveScoreTable(tables[0], file);

    std::mt19937 random(20240601);
    std::uniform_int_distribution<int> delay(0, 4000); // microseconds, about one save
    int killedMidSave = 0;
    for (int round = 0; round < 200; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (std::size_t n = static_cast<std::size_t>(round);; ++n) {
                ScoreTable table = tables[n % tables.size()];
                try {
                    saveScoreTable(table, file);
                } catch (...) {
                    std::_Exit(2);
                }
            }
        }
        ::usleep(static_cast<useconds_t>(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped on its own in round " << round;

        const std::string bytes = readBytes(file);
        const auto which = std::find(texts.begin(), texts.end(), bytes);
        ASSERT_NE(which, texts.end()) << "round " << round << ": a file of " << bytes.size() << " bytes";
        ScoreTable loaded;
        ASSERT_NO_THROW(loadScoreTable(loaded, file)) << "round " << round;
        EXPECT_EQ(rowsInUse(loaded), rowsInUse(tables[static_cast<std::size_t>(which - texts.begin())]));

        fs::path leftOver = file;
        leftOver += ".tmp-" + std::to_string(child);
        if (fs::exists(leftOver)) ++killedMidSave;
    }
    // The next save clears away what the killed saves left behind.
    saveScoreTable(tables[0], file);
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
    }
    // Not a pass condition, since the timing is the machine's: how often the kill fell inside a save.
    RecordProperty("killedMidSave", killedMidSave);
}

} // namespace
} // namespace delvaro
