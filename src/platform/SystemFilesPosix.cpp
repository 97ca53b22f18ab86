// The replay's plain file operations on POSIX calls that every target but Windows has (the browser's file
// system included).
#include "platform/SystemFiles.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace delvaro {

namespace fs = std::filesystem;

namespace {

std::error_code lastError() {
    return {errno, std::generic_category()};
}

// Each playback holds a lock on its folder while it lives; a killed one's lock goes with it. The result is
// the descriptor that holds it, or -1 when the folder is not the player's own or is locked already.
int lockFolder(const std::string& folder, bool wait) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) return -1;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || status.st_uid != ::geteuid()) {
        ::close(descriptor);
        return -1;
    }
    while (::flock(descriptor, wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// The folders that processes killed part-way left in the temporary folder: the player's own, under the
// prefix and mkdtemp's six characters, and locked by no process still running.
void removeAbandonedFolders(const std::string& base, std::string_view prefix) {
    DIR* listing = ::opendir(base.c_str());
    if (listing == nullptr) return;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix) || name.size() != prefix.size() + 6) continue;
        const std::string folder = base + "/" + std::string(name);
        const int lock = lockFolder(folder, false);
        if (lock < 0) continue;
        removeFolderTree(folder);
        ::close(lock);
    }
    ::closedir(listing);
}

} // namespace

std::uint64_t systemRandomBits() {
    std::uint64_t value = 0;
    if (::getentropy(&value, sizeof value) == 0) return value;
    static std::uint64_t counter = 0;
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return (now ^ (static_cast<std::uint64_t>(::getpid()) << 40) ^ ++counter) * 0x9E3779B97F4A7C15u;
}

EntryKind entryKindOf(const fs::path& name, std::error_code& error) {
    error.clear();
    struct stat entry {};
    if (::lstat(name.c_str(), &entry) != 0) {
        if (errno == ENOENT) return EntryKind::Missing;
        error = lastError();
        return EntryKind::Other;
    }
    if (S_ISLNK(entry.st_mode)) return EntryKind::Link;
    if (S_ISDIR(entry.st_mode)) return EntryKind::Directory;
    if (S_ISREG(entry.st_mode)) return EntryKind::Regular;
    return EntryKind::Other;
}

int createExclusiveFile(const fs::path& name, bool ownerOnly, std::error_code& error) {
    error.clear();
    const int descriptor =
        ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
               ownerOnly ? 0600 : 0666);
    if (descriptor < 0) error = lastError();
    return descriptor;
}

std::error_code writeAllTo(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            return lastError();
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return {};
}

std::error_code closeFile(int descriptor) {
    if (::close(descriptor) != 0) return lastError();
    return {};
}

std::error_code renameOver(const fs::path& from, const fs::path& to) {
    while (::rename(from.c_str(), to.c_str()) != 0) {
        if (errno != EINTR) return lastError();
    }
    return {};
}

void removeEntry(const fs::path& name) {
    ::unlink(name.c_str());
}

std::error_code makeOwnFolder(const fs::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0) return lastError();
    return {};
}

fs::path makeTemporaryFolder(std::string_view prefix, std::string& base, std::error_code& error) {
    error.clear();
    // The system's folder for temporary files, as TMPDIR names it when it names one.
    const char* named = std::getenv("TMPDIR");
    base = named != nullptr && named[0] == '/' ? named : "/tmp";
    std::string pattern = base + "/" + std::string(prefix) + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        error = lastError();
        return {};
    }
    return pattern;
}

fs::path makeHeldTemporaryFolder(std::string_view prefix, std::string& base, int& hold,
                                 std::error_code& error) {
    hold = -1;
    const char* named = std::getenv("TMPDIR");
    removeAbandonedFolders(named != nullptr && named[0] == '/' ? named : "/tmp", prefix);
    // Locked once made, and made again if another process's clearing took it in between.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path folder = makeTemporaryFolder(prefix, base, error);
        if (error) return {};
        hold = lockFolder(folder.string(), true);
        struct stat held {};
        struct stat standing {};
        if (hold >= 0 && ::fstat(hold, &held) == 0 && ::lstat(folder.c_str(), &standing) == 0 &&
            held.st_ino == standing.st_ino && held.st_dev == standing.st_dev)
            return folder;
        releaseFolderHold(hold);
        hold = -1;
    }
    error = std::make_error_code(std::errc::file_exists);
    return {};
}

void releaseFolderHold(int hold) {
    if (hold >= 0) ::close(hold);
}

void removeFolderTree(const fs::path& folder) {
    // Plain POSIX calls, as the file service makes: std::filesystem's removal would weigh on the browser's
    // download.
    if (DIR* listing = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(listing)) {
            const std::string_view name = entry->d_name;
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
