// The file service's promises, each where a fault would break it: the system calls it makes are watched and
// steered from this program (which defines getentropy, fsync, rename and open over the C library's, for
// itself alone), so that a test can plant an entry at the exact next new name, count the flushes, interrupt a
// call, or swap the file between the look and the open.
#include "platform/FileService.h"

#include "platform/Failure.h"
#include "platform/SystemFiles.h"

#include "support/TemporaryDirectory.h"
#include "support/WithoutRoot.h"
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <deque>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// What the calls below do besides the C library's own work; empty, they do nothing else.
struct Steering {
    std::deque<std::uint64_t> randomValues; // handed out by getentropy before any real ones
    bool recording = false;
    std::vector<std::string> calls;
    int interruptedFlushes = 0; // fsync calls that fail with EINTR before doing anything
    int interruptedRenames = 0;
    // Runs before an open, once it gives true; the open then goes on to whatever stands there by then.
    std::function<bool(const char*, int)> beforeOpen;
    std::time_t clockBehind = 0; // seconds the program's clock (time) is behind the system's
} steering;

// RTLD_NEXT looks past this program to the next definition of the name, which is the C library's.
// Calling the function by its plain name from its replacement would recurse without end. Function
// is a function type such as int(int), and the result is a pointer to it.
template <class Function> Function* next(const char* name) {
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

} // namespace

// Only requests for exactly eight bytes draw on the planted values, one per call from the front. A
// request of another length goes to the real function and leaves the queue as it was.
extern "C" int getentropy(void* buffer, std::size_t length) {
    if (!steering.randomValues.empty() && length == sizeof(std::uint64_t)) {
        const std::uint64_t value = steering.randomValues.front();
        steering.randomValues.pop_front();
        std::memcpy(buffer, &value, sizeof value);
        return 0;
    }
    static const auto real = next<int(void*, std::size_t)>("getentropy");
    return real(buffer, length);
}

extern "C" std::time_t time(std::time_t* result) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::time_t seconds = now.tv_sec - steering.clockBehind;
    if (result != nullptr) *result = seconds;
    return seconds;
}

extern "C" int fsync(int descriptor) {
    if (steering.recording) {
        struct stat status {};
        ::fstat(descriptor, &status);
        // The inode number ties a flush to a file whatever its name is at the time, so a test can
        // match it with the rename that follows. For a folder the kind alone is noted.
        steering.calls.push_back(S_ISDIR(status.st_mode) ? "fsync folder"
                                                         : "fsync file " + std::to_string(status.st_ino));
    }
    if (steering.interruptedFlushes > 0) {
        --steering.interruptedFlushes;
        errno = EINTR;
        return -1;
    }
    static const auto real = next<int(int)>("fsync");
    return real(descriptor);
}

// The entry is looked up before the real call because the old name is gone afterwards. lstat
// describes the entry itself, so a link would be noted under its own inode and not its target's.
extern "C" int rename(const char* from, const char* to) {
    if (steering.recording) {
        struct stat status {};
        ::lstat(from, &status);
        steering.calls.push_back("rename " + std::to_string(status.st_ino) + " to " +
                                 std::filesystem::path(to).filename().string());
    }
    if (steering.interruptedRenames > 0) {
        --steering.interruptedRenames;
        errno = EINTR;
        return -1;
    }
    static const auto real = next<int(const char*, const char*)>("rename");
    return real(from, to);
}

extern "C" int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    // A caller passes the third argument only when it creates a file; reading it otherwise would
    // be undefined. It is fetched as unsigned int and then cast to mode_t.
    if ((flags & O_CREAT) != 0) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, unsigned int));
        va_end(arguments);
    }
    if (steering.beforeOpen) {
        // Taken out while it runs, so that the opens it makes itself are plain ones.
        std::function<bool(const char*, int)> hook = std::exchange(steering.beforeOpen, nullptr);
        // A hook that gives false was not interested in this open, so it is put back for the next
        // one. One that gives true is dropped and thus acts once.
        if (!hook(path, flags)) steering.beforeOpen = std::move(hook);
    }
    static const auto real = next<int(const char*, int, ...)>("open");
    return real(path, flags, mode);
}

namespace delvaro {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;
using testing::withoutRootsOverride;

// A file that can't be opened reads as an empty string, so an empty result does not show that the
// file exists.
std::string readBytes(const fs::path& file) {
    std::ifstream input(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
}

// The stream is a temporary that is destroyed at the end of the statement, so the bytes are
// written and the file closed before the caller goes on. An existing file is emptied and keeps its
// inode.
void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Turns the outcome into text that can be compared: "done" if the call returned, otherwise the
// failure's message. Exceptions other than RuntimeFailure pass through and fail the test.
std::string failureOf(const std::function<void()>& call) {
    try {
        call();
        return "done";
    } catch (const RuntimeFailure& failure) {
        return failure.what();
    }
}

class FileService : public ::testing::Test {
  protected:
    // The steering is global, so what a test leaves in it would reach the next one. This body runs
    // before the members are destroyed, so the temporary directory goes away with no steering in
    // force.
    ~FileService() override { steering = Steering{}; }
    TemporaryDirectory directory;
    fs::path file = directory.path() / "DELVARO.Dat";
    fs::path backup = directory.path() / "DELVARO.Dat.bak";
};

TEST_F(FileService, EntriesPlantedAtTheExactNextNewNameAreNeitherUsedNorTouched) {
    // A new file's name is the file's, ".tmp-" and the 16 hexadecimal digits of the random value, lowest
    // first.
    constexpr std::uint64_t kPlantedValue = 0x0123456789abcdefu;
    constexpr std::uint64_t kNextValue = 0x1111111111111111u;
    // Lowest digit first means the value is read backwards: 0x0123456789abcdef ends in f, so the
    // name begins with f. The second value is all ones and reads the same either way.
    const fs::path planted = directory.path() / "DELVARO.Dat.tmp-fedcba9876543210";
    const fs::path used = directory.path() / "DELVARO.Dat.tmp-1111111111111111";
    const fs::path victim = directory.path() / "victim";
    const struct {
        const char* what;
        std::function<void()> plant;
    } cases[] = {
        {"a link to another file", [&] { fs::create_symlink(victim, planted); }},
        {"a link to nothing", [&] { fs::create_symlink(directory.path() / "nothing", planted); }},
        {"a second name of another file", [&] { fs::create_hard_link(victim, planted); }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(planted.c_str(), 0600), 0); }},
        {"a folder", [&] { fs::create_directory(planted); }},
    };
    ::alarm(20); // a FIFO opened would hang here
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(file, "old");
        writeBytes(victim, "precious");
        c.plant();
        // symlink_status does not follow links, so the comparison below is about the planted entry
        // and works for the link to nothing as well.
        const fs::file_status before = fs::symlink_status(planted);
        steering.randomValues = {kPlantedValue, kNextValue};
        steering.recording = true;
        steering.calls.clear();
        EXPECT_EQ(replaceFile(file, "new").note, std::nullopt);
        EXPECT_TRUE(steering.randomValues.empty()); // both names were tried
        EXPECT_EQ(readBytes(file), "new");
        EXPECT_EQ(readBytes(victim), "precious");
        // Only the hard link makes the planted entry a regular file, and it shares the victim's
        // inode, hence 2. Had it been removed or replaced, the count would have dropped to 1.
        EXPECT_EQ(fs::hard_link_count(victim), fs::is_regular_file(fs::symlink_status(planted)) ? 2u : 1u);
        EXPECT_EQ(fs::symlink_status(planted).type(), before.type());
        // The second name was free and served for the new file, which the rename then moved onto
        // the real name, so nothing may be left under it.
        EXPECT_FALSE(fs::exists(fs::symlink_status(used)));
        fs::remove(planted);
    }
    ::alarm(0);
}

TEST_F(FileService, TheNewFileIsFlushedBeforeTheRenameAndTheFolderAfter) {
    writeBytes(file, "old");
    writeBytes(backup, "older");
    steering.recording = true;
    const Replacement replacement = replaceFile(file, "new");
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(replacement.identity.inode, status.st_ino);
    // A rename keeps the inode, so the number found under the final name is also that of the new
    // file when it was flushed under its temporary name.
    const std::string inode = std::to_string(status.st_ino);
    EXPECT_EQ(steering.calls,
              (std::vector<std::string>{"fsync file " + inode, "rename " + inode + " to DELVARO.Dat",
                                        "fsync folder"}));

    steering.calls.clear();
    // The identity returned by the replacement is used here without reading the file again, so
    // this also checks that it describes the file now on disk.
    EXPECT_EQ(keepBackupCopy(file, replacement.identity, 100, backup), std::nullopt);
    ASSERT_EQ(::stat(backup.c_str(), &status), 0);
    const std::string backupInode = std::to_string(status.st_ino);
    EXPECT_EQ(steering.calls,
              (std::vector<std::string>{"fsync file " + backupInode,
                                        "rename " + backupInode + " to DELVARO.Dat.bak", "fsync folder"}));
    EXPECT_EQ(readBytes(backup), "new");
}

// The swap hands back what stood at the name, as it was read there, and leaves nothing of it behind: the
// file the save found, the one another program put there meanwhile, or none.
TEST_F(FileService, TheSwapSaysWhatItTookThePlaceOf) {
    writeBytes(file, "old");
    struct stat old {};
    ASSERT_EQ(::stat(file.c_str(), &old), 0);
    const Replacement first = exchangeFile(file, "new", 100);
    ASSERT_TRUE(first.displaced.has_value());
    EXPECT_EQ(first.displaced->outcome, FileRead::Outcome::Read);
    EXPECT_EQ(first.displaced->bytes, "old");
    EXPECT_EQ(first.displaced->identity.inode, static_cast<std::uint64_t>(old.st_ino));
    EXPECT_EQ(readBytes(file), "new");

    // Another program's file lands between the look and the swap: that is the one handed back, up to the
    // limit.
    steering.beforeOpen = [&](const char* path, int flags) {
        if ((flags & O_CREAT) == 0 || std::string_view(path).find(".tmp-") == std::string_view::npos)
            return false;
        writeBytes(directory.path() / "landing", "another game's table");
        fs::rename(directory.path() / "landing", file);
        return true;
    };
    const Replacement second = exchangeFile(file, "newer", 7);
    ASSERT_TRUE(second.displaced.has_value());
    EXPECT_EQ(second.displaced->outcome, FileRead::Outcome::TooLarge);
    EXPECT_EQ(second.displaced->bytes, "another");
    EXPECT_NE(second.displaced->identity, first.identity);
    EXPECT_EQ(readBytes(file), "newer");

    fs::remove(file);
    const Replacement fresh = exchangeFile(file, "first", 100);
    ASSERT_TRUE(fresh.displaced.has_value());
    EXPECT_EQ(fresh.displaced->outcome, FileRead::Outcome::Missing);
    EXPECT_FALSE(fresh.displaced->identity.exists);
    EXPECT_EQ(readBytes(file), "first");
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(directory.path()), fs::directory_iterator()), 1);
}

TEST_F(FileService, FlushesAndRenamesCutShortByASignalAreAskedAgain) {
    const struct {
        int flushes;
        int renames;
    } cases[] = {{1, 0}, {2, 0}, {0, 1}, {3, 2}};
    for (const auto& c : cases) {
        writeBytes(file, "old");
        steering.interruptedFlushes = c.flushes;
        steering.interruptedRenames = c.renames;
        EXPECT_EQ(failureOf([&] { replaceFile(file, "new"); }), "done") << c.flushes << ' ' << c.renames;
        EXPECT_EQ(readBytes(file), "new");
        // Counters at zero show that the planned interruptions really happened. With {3, 2}, three
        // flushes and two renames fail before the replacement gets through.
        EXPECT_EQ(steering.interruptedFlushes, 0);
        EXPECT_EQ(steering.interruptedRenames, 0);
    }
}

TEST_F(FileService, AFileSwappedBetweenTheLookAndTheOpenIsNotRead) {
    const fs::path other = directory.path() / "other";
    const struct {
        const char* what;
        std::function<void()> swapIn;
        const char* problem;
    } cases[] = {
        // Opened without waiting, a FIFO would read as empty, and a folder fail the read on its own.
        {"a FIFO", [&] { ::mkfifo(other.c_str(), 0600); }, "not a regular file"},
        {"a folder", [&] { fs::create_directory(other); }, "not a regular file"},
        {"a link", [&] { fs::create_symlink(directory.path() / "victim", other); },
         "Too many levels of symbolic links"},
    };
    // The link case needs a readable target: if the link were followed, these bytes would turn up
    // in the result.
    writeBytes(directory.path() / "victim", "not the score file");
    ::alarm(20);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(file, "\"ANN\",1,0,12,95,20,2105\r\n");
        // O_ACCMODE keeps just the access mode, so extra flags on the open do not matter. Opens of
        // other paths, or for writing, give false and leave the hook waiting.
        steering.beforeOpen = [&](const char* path, int flags) {
            if (path != file.string() || (flags & O_ACCMODE) != O_RDONLY) return false;
            // The old file has to go first, because a folder can't be renamed over a regular file.
            fs::remove(file);
            c.swapIn();
            fs::rename(other, file);
            return true;
        };
        const FileRead read = readWholeFile(file, 1000);
        EXPECT_EQ(read.outcome, FileRead::Outcome::Unreadable);
        EXPECT_EQ(read.problem, c.problem);
        EXPECT_EQ(read.bytes, "");
        // Whatever was swapped in must be cleared, or the next writeBytes would write to that
        // entry: opening a FIFO for writing waits for a reader, and opening a folder fails.
        fs::remove(file);
    }
    ::alarm(0);
}

// The limit is 10 bytes and is inclusive: 10 bytes are read whole, while 11 give TooLarge with the
// first 10 kept.
TEST_F(FileService, TheReadStopsAtTheLimit) {
    const struct {
        std::size_t length;
        FileRead::Outcome outcome;
        std::size_t kept;
    } cases[] = {
        {0, FileRead::Outcome::Read, 0},           {9, FileRead::Outcome::Read, 9},
        {10, FileRead::Outcome::Read, 10},         {11, FileRead::Outcome::TooLarge, 10},
        {100000, FileRead::Outcome::TooLarge, 10},
    };
    for (const auto& c : cases) {
        const std::string bytes(c.length, 'x');
        writeBytes(file, bytes);
        const FileRead read = readWholeFile(file, 10);
        EXPECT_EQ(read.outcome, c.outcome) << c.length;
        EXPECT_EQ(read.bytes, bytes.substr(0, c.kept)) << c.length;
        // The file read is the one on disk, as the system describes it.
        struct stat status {};
        ASSERT_EQ(::stat(file.c_str(), &status), 0);
        EXPECT_TRUE(read.identity.exists);
        EXPECT_EQ(read.identity.inode, status.st_ino);
        EXPECT_EQ(read.identity.device, status.st_dev);
        // The size is the whole length on disk even when the read stopped early: 100000 here,
        // although 10 bytes were kept.
        EXPECT_EQ(read.identity.size, static_cast<std::int64_t>(c.length));
        EXPECT_EQ(read.identity.modifiedSeconds, status.st_mtim.tv_sec);
        EXPECT_EQ(read.identity.modifiedNanoseconds, status.st_mtim.tv_nsec);
    }
    EXPECT_FALSE(readWholeFile(directory.path() / "missing", 10).identity.exists);
}

// Sets both the access and the modification time to the given age, in whole seconds. lutimes would
// change a link itself and not its target.
void setAge(const fs::path& path, std::chrono::seconds age) {
    const auto then = std::chrono::system_clock::now() - age;
    const timeval times[2] = {{std::chrono::system_clock::to_time_t(then), 0},
                              {std::chrono::system_clock::to_time_t(then), 0}};
    ::lutimes(path.c_str(), times);
}

TEST_F(FileService, AbandonedNewFilesGoAfterAQuarterOfAnHour) {
    using namespace std::chrono_literals;
    const struct {
        std::chrono::seconds age;
        bool kept;
    } cases[] = {{0s, true}, {14min, true}, {15min - 30s, true}, {16min, false}, {1h, false}};
    // The ages are the file system's: the program's clock a day behind it, or a day ahead, changes nothing.
    for (const std::time_t behind : {0L, 86400L, -86400L}) {
        steering.clockBehind = behind;
        for (const auto& c : cases) {
            const fs::path leftover = directory.path() / "DELVARO.Dat.tmp-0123456789abcdef";
            writeBytes(leftover, "half a table");
            setAge(leftover, c.age);
            removeAbandonedNewFiles(file);
            EXPECT_EQ(fs::exists(leftover), c.kept) << c.age.count() << " s, clock behind by " << behind;
            fs::remove(leftover);
        }
    }
    // The file that told the time is gone too.
    EXPECT_EQ(std::distance(fs::directory_iterator(directory.path()), fs::directory_iterator()), 0);
}

// The replay's own new files: whatever stands at the name (a file, a link, even a link to nothing) is a name
// taken, which its callers try again under another; any other failure is told in the C library's words.
TEST_F(FileService, ANewFileIsNeverMadeThroughWhatStandsAtItsName) {
    const fs::path taken = directory.path() / "taken";
    writeBytes(taken, "kept");
    const fs::path link = directory.path() / "link";
    fs::create_symlink(directory.path() / "nowhere", link);
    for (const fs::path& name : {taken, link}) {
        SystemError error;
        EXPECT_EQ(createExclusiveFile(name, false, error), -1) << name;
        EXPECT_TRUE(error.nameTaken()) << name;
        EXPECT_EQ(error.message(), "File exists") << name;
    }
    EXPECT_EQ(readBytes(taken), "kept");
    EXPECT_FALSE(fs::exists(directory.path() / "nowhere"));

    SystemError error;
    EXPECT_EQ(createExclusiveFile(directory.path() / "no folder" / "new", false, error), -1);
    EXPECT_TRUE(error);
    EXPECT_FALSE(error.nameTaken());
    EXPECT_EQ(error.message(), "No such file or directory");

    const int descriptor = createExclusiveFile(directory.path() / "new", true, error);
    ASSERT_GE(descriptor, 0) << error.message();
    EXPECT_FALSE(error);
    EXPECT_FALSE(writeAllTo(descriptor, "bytes"));
    EXPECT_FALSE(closeFile(descriptor));
    EXPECT_EQ(readBytes(directory.path() / "new"), "bytes");
}

// Findings are gathered as text and handed back, and an empty text means that both rounds passed.
// Root could write to a 0444 file regardless, which would hide a failure to replace a read-only
// one.
TEST(FileServiceWithoutRoot, BackupsOfAReadOnlyFileCanBeMadeAgainAndAgain) {
    const std::string problems = withoutRootsOverride([](const fs::path& folder) {
        const fs::path file = folder / "DELVARO.Dat";
        const fs::path backup = folder / "DELVARO.Dat.bak";
        writeBytes(file, "damaged");
        ::chmod(file.c_str(), 0444);
        const FileRead read = readWholeFile(file, 100);
        std::string found;
        // The second round meets the backup left by the first and has to replace it.
        for (int round = 1; round <= 2; ++round) {
            const std::string outcome = failureOf([&] { keepBackupCopy(file, read.identity, 100, backup); });
            if (outcome != "done") found += "backup " + std::to_string(round) + ": " + outcome + "\n";
            if (readBytes(backup) != "damaged")
                found += "backup " + std::to_string(round) + " holds the wrong bytes\n";
            // The file's permissions, with reading and writing for the owner.
            struct stat status {};
            // 0444 with the owner's 0600 added gives 0644. The mask 07777 drops the file type and
            // keeps the permission and special bits.
            if (::stat(backup.c_str(), &status) != 0 || (status.st_mode & 07777) != 0644)
                found += "backup " + std::to_string(round) + " is not 0644\n";
        }
        return found;
    });
    EXPECT_EQ(problems, "");
}

TEST_F(FileService, OnlyTheFileThatWasReadIsBackedUpAndOnlyUpToTheLimit) {
    writeBytes(file, "damaged");
    const FileIdentity identity = readWholeFile(file, 100).identity;
    // "damaged" is 7 bytes long, so a limit of 6 is one too few and 7 just fits.
    EXPECT_EQ(failureOf([&] { keepBackupCopy(file, identity, 6, backup); }),
              file.string() +
                  ": longer than the 6 bytes a backup keeps, so it is neither copied nor replaced");
    EXPECT_EQ(failureOf([&] { keepBackupCopy(file, identity, 7, backup); }), "done");
    EXPECT_EQ(readBytes(backup), "damaged");
    // With the good backup out of the way, the last check can tell that the refused call made
    // none.
    fs::remove(backup);

    // Another file under the name, even with the same length.
    const fs::path other = directory.path() / "other";
    writeBytes(other, "DAMAGED");
    // Both files exist until this rename, so they can't share an inode number, and the identity
    // differs although the name and length are the same.
    fs::rename(other, file);
    EXPECT_EQ(failureOf([&] { keepBackupCopy(file, identity, 100, backup); }),
              file.string() + ": changed since it was read, so it is neither copied nor replaced");
    EXPECT_FALSE(fs::exists(backup));
}

} // namespace
} // namespace delvaro
