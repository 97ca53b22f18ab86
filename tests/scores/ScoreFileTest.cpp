// The score file: its bytes, the lenient reader and what it counts as damaged, hostile files, the new files
// of a save, failed saves, saves cut short by a kill, and the promises kept without root's override.
#include "scores/ScoreFile.h"

#include "platform/Failure.h"

#include "ScoreFileSupport.h"
#include "support/TemporaryDirectory.h"
#include "support/WithoutRoot.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iterator>
#include <ostream>
#include <random>
#include <sched.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace delvaro {

namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::rowsInUse;
using testing::tableOf;
using testing::TemporaryDirectory;
using testing::withoutRootsOverride;
using testing::writeBytes;

// The entries of a folder, but for the lock file a save makes beside the score file: it stays, as lock files
// do, and what it is and how it is made are tested on their own.
std::vector<std::string> filesIn(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(directory)) {
        if (item.path().filename() != std::string(kScoreFileName) + ".lock")
            names.push_back(item.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// What the load writes on standard error.
std::string loadReporting(ScoreTable& table, const fs::path& file) {
    ::testing::internal::CaptureStderr();
    runStep("loadScoreTable", [&] { loadScoreTable(table, file); });
    return ::testing::internal::GetCapturedStderr();
}

std::string damageLine(const fs::path& file, const std::string& fault, std::size_t rowsKept) {
    return "delvaro: loadScoreTable: " + file.string() + " is damaged (" + fault +
           "): " + std::to_string(rowsKept) + (rowsKept == 1 ? " whole record" : " whole records") +
           " kept, and the file is copied to " + file.string() + ".bak before the next save replaces it\n";
}

// What a save ends with: its failure's text, or "saved".
std::string saveOutcome(ScoreTable& table, const fs::path& file) {
    try {
        saveScoreTable(table, file);
        return "saved";
    } catch (const RuntimeFailure& failure) {
        return failure.what();
    }
}

const ScoreEntry kAnn{"ANN", 1, 0, 12, 95, 20, 2105};
const std::string kAnnLine = "\"ANN\",1,0,12,95,20,2105\r\n";
const ScoreEntry kSmith{"Smith, J", 0, 1, -5, 12345680, 0.001f, 0};
const std::string kSmithLine = "\"Smith, J\",0,1,-5,1.234568E+07,.001,0\r\n";
const std::string kByteOrderMark = "\xEF\xBB\xBF";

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
        {{{"", -0.0f, 0, 0, 0, 0, 0}}, "\"\",0,0,0,0,0,0\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scoreFileText(tableOf(c.rows)), c.bytes) << c.rows.size() << " rows";
}

TEST(ScoreFileText, ANameTheQuotesCannotHoldIsWrittenSoThatItReadsBackTheSame) {
    const struct {
        std::string name;
        std::string field; // what stands before the first comma
    } cases[] = {
        // A double quote inside: the bare form, which the reader takes up to the comma.
        {"O\"Neil", "O\"Neil"},
        {kByteOrderMark + "\"ANN\"", kByteOrderMark + "\"ANN\""},
        {"a \"b\"\t", "a \"b\"\t"},
        // Neither form holds it as it is: a quote where a bare name cannot start, a trailing blank, a comma,
        // a line break or a Ctrl-Z. Quotes become apostrophes, line breaks and Ctrl-Z spaces.
        {"\"X\"", "\"'X'\""},
        {"\t\"X\"", "\"\t'X'\""},
        {"say \"hi\" ", "\"say 'hi' \""},
        {"a,\"b\"", "\"a,'b'\""},
        {"A\r\nB", "\"A  B\""},
        {"A\nB\rC", "\"A B C\""},
        {"A\x1a"
         "B",
         "\"A B\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scoreFileText(tableOf({{c.name, 1, 0, 12, 95, 20, 2105}})),
                  c.field + ",1,0,12,95,20,2105\r\n")
            << c.name;
    }
}

TEST(ScoreFileText, NumbersAtTheEdgesReadBackAndASecondSaveKeepsThem) {
    // Each written form reads as a single whose own form is the same text, so a second save changes nothing.
    const float values[] = {0,       -0.0f,       0.001f, 0.002f, 5.001f,  1234567,     12345678,
                            9999999, 99999999.0f, 1E+07,  -3334,  FLT_MAX, -FLT_MAX,    FLT_MIN,
                            1E-45f,  -1E-45f,     3E38f,  1E-38f, 0.1f,    16777217.0f, 33554431.0f};
    for (float value : values) {
        ScoreTable table = tableOf({{"N", value, value, value, value, value, value}});
        const std::string written = scoreFileText(table);
        ScoreTable read;
        EXPECT_EQ(parseScoreFileText(written, read), std::nullopt) << written;
        EXPECT_EQ(scoreFileText(read), written);
    }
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

// Files the game, and the earlier game whose format it keeps, write or read without a fault.
struct CleanCase {
    const char* what;
    std::string bytes;
    std::vector<ScoreEntry> rows;
};

std::vector<CleanCase> cleanCases() {
    return {
        {"empty file", "", {}},
        {"only Ctrl-Z", "\x1a", {}},
        {"as written", kAnnLine + kSmithLine, {kAnn, kSmith}},
        {"ten records", tenRecords(), tenRows()},
        {"no final CR LF", kAnnLine + "\"Smith, J\",0,1,-5,1.234568E+07,.001,0", {kAnn, kSmith}},
        {"Ctrl-Z after a record", kAnnLine + "\x1a" + "rubbish", {kAnn}},
        {"Ctrl-Z after the tenth record", tenRecords() + "\x1a" + "rubbish", tenRows()},
        {"lone LF line ends",
         "\"ANN\",1,0,12,95,20,2105\n\"Bo\",0,1,0,1,1,10000\n",
         {kAnn, {"Bo", 0, 1, 0, 1, 1, 10000}}},
        {"lone CR line ends",
         "\"ANN\",1,0,12,95,20,2105\r\"Bo\",0,1,0,1,1,10000",
         {kAnn, {"Bo", 0, 1, 0, 1, 1, 10000}}},
        {"spaces around fields", "  \"ANN\"  , 1 ,0,  12,95 ,\t20,2105  \r\n", {kAnn}},
        {"bare name", " \t Ann Lee  ,1,0,12,95,20,2105", {{"Ann Lee", 1, 0, 12, 95, 20, 2105}}},
        {"quoted blanks kept", "\" bob \",1,0,12,95,20,2105", {{" bob ", 1, 0, 12, 95, 20, 2105}}},
        {"empty number fields", "\"ANN\",,,,,,\r\n", {{"ANN", 0, 0, 0, 0, 0, 0}}},
        {"the floors",
         "\"A\",0,1,0,5,.001,2\r\n\"B\",1,1,1,10,.002,2\r\n",
         {{"A", 0, 1, 0, 5, 0.001f, 2}, {"B", 1, 1, 1, 10, 0.002f, 2}}},
        {"bytes above 127 kept",
         "\"\x82t\xe9\x90\xff\",1,0,12,95,20,2105",
         {{"\x82t\xe9\x90\xff", 1, 0, 12, 95, 20, 2105}}},
        {"other number forms", "\"ANN\",+1,0,1.2e1,9.5E1,2D1,2105\r\n", {kAnn}},
        // An editor's byte-order mark before the first quote: the reader takes a bare name up to the comma,
        // and the writer gives it back in that form, byte for byte.
        {"a byte-order mark",
         kByteOrderMark + kAnnLine,
         {{kByteOrderMark + "\"ANN\"", 1, 0, 12, 95, 20, 2105}}},
        {"a quote inside a bare name",
         "O\"Neil,1,0,12,95,20,2105\r\n",
         {{"O\"Neil", 1, 0, 12, 95, 20, 2105}}},
    };
}

TEST(ParseScoreFileText, ReadsWhatIsWrittenAndSomewhatMore) {
    for (const CleanCase& c : cleanCases()) {
        ScoreTable table;
        EXPECT_EQ(parseScoreFileText(c.bytes, table), std::nullopt) << c.what;
        EXPECT_EQ(rowsInUse(table), c.rows) << c.what;
        EXPECT_EQ(table.fileCondition, ScoreFileCondition::Sound) << c.what;
    }
}

// Bytes that are not a clean read of well-formed records: the first fault, the whole records kept, and the
// rows as a save writes them back (where the file cannot hold a name as it was read).
struct DamagedCase {
    const char* what;
    std::string bytes;
    std::string fault;
    std::vector<ScoreEntry> rows;
    std::vector<ScoreEntry> savedRows;
};

std::vector<DamagedCase> damagedCases() {
    const ScoreEntry annReadAsText{"ANN", 0, 0, 12, 95, 20, 2105};
    return {
        {"a leading empty line before ten records",
         "\r\n" + tenRecords(),
         "line 1: a blank line",
         tenRows(),
         {}},
        {"a text file of notes",
         "Shopping list\r\neggs, milk, bread\r\nremember: call Ann at 5, 6 or 7, or 8, or 9\r\n",
         "line 1: a record that ends before its seventh field",
         {},
         {}},
        {"a short record between two whole ones",
         kAnnLine + "\"Cy\",1,0,12\r\n" + kSmithLine,
         "line 2: a record that ends before its seventh field",
         {kAnn, kSmith},
         {}},
        {"eleven records",
         tenRecords() + "\"P11\",1,0,1,10,1,1000\r\n",
         "data after the tenth record",
         tenRows(),
         {}},
        {"a cut record past the tenth",
         tenRecords() + "\"P11\",1",
         "data after the tenth record",
         tenRows(),
         {}},
        {"text for a number",
         "\"ANN\",one,0,12,95,20,2105x\r\n",
         "line 1: text where a number belongs",
         {annReadAsText},
         {}},
        {"a type mark after a number",
         "\"ANN\",1!,0,12,95,20,2105\r\n",
         "line 1: text where a number belongs",
         {kAnn},
         {}},
        {"a plus before the minus",
         "\"ANN\",1,0,+-5,95,20,2105\r\n",
         "line 1: text where a number belongs",
         {{"ANN", 1, 0, -5, 95, 20, 2105}},
         {}},
        {"text after a number", "\"ANN\",1 x,0,12,95,20,2105\r\n", "line 1: text after a number", {kAnn}, {}},
        // Whether a number beyond a single's range is too large or too small is its size, not the form it
        // is written in: a tiny one written without an exponent is 0, not the largest single.
        {"numbers beyond a single's range",
         "\"ANN\",1E39,-1D39,1E-50," + std::string(".") + std::string(50, '0') + "1,-" +
             std::string(45, '0') + "." + std::string(45, '0') + "1,1" + std::string(40, '0') + "\r\n",
         "line 1: a number beyond a single's range",
         {{"ANN", FLT_MAX, -FLT_MAX, 0, 0, 0, FLT_MAX}},
         // The largest single is written in seven digits, as every number is.
         {{"ANN", 3.402823E+38f, -3.402823E+38f, 0, 0, 0, 3.402823E+38f}}},
        {"an infinite rating as an earlier build wrote it",
         kAnnLine + "\"Rich\",1,0,12,95,3.4E+38,Inf\r\n",
         "line 2: text where a number belongs",
         {kAnn, {"Rich", 1, 0, 12, 95, 3.4E+38f, 0}},
         {}},
        {"a record over several lines",
         "\"ANN\",1,0\r\n12,95\n20,2105\r\n",
         "line 1: a record that ends before its seventh field",
         {},
         {}},
        {"more than seven fields",
         "\"ANN\",1,0,12,95,20,2105,7,8\r\n" + kSmithLine,
         "line 1: more than seven fields",
         {kAnn, kSmith},
         {}},
        {"an empty line after the records",
         kAnnLine + kSmithLine + "\r\n",
         "line 3: a blank line",
         {kAnn, kSmith},
         {}},
        {"trailing blanks after the records", kAnnLine + "   ", "line 2: a blank line", {kAnn}, {}},
        {"a record cut short",
         kAnnLine + "\"Cy\",1,0,12\r\n",
         "line 2: a record that ends before its seventh field",
         {kAnn},
         {}},
        {"the seventh field missing",
         kAnnLine + "\"Cy\",1,0,12,95,20,",
         "line 2: a record that ends before its seventh field",
         {kAnn},
         {}},
        {"Ctrl-Z inside a record",
         kAnnLine + "\"Cy\",1,0,12,95\x1a,20,2105\r\n",
         "line 2: a record that ends before its seventh field",
         {kAnn},
         {}},
        {"a quote never closed",
         kAnnLine + "\"Cy,1,0,12,95,20,2105\r\n",
         "line 2: a quote that is never closed",
         {kAnn},
         {}},
        {"text after the closing quote",
         "\"ANN\"x,1,0,12,95,20,2105\r\n",
         "line 1: text after the name's closing quote",
         {kAnn},
         {}},
        {"a name over two lines",
         "\"A\r\nB\",1,0,12,95,20,2105\r\n" + kSmithLine,
         "line 1: a name that runs over its line end",
         {{"A\r\nB", 1, 0, 12, 95, 20, 2105}, kSmith},
         {{"A  B", 1, 0, 12, 95, 20, 2105}, kSmith}},
        {"a bare name that starts with a quote",
         "\t\"X\",1,0,12,95,20,2105\r\n",
         "line 1: a name the file cannot hold as it is",
         {{"\"X\"", 1, 0, 12, 95, 20, 2105}},
         {{"'X'", 1, 0, 12, 95, 20, 2105}}},
        {"line numbers count every kind of line end",
         "\"A\",1,0,12,95,20,2105\n\"B\",1,0,12,95,20,2105\r\"C\",1,0,12,95,20,2105\r\n\"D\",1",
         "line 4: a record that ends before its seventh field",
         {{"A", 1, 0, 12, 95, 20, 2105}, {"B", 1, 0, 12, 95, 20, 2105}, {"C", 1, 0, 12, 95, 20, 2105}},
         {}},
    };
}

TEST(ParseScoreFileText, DamagedDataKeepsTheWholeRecordsAndSaysWhatIsWrong) {
    for (const DamagedCase& c : damagedCases()) {
        ScoreTable table;
        EXPECT_EQ(parseScoreFileText(c.bytes, table), c.fault) << c.what;
        EXPECT_EQ(rowsInUse(table), c.rows) << c.what;
        EXPECT_EQ(table.fileCondition, ScoreFileCondition::Damaged) << c.what;
    }
}

TEST(ScoreFileText, RoundTripsByteForByte) {
    const std::string files[] = {
        "",
        kAnnLine + kSmithLine,
        "\"a,b,,c\",0,0,0,0,.001,0\r\n\"\x82\",1E+07,-1.5,5.001,1234567,-.002,-3334\r\n",
        tenRecords(),
        kByteOrderMark + kAnnLine,
        "O\"Neil,1,0,12,95,20,2105\r\n" + kSmithLine,
    };
    for (const std::string& bytes : files) {
        ScoreTable table;
        EXPECT_EQ(parseScoreFileText(bytes, table), std::nullopt);
        EXPECT_EQ(scoreFileText(table), bytes);
        ScoreTable again;
        EXPECT_EQ(parseScoreFileText(scoreFileText(table), again), std::nullopt);
        EXPECT_EQ(rowsInUse(again), rowsInUse(table));
    }
}

class ScoreFileOnDisk : public ::testing::Test {
  protected:
    TemporaryDirectory directory;
    fs::path file = directory.path() / std::string(kScoreFileName);
    fs::path backup = directory.path() / (std::string(kScoreFileName) + ".bak");
};

TEST_F(ScoreFileOnDisk, AMissingFileIsAQuietEmptyTable) {
    ScoreTable table = tableOf({kAnn});
    EXPECT_EQ(loadReporting(table, file), "");
    EXPECT_EQ(table.entryCount, 0);
    EXPECT_EQ(table.fileCondition, ScoreFileCondition::Sound);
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
    EXPECT_EQ(loaded.fileCondition, ScoreFileCondition::Sound);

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

TEST_F(ScoreFileOnDisk, AFirstFileGetsThePermissionsOfAnyNewFile) {
    const mode_t saved = ::umask(027);
    ScoreTable table = tableOf({kAnn});
    saveScoreTable(table, file);
    ::umask(saved);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(ScoreFileOnDisk, EarlierFilesLoadQuietlyAndGetNoBackup) {
    for (const CleanCase& c : cleanCases()) {
        writeBytes(file, c.bytes);
        ScoreTable table;
        EXPECT_EQ(loadReporting(table, file), "") << c.what;
        EXPECT_EQ(rowsInUse(table), c.rows) << c.what;
        saveScoreTable(table, file);
        EXPECT_EQ(filesIn(directory.path()), std::vector<std::string>{"DELVARO.Dat"}) << c.what;
    }
}

TEST_F(ScoreFileOnDisk, EveryDamagedFileIsReportedKeptAsBackupAndThenReplaced) {
    std::vector<DamagedCase> cases = damagedCases();
    // Longer than any table: read no further than the limit, and kept whole all the same.
    cases.push_back({"more than a MiB",
                     tenRecords() + std::string(kLargestScoreFile, 'x'),
                     "more than 1048576 bytes, longer than any table",
                     tenRows(),
                     {}});
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(backup);
        writeBytes(file, c.bytes);
        ScoreTable table;
        EXPECT_EQ(loadReporting(table, file), damageLine(file, c.fault, c.rows.size()));
        EXPECT_EQ(rowsInUse(table), c.rows);

        ::testing::internal::CaptureStderr();
        saveScoreTable(table, file);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(readBytes(backup), c.bytes);
        EXPECT_EQ(filesIn(directory.path()), (std::vector<std::string>{"DELVARO.Dat", "DELVARO.Dat.bak"}));
        // What the save wrote is clean: it loads quietly, with the rows as the file can hold them.
        ScoreTable again;
        EXPECT_EQ(loadReporting(again, file), "");
        EXPECT_EQ(rowsInUse(again), c.savedRows.empty() ? c.rows : c.savedRows);
    }
}

TEST_F(ScoreFileOnDisk, ADamagedFileIsBackedUpOnceAndThenReplaced) {
    const std::string damaged = kAnnLine + kSmithLine + "\r\n";
    writeBytes(file, damaged);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    ScoreTable table;
    EXPECT_EQ(loadReporting(table, file), damageLine(file, "line 3: a blank line", 2));
    EXPECT_EQ(rowsInUse(table), (std::vector<ScoreEntry>{kAnn, kSmith}));
    EXPECT_EQ(table.fileCondition, ScoreFileCondition::Damaged);

    table.entryCount = 1;
    saveScoreTable(table, file);
    EXPECT_EQ(readBytes(backup), damaged);
    EXPECT_EQ(fs::status(backup).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readBytes(file), kAnnLine);
    EXPECT_EQ(table.fileCondition, ScoreFileCondition::Sound);

    // Later saves leave the backup of the damaged file alone.
    table.entryCount = 0;
    saveScoreTable(table, file);
    EXPECT_EQ(readBytes(backup), damaged);
    EXPECT_EQ(readBytes(file), "");
}

TEST_F(ScoreFileOnDisk, ADamagedFileWhoseBackupCannotBeMadeIsNotReplaced) {
    const std::string damaged = kAnnLine + "\"Cy\",1";
    writeBytes(file, damaged);
    fs::create_directory(backup); // where the backup should go
    ScoreTable table;
    loadReporting(table, file);
    EXPECT_EQ(saveOutcome(table, file), backup.string() + ": Is a directory");
    EXPECT_EQ(readBytes(file), damaged);
    EXPECT_EQ(table.fileCondition, ScoreFileCondition::Damaged);
    EXPECT_EQ(filesIn(directory.path()), (std::vector<std::string>{"DELVARO.Dat", "DELVARO.Dat.bak"}));
}

// A load that cannot read the file: the table starts empty and no save replaces what is there.
void expectUnreadAndNeverReplaced(const fs::path& file, const std::string& problem) {
    ScoreTable table = tableOf({kAnn});
    EXPECT_EQ(loadReporting(table, file),
              "delvaro: loadScoreTable: " + file.string() + ": " + problem +
                  "; the table starts empty, and no save will replace the file\n");
    EXPECT_EQ(table.entryCount, 0);
    EXPECT_EQ(table.fileCondition, ScoreFileCondition::Unread);
    const std::vector<std::string> before = filesIn(file.parent_path());
    table = tableOf({kSmith});
    table.fileCondition = ScoreFileCondition::Unread;
    EXPECT_EQ(saveOutcome(table, file),
              file.string() + ": not replaced, since the game could not read it when it started");
    EXPECT_EQ(filesIn(file.parent_path()), before);
}

TEST_F(ScoreFileOnDisk, WhatIsNotARegularFileIsNeitherReadNorReplaced) {
    // A FIFO would hang an open for reading, and /dev/zero never ends: either would stop the test here.
    ::alarm(20);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    expectUnreadAndNeverReplaced(file, "not a regular file");
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(file)));
    fs::remove(file);

    fs::create_symlink("/dev/zero", file);
    expectUnreadAndNeverReplaced(file, "not a regular file");
    EXPECT_EQ(fs::read_symlink(file), "/dev/zero");
    fs::remove(file);

    fs::create_directory(file);
    expectUnreadAndNeverReplaced(file, "Is a directory");
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(file)));
    ::alarm(0);
}

TEST_F(ScoreFileOnDisk, ALinkToTheScoreFileStaysALinkToTheNewTable) {
    const fs::path elsewhere = directory.path() / "elsewhere";
    fs::create_directory(elsewhere);
    const fs::path target = elsewhere / "scores";
    writeBytes(target, kAnnLine);
    fs::create_symlink("elsewhere/scores", file);
    ScoreTable table;
    EXPECT_EQ(loadReporting(table, file), "");
    EXPECT_EQ(rowsInUse(table), std::vector<ScoreEntry>{kAnn});
    table = tableOf({kSmith});
    saveScoreTable(table, file);
    EXPECT_EQ(fs::read_symlink(file), "elsewhere/scores");
    EXPECT_EQ(readBytes(target), kSmithLine);
    // The lock stands beside the file itself, so that saves through other names of it take the same lock.
    EXPECT_EQ(filesIn(elsewhere), (std::vector<std::string>{"scores", "scores.lock"}));

    // A link to nothing reads as no file yet, but no save writes where it points or replaces the link.
    fs::remove(file);
    fs::create_symlink("elsewhere/missing", file);
    EXPECT_EQ(loadReporting(table, file), "");
    EXPECT_EQ(table.entryCount, 0);
    EXPECT_EQ(saveOutcome(table, file), file.string() + ": a link to a file that does not exist");
    EXPECT_EQ(fs::read_symlink(file), "elsewhere/missing");
    EXPECT_EQ(filesIn(elsewhere), (std::vector<std::string>{"scores", "scores.lock"}));
}

// Saves that cannot be done: each must throw a failure naming the file and the system's reason, and leave
// the directory exactly as it was.
std::string failedSave(const fs::path& file, const std::string& reason) {
    std::string problems;
    const fs::path directory = file.parent_path();
    const std::vector<std::string> before =
        fs::is_directory(directory) ? filesIn(directory) : std::vector<std::string>{};
    const std::string oldBytes = fs::is_regular_file(file) ? readBytes(file) : "";
    ScoreTable table = tableOf({kAnn, kSmith});
    if (const std::string outcome = saveOutcome(table, file); outcome != file.string() + ": " + reason)
        problems += "the save of " + file.string() + ": " + outcome + "\n";
    if (fs::is_directory(directory) && filesIn(directory) != before) problems += "the folder changed\n";
    if (fs::is_regular_file(file) && readBytes(file) != oldBytes) problems += "the file changed\n";
    return problems;
}

TEST_F(ScoreFileOnDisk, ADirectoryThatCannotHoldFilesFailsTheSave) {
    // A regular file as the parent stops even root.
    const fs::path plain = directory.path() / "plain";
    writeBytes(plain, "not a directory");
    EXPECT_EQ(failedSave(plain / std::string(kScoreFileName), "Not a directory"), "");
    EXPECT_EQ(readBytes(plain), "not a directory");
}

TEST_F(ScoreFileOnDisk, EntriesPlantedWhereANewFileCouldBeGuessedAreNeitherUsedNorTouched) {
    // Names of the new file that a process id would give: a FIFO there would hang a save that opened it, a
    // link or a second name of another file would let a save write into that file.
    writeBytes(file, kAnnLine);
    const fs::path victim = directory.path() / "victim";
    writeBytes(victim, "precious");
    const auto guess = [&](long number) {
        fs::path name = file;
        name += ".tmp-" + std::to_string(number);
        return name;
    };
    ::alarm(20);
    ASSERT_EQ(::mkfifo(guess(::getpid()).c_str(), 0600), 0);
    fs::create_symlink(victim, guess(1));
    fs::create_hard_link(victim, guess(2));
    fs::create_directory(guess(3));
    const std::vector<std::string> planted = filesIn(directory.path());

    ScoreTable table = tableOf({kSmith});
    saveScoreTable(table, file);
    ::alarm(0);
    EXPECT_EQ(readBytes(file), kSmithLine);
    EXPECT_EQ(fs::hard_link_count(file), 1u);
    EXPECT_EQ(readBytes(victim), "precious");
    EXPECT_EQ(filesIn(directory.path()), planted);
    EXPECT_TRUE(fs::is_fifo(guess(::getpid())));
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
    ScoreTable table = tableOf({kAnn, kSmith});
    const std::string failure = saveOutcome(table, file);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(failure, file.string() + ": File too large");
    EXPECT_EQ(readBytes(file), kAnnLine);
    EXPECT_EQ(filesIn(directory.path()), std::vector<std::string>{"DELVARO.Dat"});
}

TEST_F(ScoreFileOnDisk, ATableWithANumberTheFileCannotHoldIsNotSaved) {
    writeBytes(file, kAnnLine);
    for (const float bad : {HUGE_VALF, -HUGE_VALF, std::nanf("")}) {
        ScoreTable table = tableOf({kSmith, {"Rich", 1, 0, 12, 95, 3E38f, bad}});
        EXPECT_EQ(saveOutcome(table, file),
                  file.string() + ": not replaced, since row 2 holds a number the file cannot hold");
        EXPECT_EQ(readBytes(file), kAnnLine);
        EXPECT_EQ(filesIn(directory.path()), std::vector<std::string>{"DELVARO.Dat"});
    }
}

TEST(ScoreFileWithoutRoot, ReadOnlyFilesAndFoldersAndUnreadableFilesAreLeftAlone) {
    const std::string problems = withoutRootsOverride([](const fs::path&) {
        std::string found;
        TemporaryDirectory directory;
        const fs::path file = directory.path() / std::string(kScoreFileName);
        writeBytes(file, kAnnLine);
        // Only a process that cannot override permissions tells anything here.
        if (::access("/", W_OK) == 0) return std::string("still able to override permissions\n");

        fs::permissions(file, fs::perms::owner_read);
        found += failedSave(file, "Permission denied");
        // A damaged file that cannot be replaced is not copied either: no backup of a file never replaced.
        fs::permissions(file, fs::perms::owner_write);
        writeBytes(file, kAnnLine + "\r\n");
        fs::permissions(file, fs::perms::owner_read);
        {
            ScoreTable damaged;
            ::testing::internal::CaptureStderr();
            runStep("loadScoreTable", [&] { loadScoreTable(damaged, file); });
            ::testing::internal::GetCapturedStderr();
            if (const std::string outcome = saveOutcome(damaged, file);
                outcome != file.string() + ": Permission denied")
                found += "the damaged file's save: " + outcome + "\n";
            if (fs::exists(fs::symlink_status(backupFileOf(file))))
                found += "a backup of a file never replaced\n";
        }
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        writeBytes(file, kAnnLine);
        fs::permissions(directory.path(), fs::perms::owner_read | fs::perms::owner_exec);
        found += failedSave(file, "Permission denied");
        fs::permissions(directory.path(), fs::perms::owner_all);

        // A file the game may write but not read is never replaced, whatever the save would hold.
        fs::permissions(file, fs::perms::owner_write);
        ScoreTable table;
        ::testing::internal::CaptureStderr();
        runStep("loadScoreTable", [&] { loadScoreTable(table, file); });
        const std::string loadLine = ::testing::internal::GetCapturedStderr();
        if (loadLine !=
            "delvaro: loadScoreTable: " + file.string() +
                ": Permission denied; the table starts empty, and no save will replace the file\n")
            found += "the load said " + loadLine;
        if (table.fileCondition != ScoreFileCondition::Unread) found += "the table is not marked unread\n";
        table = tableOf({kSmith});
        table.fileCondition = ScoreFileCondition::Unread;
        if (saveOutcome(table, file) == "saved") found += "the unread file was replaced\n";
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        if (readBytes(file) != kAnnLine) found += "the unread file changed\n";
        if (filesIn(directory.path()) != std::vector<std::string>{"DELVARO.Dat"}) found += "stray files\n";

        // A folder the game may write in but not list: the save lands, and says its folder was not flushed.
        fs::permissions(directory.path(), fs::perms::owner_write | fs::perms::owner_exec);
        table = tableOf({kSmith});
        ::testing::internal::CaptureStderr();
        if (const std::string outcome = saveOutcome(table, file); outcome != "saved")
            found += "the save failed: " + outcome + "\n";
        const std::string saveLine = ::testing::internal::GetCapturedStderr();
        fs::permissions(directory.path(), fs::perms::owner_all);
        if (saveLine != "delvaro: saveScoreTable: " + file.string() + ": in place, but its folder " +
                            directory.path().string() +
                            " could not be flushed to the disk: Permission denied\n")
            found += "the save said " + saveLine;
        if (readBytes(file) != kSmithLine) found += "the save in the unlisted folder did not land\n";
        return found;
    });
    EXPECT_EQ(problems, "");
}

void setAge(const fs::path& path, std::chrono::seconds age) {
    const auto then = std::chrono::system_clock::now() - age;
    const timeval times[2] = {{std::chrono::system_clock::to_time_t(then), 0},
                              {std::chrono::system_clock::to_time_t(then), 0}};
    ::lutimes(path.c_str(), times);
}

TEST_F(ScoreFileOnDisk, TheClearingRemovesOnlyOldNewFilesOfOurOwn) {
    using namespace std::chrono_literals;
    writeBytes(file, kAnnLine);
    const std::string random = "0123456789abcdef";
    const auto place = [&](const std::string& name, const std::function<void(const fs::path&)>& make,
                           std::chrono::seconds age) {
        const fs::path path = directory.path() / name;
        make(path);
        setAge(path, age);
    };
    const auto regular = [](const fs::path& path) { writeBytes(path, "half a table"); };
    place("DELVARO.Dat.tmp-" + random, regular, 1h);
    place("DELVARO.Dat.bak.tmp-fedcba9876543210", regular, 1h);
    const std::vector<std::string> kept = {
        "DELVARO.Dat",
        "DELVARO.Dat.tmp-" + random.substr(1) + "0", // 16 digits, but written just now
        "DELVARO.Dat.tmp-12345",                     // another pattern
        "DELVARO.Dat.tmp-0123456789ABCDEF",
        "DELVARO.Dat.tmp-0123456789abcdef0",
        "DELVARO.Dat.tmp-a123456789abcdef", // a link
        "DELVARO.Dat.tmp-b123456789abcdef", // a FIFO
        "DELVARO.Dat.tmp-c123456789abcdef", // a folder
        "DELVARO.Dat.tmp-d123456789abcdef", // a second name of another file
        "DELVARO.Dat.tmp-e123456789abcdef", // another user's, where there is another user
        "OTHER.Dat.tmp-0123456789abcdef",
        "other",
    };
    place(kept[1], regular, 0s);
    place(kept[2], regular, 1h);
    place(kept[3], regular, 1h);
    place(kept[4], regular, 1h);
    place(
        kept[5], [](const fs::path& path) { fs::create_symlink("other", path); }, 1h);
    place(
        kept[6], [](const fs::path& path) { ::mkfifo(path.c_str(), 0600); }, 1h);
    place(
        kept[7], [](const fs::path& path) { fs::create_directory(path); }, 1h);
    place(kept[11], regular, 1h);
    place(
        kept[8], [&](const fs::path& path) { fs::create_hard_link(directory.path() / "other", path); }, 1h);
    place(kept[9], regular, 1h);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown((directory.path() / kept[9]).c_str(), 65534, 65534), 0);
    }
    place(kept[10], regular, 1h);

    ScoreTable table = tableOf({kSmith});
    saveScoreTable(table, file);
    std::vector<std::string> expected = kept;
    if (::geteuid() != 0) expected.erase(expected.begin() + 9); // our own file after all
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filesIn(directory.path()), expected);
}

std::vector<std::string> newFilesIn(const fs::path& directory) {
    std::vector<std::string> names;
    for (const std::string& name : filesIn(directory))
        if (name.find(".tmp-") != std::string::npos) names.push_back(name);
    return names;
}

// Each saver is the first process of a PID namespace of its own, as a sandboxed game can be: both have
// process id 1. Gives 0 when the namespaces cannot be had here.
pid_t startSaverWithProcessIdOne(const ScoreTable& table, const fs::path& file, int reportPipe) {
    const pid_t child = ::fork();
    if (child != 0) return child;
    if (::unshare(CLONE_NEWPID) != 0) {
        // Without root: a user namespace of its own first, in which this user is itself.
        const uid_t user = ::geteuid();
        const gid_t group = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0) ::_exit(77);
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << user << ' ' << user << " 1";
        std::ofstream("/proc/self/gid_map") << group << ' ' << group << " 1";
    }
    const pid_t saver = ::fork();
    if (saver == 0) {
        const pid_t own = ::getpid();
        (void)!::write(reportPipe, &own, sizeof own);
        for (int round = 0; round < 300; ++round) {
            ScoreTable copy = table;
            try {
                saveScoreTable(copy, file);
            } catch (...) {
                ::_exit(2);
            }
        }
        ::_exit(0);
    }
    int status = 0;
    if (saver < 0 || ::waitpid(saver, &status, 0) != saver) ::_exit(3);
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 4);
}

TEST_F(ScoreFileOnDisk, TwoGamesWithTheSameProcessIdNeverShareANewFile) {
    std::vector<ScoreEntry> first = tenRows();
    std::vector<ScoreEntry> second = tenRows();
    for (ScoreEntry& entry : first) entry.NAME += std::string(10000, 'a');
    for (ScoreEntry& entry : second) entry.NAME += std::string(12000, 'b');
    const ScoreTable tables[] = {tableOf(first), tableOf(second)};
    const std::set<std::string> wholeTables = {scoreFileText(tables[0]), scoreFileText(tables[1])};
    ScoreTable start = tables[0];
    saveScoreTable(start, file);

    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t savers[] = {startSaverWithProcessIdOne(tables[0], file, pipeEnds[1]),
                            startSaverWithProcessIdOne(tables[1], file, pipeEnds[1])};
    ::close(pipeEnds[1]);
    // While both save at once, the file is one table or the other, whole, whenever it is looked at.
    int looks = 0;
    std::string seen;
    for (int running = 2; running > 0;) {
        const std::string bytes = readBytes(file);
        ++looks;
        if (wholeTables.count(bytes) == 0 && seen.empty()) seen = bytes;
        running = 0;
        for (pid_t saver : savers) {
            siginfo_t info{};
            if (::waitid(P_PID, static_cast<id_t>(saver), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == 0)
                ++running;
        }
        if (running < 2) break;
    }
    int statuses[2] = {0, 0};
    for (std::size_t index = 0; index < 2; ++index) ::waitpid(savers[index], &statuses[index], 0);
    std::vector<pid_t> ids;
    pid_t id = 0;
    while (::read(pipeEnds[0], &id, sizeof id) == static_cast<ssize_t>(sizeof id)) ids.push_back(id);
    ::close(pipeEnds[0]);
    if (WIFEXITED(statuses[0]) && WEXITSTATUS(statuses[0]) == 77)
        GTEST_SKIP() << "no PID namespaces to be had here";

    EXPECT_EQ(ids, (std::vector<pid_t>{1, 1}));
    for (int status : statuses) EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(seen.size(), 0u) << "a file of " << seen.size() << " bytes after " << looks << " looks";
    EXPECT_EQ(wholeTables.count(readBytes(file)), 1u);
    EXPECT_EQ(newFilesIn(directory.path()), std::vector<std::string>{});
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
    std::set<std::string> leftOvers;
    // At least 200 kills, and on until 20 of them fell between the new file's creation and its rename, which
    // takes more rounds where that stretch is a smaller part of a save (a file system in memory).
    constexpr int kFewestRounds = 200;
    constexpr int kMostRounds = 4000;
    constexpr int kKillsInASave = 20;
    int killedMidSave = 0;
    int round = 0;
    for (; round < kMostRounds && (round < kFewestRounds || killedMidSave < kKillsInASave); ++round) {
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

        // A new file that was not there before is the one the killed save was writing.
        bool landedInASave = false;
        for (const std::string& name : newFilesIn(directory.path()))
            landedInASave = leftOvers.insert(name).second || landedInASave;
        if (landedInASave) ++killedMidSave;
    }
    RecordProperty("killedMidSave", killedMidSave);
    RecordProperty("rounds", round);
    EXPECT_GE(killedMidSave, kKillsInASave) << "in " << round << " rounds";

    // What the killed saves left behind goes once it is old enough to belong to no running save.
    for (const std::string& name : leftOvers) setAge(directory.path() / name, std::chrono::hours(1));
    saveScoreTable(tables[0], file);
    EXPECT_EQ(newFilesIn(directory.path()), std::vector<std::string>{});
}

} // namespace
} // namespace delvaro
