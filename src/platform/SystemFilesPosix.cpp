// The replay's plain file operations on POSIX calls that every target but Windows has (the browser's file
// system included). How a playback holds its folder is each system's own (HeldFolderPosix.cpp,
// HeldFolderBrowser.cpp).
#include "platform/SystemFiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace delvaro {

namespace fs = std::filesystem;

namespace {

// Reads errno, so it has to run straight after the call that failed, before another call can
// overwrite it.
SystemError lastError() {
    return errorOfNumber(errno);
}

} // namespace

SystemError errorOfNumber(int number) {
    // The C library's words, as the standard library's generic category would give them.
    return SystemError(std::strerror(number), number == EEXIST);
}

double steadyClockSeconds() {
    struct timespec clock {};
    ::clock_gettime(CLOCK_MONOTONIC, &clock);
    return static_cast<double>(clock.tv_sec) + static_cast<double>(clock.tv_nsec) / 1e9;
}

std::uint64_t systemRandomBits() {
    std::uint64_t value = 0;
    // getentropy gives 0 only when it has filled all eight bytes.
    if (::getentropy(&value, sizeof value) == 0) return value;
    // Lives across calls, so two calls within one clock reading still mix different values.
    static std::uint64_t counter = 0;
    struct timespec clock {};
    ::clock_gettime(CLOCK_MONOTONIC, &clock);
    const auto now =
        static_cast<std::uint64_t>(clock.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(clock.tv_nsec);
    // The process id is shifted to the high bits, away from the fast-changing low bits of the
    // clock and the count. Multiplying by an odd number modulo 2^64 maps different inputs to
    // different results while spreading low bits upwards.
    return (now ^ (static_cast<std::uint64_t>(::getpid()) << 40) ^ ++counter) * 0x9E3779B97F4A7C15u;
}

EntryKind entryKindOf(const fs::path& name, SystemError& error) {
    error.clear();
    struct stat entry {};
    // lstat looks at the entry itself, so a link whose target is gone comes back as Link, not
    // Missing.
    if (::lstat(name.c_str(), &entry) != 0) {
        // A missing name is an answer, not a failure: `error` stays clear. Other failures give
        // Other with `error` set, so callers must check `error` before trusting Other.
        if (errno == ENOENT) return EntryKind::Missing;
        error = lastError();
        return EntryKind::Other;
    }
    if (S_ISLNK(entry.st_mode)) return EntryKind::Link;
    if (S_ISDIR(entry.st_mode)) return EntryKind::Directory;
    if (S_ISREG(entry.st_mode)) return EntryKind::Regular;
    return EntryKind::Other;
}

int createExclusiveFile(const fs::path& name, bool ownerOnly, SystemError& error) {
    error.clear();
    // O_CREAT with O_EXCL makes the check and the creation one step, failing with EEXIST, which
    // errorOfNumber turns into nameTaken. The umask still takes bits from either mode: 0666 under
    // umask 022 becomes 0644.
    const int descriptor =
        ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
               ownerOnly ? 0600 : 0666);
    if (descriptor < 0) error = lastError();
    return descriptor;
}

SystemError writeAllTo(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            return lastError();
        }
        // write may take only part: if 4 of 10 bytes went out, the next turn offers the other 6.
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return {};
}

SystemError closeFile(int descriptor) {
    // Not repeated on EINTR: the descriptor may already be released, and its number reused by
    // another file.
    if (::close(descriptor) != 0) return lastError();
    return {};
}

SystemError renameOver(const fs::path& from, const fs::path& to) {
    while (::rename(from.c_str(), to.c_str()) != 0) {
        if (errno != EINTR) return lastError();
    }
    return {};
}

void removeEntry(const fs::path& name) {
    ::unlink(name.c_str());
}

SystemError makeOwnFolder(const fs::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0) return lastError();
    return {};
}

fs::path makeTemporaryFolder(std::string_view prefix, std::string& base, SystemError& error) {
    error.clear();
    // The system's folder for temporary files, as TMPDIR names it when it names one.
    const char* named = std::getenv("TMPDIR");
    // An unset, empty or relative TMPDIR falls back to /tmp. `base` is set before anything can
    // fail, so the caller's message can name it.
    base = named != nullptr && named[0] == '/' ? named : "/tmp";
    std::string pattern = base + "/" + std::string(prefix) + "XXXXXX";
    // mkdtemp replaces the six X's in place, so `pattern` then holds the real folder's name.
    if (::mkdtemp(pattern.data()) == nullptr) {
        error = lastError();
        return {};
    }
    return pattern;
}

// Empties the folder depth first, because rmdir refuses one that still has entries. Failures are
// passed over, so whatever can't be removed stays, along with the folders above it.
void removeFolderTree(const fs::path& folder) {
    // Plain POSIX calls, as the file service makes: std::filesystem's removal would weigh on the browser's
    // download.
    if (DIR* listing = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(listing)) {
            const std::string_view name = entry->d_name;
            // Following these two would recurse into the folder itself and its parent.
            if (name == "." || name == "..") continue;
            const std::string path = folder.string() + "/" + std::string(name);
            struct stat status {};
            if (::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
                removeFolderTree(path);
            } else {
                ::unlink(path.c_str());
            }
        }
        ::closedir(listing);
    }
    ::rmdir(folder.c_str());
}

} // namespace delvaro
