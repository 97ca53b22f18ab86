// The Windows file service's own cases, run as a Windows program: another program holding the score file
// open, reparse points planted at the file and at the backup's name, CREATE_NEW on a planted name, the
// write-through replacement and what it leaves, the lock held by a second process, and a folder whose name
// is outside every code page. The program is its own second process: started with --hold-lock it holds
// the save's lock for a moment (see main).
#include "platform/FileService.h"

#include "platform/Failure.h"
#include "platform/SystemFiles.h"
#include "scores/ScoreFile.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace delvaro {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;

std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The names in the folder, sorted, so that a new file left behind shows.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A handle on the file as another program would hold it: `share` says what it lets others do meanwhile.
class HeldOpen {
  public:
    HeldOpen(const fs::path& file, DWORD share)
        : handle_(::CreateFileW(file.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr)) {}
    ~HeldOpen() { release(); }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;
    bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    void release() {
        if (isOpen()) ::CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

  private:
    HANDLE handle_;
};

bool isReparsePoint(const fs::path& file) {
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A symbolic link as the player makes one (no administrator needed in developer mode). Whether one was
// made is looked at, not taken from the call: Wine 8 answers TRUE and makes nothing, and has no reparse
// points at all (FSCTL_SET_REPARSE_POINT is "not supported"), so there these cases are skipped.
bool plantLink(const fs::path& link, const fs::path& target) {
    ::CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    return isReparsePoint(link);
}

#define PLANT_LINK_OR_SKIP(link, target)                                                                     \
    do {                                                                                                     \
        if (!plantLink(link, target)) GTEST_SKIP() << "this system makes no symbolic links (Wine has none)"; \
    } while (false)

TEST(WindowsFileService, ReplacesWholeWritesThroughAndLeavesNoNewFileBehind) {
    TemporaryDirectory folder;
    const fs::path file = folder.path() / "DELVARO.Dat";
    writeBytes(file, "old\r\n");
    const FileRead before = readWholeFile(file, 100);
    ASSERT_EQ(before.outcome, FileRead::Outcome::Read);
    // Bytes as they are: no text mode turns LF into CR LF or CR LF into LF on the way.
    const std::string bytes = "\"Ann\",1,0,10,100,30,3000\r\nline\nend\x1a";
    const Replacement replacement = replaceFile(file, bytes);
    EXPECT_FALSE(replacement.note.has_value());
    EXPECT_EQ(readBytes(file), bytes);
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"DELVARO.Dat"});
    // The file is a new one: the same volume, another index; and what a read finds is what the
    // replacement said it made.
    const FileRead after = readWholeFile(file, 100);
    ASSERT_EQ(after.outcome, FileRead::Outcome::Read);
    EXPECT_EQ(after.identity, replacement.identity);
    EXPECT_EQ(after.identity.device, before.identity.device);
    EXPECT_NE(after.identity.inode, before.identity.inode);
    EXPECT_EQ(after.identity.size, static_cast<std::int64_t>(bytes.size()));
}

TEST(WindowsFileService, IdentityIsTheVolumeTheIndexTheSizeAndTheWriteTime) {
    TemporaryDirectory folder;
    const fs::path file = folder.path() / "DELVARO.Dat";
    writeBytes(file, "12345");
    const HANDLE handle =
        ::CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    // 2026-12-21 08:00:00.1234567 UTC: 1797840000 seconds after 1970, which begins 11644473600 seconds after
    // 1601, in 100-nanosecond ticks.
    const std::uint64_t ticks = (1'797'840'000ull + 11'644'473'600ull) * 10'000'000ull + 1'234'567ull;
    const FILETIME written{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    ASSERT_TRUE(::SetFileTime(handle, nullptr, nullptr, &written));
    BY_HANDLE_FILE_INFORMATION information{};
    ASSERT_TRUE(::GetFileInformationByHandle(handle, &information));
    ::CloseHandle(handle);
    const FileRead read = readWholeFile(file, 100);
    ASSERT_EQ(read.outcome, FileRead::Outcome::Read);
    EXPECT_EQ(read.identity.device, information.dwVolumeSerialNumber);
    EXPECT_EQ(read.identity.inode,
              (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow);
    EXPECT_EQ(read.identity.size, 5);
    // The same moment as POSIX counts it: seconds since 1970 and the nanoseconds past them.
    EXPECT_EQ(read.identity.modifiedSeconds, 1'797'840'000);
    EXPECT_EQ(read.identity.modifiedNanoseconds, 123'456'700);
}

// Another program holding DELVARO.Dat open: a scanner that lets others read and write but not delete keeps
// the replacement out until it lets go; one that lets nobody in keeps out the read too.
struct HeldCase {
    const char* what;
    DWORD share;
};

class WhileHeld : public ::testing::TestWithParam<HeldCase> {};

TEST_P(WhileHeld, TheSaveWaitsForAShortHoldToEnd) {
    TemporaryDirectory folder;
    const fs::path file = folder.path() / "DELVARO.Dat";
    writeBytes(file, "old");
    HeldOpen held(file, GetParam().share);
    ASSERT_TRUE(held.isOpen());
    std::thread letGo([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        held.release();
    });
    EXPECT_NO_THROW(replaceFile(file, "new"));
    letGo.join();
    EXPECT_EQ(readBytes(file), "new");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"DELVARO.Dat"});
}

TEST_P(WhileHeld, ALongHoldFailsTheSaveWithItsReasonAndChangesNothing) {
    TemporaryDirectory folder;
    const fs::path file = folder.path() / "DELVARO.Dat";
    writeBytes(file, "old");
    HeldOpen held(file, GetParam().share);
    ASSERT_TRUE(held.isOpen());
    try {
        replaceFile(file, "new");
        ADD_FAILURE() << "the replacement went through a file held open";
    } catch (const RuntimeFailure& failure) {
        const std::string what = failure.what();
        EXPECT_EQ(what.rfind(file.string() + ": ", 0), 0u) << what;
        EXPECT_NE(what.find(" (still so after two seconds of trying)"), std::string::npos) << what;
    }
    held.release();
    EXPECT_EQ(readBytes(file), "old");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"DELVARO.Dat"});
}

INSTANTIATE_TEST_SUITE_P(Holders, WhileHeld,
                         ::testing::Values(HeldCase{"ReadersAndWriters", FILE_SHARE_READ | FILE_SHARE_WRITE},
                                           HeldCase{"Nobody", 0}),
                         [](const auto& tested) { return std::string(tested.param.what); });

TEST(WindowsFileService, APlayersLinkAtTheFileIsFollowedAndStaysALink) {
    TemporaryDirectory folder;
    const fs::path elsewhere = folder.path() / "elsewhere.dat";
    const fs::path file = folder.path() / "DELVARO.Dat";
    writeBytes(elsewhere, "old");
    PLANT_LINK_OR_SKIP(file, elsewhere);
    const FileRead read = readWholeFile(file, 100);
    ASSERT_EQ(read.outcome, FileRead::Outcome::Read);
    EXPECT_EQ(read.bytes, "old");
    replaceFile(file, "new");
    EXPECT_TRUE(isReparsePoint(file));
    EXPECT_EQ(readBytes(elsewhere), "new");
    // The lock is beside the file the link leads to.
    EXPECT_EQ(fs::path(lockFileOf(file)).filename(), "elsewhere.dat.lock");
}

TEST(WindowsFileService, ALinkAtTheBackupsNameIsReplacedNotWrittenThrough) {
    TemporaryDirectory folder;
    const fs::path file = folder.path() / "DELVARO.Dat";
    const fs::path backup = folder.path() / "DELVARO.Bak";
    const fs::path victim = folder.path() / "victim.txt";
    writeBytes(file, "table");
    writeBytes(victim, "keep me");
    PLANT_LINK_OR_SKIP(backup, victim);
    const FileRead read = readWholeFile(file, 100);
    EXPECT_FALSE(keepBackupCopy(file, read.identity, 100, backup).has_value());
    EXPECT_FALSE(isReparsePoint(backup));
    EXPECT_EQ(readBytes(backup), "table");
    EXPECT_EQ(readBytes(victim), "keep me");
}

TEST(WindowsFileService, TheBackupIsOnlyOfTheFileThatWasReadAndWithinTheLimit) {
    TemporaryDirectory folder;
    const fs::path file = folder.path() / "DELVARO.Dat";
    const fs::path backup = folder.path() / "DELVARO.Bak";
    writeBytes(file, "table");
    writeBytes(backup, "older backup");
    const FileRead read = readWholeFile(file, 100);
    replaceFile(file, "another game's table");
    EXPECT_THROW(keepBackupCopy(file, read.identity, 100, backup), RuntimeFailure);
    EXPECT_EQ(readBytes(backup), "older backup");
    const FileRead again = readWholeFile(file, 100);
    EXPECT_THROW(keepBackupCopy(file, again.identity, 5, backup), RuntimeFailure);
    EXPECT_EQ(readBytes(backup), "older backup");
    // There is no file: nothing is copied and the backup stays.
    fs::remove(file);
    EXPECT_NO_THROW(keepBackupCopy(file, again.identity, 100, backup));
    EXPECT_EQ(readBytes(backup), "older backup");
}

TEST(WindowsFileService, ReadsAreBoundedAndSayWhatStandsThere) {
    TemporaryDirectory folder;
    const fs::path file = folder.path() / "DELVARO.Dat";
    EXPECT_EQ(readWholeFile(file, 10).outcome, FileRead::Outcome::Missing);
    EXPECT_EQ(readWholeFile(folder.path() / "no folder" / "DELVARO.Dat", 10).outcome,
              FileRead::Outcome::Missing);
    writeBytes(file, "0123456789AB");
    const FileRead large = readWholeFile(file, 10);
    EXPECT_EQ(large.outcome, FileRead::Outcome::TooLarge);
    EXPECT_EQ(large.bytes, "0123456789");
    fs::create_directory(folder.path() / "folder");
    const FileRead directory = readWholeFile(folder.path() / "folder", 10);
    EXPECT_EQ(directory.outcome, FileRead::Outcome::Unreadable);
    EXPECT_EQ(directory.problem, "a folder, not a file");
    // A device is never read: CON would wait for the keyboard.
    EXPECT_EQ(readWholeFile("CON", 10).outcome, FileRead::Outcome::Unreadable);
    EXPECT_THROW(replaceFile(folder.path() / "folder", "x"), RuntimeFailure);
}

TEST(WindowsFileService, AReadOnlyFileIsNotReplaced) {
    TemporaryDirectory folder;
    const fs::path file = folder.path() / "DELVARO.Dat";
    writeBytes(file, "old");
    ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    try {
        replaceFile(file, "new");
        ADD_FAILURE() << "a read-only file was replaced";
    } catch (const RuntimeFailure& failure) {
        EXPECT_NE(std::string(failure.what()).find("(the file is read-only)"), std::string::npos)
            << failure.what();
    }
    ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(readBytes(file), "old");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"DELVARO.Dat"});
}

TEST(WindowsFileService, AHiddenFileStaysHidden) {
    TemporaryDirectory folder;
    const fs::path file = folder.path() / "DELVARO.Dat";
    writeBytes(file, "old");
    ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN));
    replaceFile(file, "new");
    EXPECT_NE(::GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(readBytes(file), "new");
}

// CREATE_NEW never opens what stands at the name: a file, or a link to one, planted there.
TEST(WindowsSystemFiles, AFreshFileIsNeverOneAlreadyThere) {
    TemporaryDirectory folder;
    const fs::path planted = folder.path() / "planted";
    const fs::path victim = folder.path() / "victim";
    const fs::path link = folder.path() / "link";
    writeBytes(planted, "planted");
    writeBytes(victim, "victim");
    std::vector<fs::path> names{planted};
    // A link where the system makes them, a dangling one too.
    if (plantLink(link, victim)) names.push_back(link);
    if (plantLink(folder.path() / "dangling", folder.path() / "nowhere"))
        names.push_back(folder.path() / "dangling");
    for (const fs::path& name : names) {
        SystemError error;
        EXPECT_EQ(createExclusiveFile(name, false, error), -1) << name.string();
        EXPECT_TRUE(error.nameTaken()) << name.string() << ": " << error.message();
    }
    EXPECT_EQ(readBytes(planted), "planted");
    EXPECT_EQ(readBytes(victim), "victim");
    // A free name: the bytes go in as they are.
    SystemError error;
    const int descriptor = createExclusiveFile(folder.path() / "fresh", false, error);
    ASSERT_GE(descriptor, 0) << error.message();
    EXPECT_FALSE(writeAllTo(descriptor, "DELVARO replay 1\nA\r\nB\n"));
    EXPECT_FALSE(closeFile(descriptor));
    EXPECT_EQ(readBytes(folder.path() / "fresh"), "DELVARO replay 1\nA\r\nB\n");
}

TEST(WindowsSystemFiles, ThePlaybacksFolderIsInTheTemporaryFolderWindowsNames) {
    TemporaryDirectory folder;
    const fs::path temporary = folder.path() / "temp";
    fs::create_directory(temporary);
    // GetTempPathW takes TMP first.
    wchar_t saved[MAX_PATH + 1] = {};
    const DWORD savedLength = ::GetEnvironmentVariableW(L"TMP", saved, MAX_PATH + 1);
    ASSERT_TRUE(::SetEnvironmentVariableW(L"TMP", temporary.c_str()));
    std::string base;
    SystemError error;
    const fs::path made = makeTemporaryFolder("delvaro-replay-", base, error);
    ::SetEnvironmentVariableW(L"TMP", savedLength > 0 ? saved : nullptr);
    ASSERT_FALSE(error) << error.message();
    EXPECT_EQ(fs::equivalent(made.parent_path(), temporary), true);
    EXPECT_EQ(made.filename().string().rfind("delvaro-replay-", 0), 0u);
    writeBytes(made / "DELVARO.Dat", "x");
    fs::create_directory(made / "inner");
    writeBytes(made / "inner" / "file", "y");
    removeFolderTree(made);
    EXPECT_FALSE(fs::exists(made));
}

TEST(WindowsFileService, OnlyOldNewFilesOfThisFileAreCleared) {
    TemporaryDirectory folder;
    const fs::path file = folder.path() / "DELVARO.Dat";
    writeBytes(file, "table");
    const std::string abandoned = "DELVARO.Dat.tmp-0123456789abcdef";
    const std::string fresh = "DELVARO.Dat.tmp-fedcba9876543210";
    const std::string other = "DELVARO.Dat.tmp-not-ours";
    for (const std::string& name : {abandoned, fresh, other}) writeBytes(folder.path() / name, "part");
    // Abandoned an hour ago: a save takes well under a second.
    for (const std::string& name : {abandoned, other}) {
        const fs::path path = folder.path() / name;
        const HANDLE handle = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        FILETIME now{};
        ::GetSystemTimeAsFileTime(&now);
        std::uint64_t ticks = (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
        ticks -= 3600ull * 10'000'000ull;
        const FILETIME old{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
        ASSERT_TRUE(::SetFileTime(handle, nullptr, nullptr, &old));
        ::CloseHandle(handle);
    }
    removeAbandonedNewFiles(file);
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"DELVARO.Dat", fresh, other}));
}

// The score file's own rules through this file service: a damaged file is kept whole as DELVARO.Dat.bak
// before the first save replaces it, and later saves leave that backup alone. The records are the score
// file's format: a quoted name and six numbers, CR LF.
TEST(WindowsScoreFile, ADamagedFileIsBackedUpOnceAndThenReplaced) {
    TemporaryDirectory folder;
    const fs::path file = folder.path() / std::string(kScoreFileName);
    const std::string ann = "\"ANN\",1,0,12,95,20,2105\r\n";
    const std::string damaged = ann + "\"BOB\",0,1,3,40,10,750\r\n\r\n"; // the blank line is the damage
    writeBytes(file, damaged);
    ScoreTable table;
    ::testing::internal::CaptureStderr();
    EXPECT_NO_THROW(runStep("loadScoreTable", [&] { loadScoreTable(table, file); }));
    EXPECT_NE(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(table.fileCondition, ScoreFileCondition::Damaged);
    EXPECT_EQ(table.entryCount, 2);

    table.entryCount = 1;
    saveScoreTable(table, file);
    EXPECT_EQ(readBytes(backupFileOf(file)), damaged);
    EXPECT_EQ(readBytes(file), ann);
    table.entryCount = 0;
    saveScoreTable(table, file);
    EXPECT_EQ(readBytes(backupFileOf(file)), damaged);
    EXPECT_EQ(readBytes(file), "");
    EXPECT_EQ(namesIn(folder.path()),
              (std::vector<std::string>{"DELVARO.Dat", "DELVARO.Dat.bak", "DELVARO.Dat.lock"}));
}

// The program's own path, to start it again as the second process.
fs::path thisProgram() {
    std::wstring path(32768, L'\0');
    path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

// A second process that holds the lock on `file`: it writes `held` once it has the lock, then `released`
// just before it lets go, half a second later.
HANDLE startLockHolder(const fs::path& file, const fs::path& held, const fs::path& released) {
    std::wstring command = L"\"" + thisProgram().wstring() + L"\" --hold-lock \"" + file.wstring() +
                           L"\" \"" + held.wstring() + L"\" \"" + released.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process))
        return nullptr;
    ::CloseHandle(process.hThread);
    return process.hProcess;
}

TEST(WindowsFileLock, ASecondProcessHoldingTheLockIsWaitedFor) {
    TemporaryDirectory folder;
    const fs::path file = folder.path() / "DELVARO.Dat";
    const fs::path held = folder.path() / "held";
    const fs::path released = folder.path() / "released";
    writeBytes(file, "table");
    const HANDLE holder = startLockHolder(file, held, released);
    ASSERT_NE(holder, nullptr);
    for (int tries = 0; tries < 1000 && !fs::exists(held); ++tries) ::Sleep(10);
    ASSERT_TRUE(fs::exists(held)) << "the second process never took the lock";
    {
        // Had only when the other process is done with it.
        FileLock lock(file);
        EXPECT_FALSE(lock.problem().has_value()) << *lock.problem();
        EXPECT_TRUE(fs::exists(released));
    }
    ::WaitForSingleObject(holder, 10000);
    DWORD status = 1;
    ::GetExitCodeProcess(holder, &status);
    ::CloseHandle(holder);
    EXPECT_EQ(status, 0u);
    // The lock file stays, as on Linux, for the next save.
    EXPECT_TRUE(fs::exists(lockFileOf(file)));
}

TEST(WindowsFileLock, ALinkAtTheLockFilesNameIsNotOpenedThrough) {
    TemporaryDirectory folder;
    const fs::path file = folder.path() / "DELVARO.Dat";
    const fs::path victim = folder.path() / "victim";
    writeBytes(file, "table");
    writeBytes(victim, "victim");
    PLANT_LINK_OR_SKIP(lockFileOf(file), victim);
    FileLock lock(file);
    ASSERT_TRUE(lock.problem().has_value());
    EXPECT_NE(lock.problem()->find("not a regular file; saved without the lock"), std::string::npos);
    EXPECT_EQ(readBytes(victim), "victim");
}

// Names beyond any code page, in the folder and in the file: everything goes by the wide name.
TEST(WindowsFileService, AFolderNamedBeyondTheCodePageWorksThroughout) {
    TemporaryDirectory root;
    const fs::path folder = root.path() / fs::path(u8"Pelaaja Ääkkönen \u96ea\u2603 \U0001F4A3");
    fs::create_directory(folder);
    const fs::path file = folder / "DELVARO.Dat";
    const fs::path backup = folder / "DELVARO.Bak";
    replaceFile(file, "first");
    const FileRead read = readWholeFile(file, 100);
    ASSERT_EQ(read.outcome, FileRead::Outcome::Read);
    EXPECT_EQ(read.bytes, "first");
    EXPECT_FALSE(keepBackupCopy(file, read.identity, 100, backup).has_value());
    {
        FileLock lock(file);
        EXPECT_FALSE(lock.problem().has_value()) << *lock.problem();
    }
    replaceFile(file, "second");
    EXPECT_EQ(readBytes(backup), "first");
    EXPECT_EQ(readBytes(file), "second");
    // Messages name the folder in UTF-8.
    try {
        replaceFile(folder / "missing" / "DELVARO.Dat", "x");
        ADD_FAILURE() << "a file in a missing folder was made";
    } catch (const RuntimeFailure& failure) {
        const std::u8string utf8 = (folder / "missing" / "DELVARO.Dat").u8string();
        EXPECT_EQ(std::string(failure.what()).rfind(std::string(utf8.begin(), utf8.end()) + ": ", 0), 0u)
            << failure.what();
    }
}

} // namespace
} // namespace delvaro

// The second process of WindowsFileLock: --hold-lock FILE HELD RELEASED.
int main(int argc, char** argv) {
    int wideCount = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &wideCount);
    if (wideCount == 5 && std::wstring(wide[1]) == L"--hold-lock") {
        namespace fs = std::filesystem;
        delvaro::FileLock lock{fs::path(wide[2])};
        if (lock.problem()) return 1;
        std::ofstream(fs::path(wide[3])) << "held";
        ::Sleep(500);
        std::ofstream(fs::path(wide[4])) << "released";
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
