// The playback's held folder on the desktop's POSIX systems: each playback holds a lock on its folder while
// it lives, so that the next one knows which folders in the shared temporary folder a killed one left.
#include "platform/SystemFiles.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace delvaro {

namespace fs = std::filesystem;

namespace {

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

fs::path makeHeldTemporaryFolder(std::string_view prefix, std::string& base, int& hold, SystemError& error) {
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
    error = errorOfNumber(EEXIST);
    return {};
}

void releaseFolderHold(int hold) {
    if (hold >= 0) ::close(hold);
}

} // namespace delvaro
