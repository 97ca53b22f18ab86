// The game's file operations in the browser, on the folder the page keeps in its own memory. Nothing but this
// page's game reaches that folder: no other user, no link anyone planted, no other process saving at the same
// moment (other tabs' saves come in only through the page's storage, inside the save's bracket, which is the
// lock: Backend::beginScoreSave). So none of the desktop's guards is needed here, and the page does not
// download them; what stays is what the game sees: a bounded read of a regular file, a replacement made in a
// new file and renamed into place, a backup copy of exactly the file that was read, and no new file left
// behind.
#include "platform/FileService.h"

#include "platform/Failure.h"
#include "platform/SystemFiles.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace delvaro {

namespace fs = std::filesystem;

namespace {

constexpr int kNameTries = 100;

std::string reasonOf(int error) {
    return errorOfNumber(error).message();
}

RuntimeFailure systemFailure(const fs::path& file, int error) {
    return RuntimeFailure(file.string() + ": " + reasonOf(error));
}

FileIdentity identityOf(const struct stat& status) {
    FileIdentity identity;
    identity.exists = true;
    identity.device = static_cast<std::uint64_t>(status.st_dev);
    identity.inode = static_cast<std::uint64_t>(status.st_ino);
    identity.size = static_cast<std::int64_t>(status.st_size);
    identity.modifiedSeconds = static_cast<std::int64_t>(status.st_mtim.tv_sec);
    identity.modifiedNanoseconds = static_cast<std::int64_t>(status.st_mtim.tv_nsec);
    return identity;
}

// What stands at a name: nothing (ENOENT), or the system's error; `status` gets it.
int lookAt(const fs::path& file, struct stat& status) {
    return ::stat(file.c_str(), &status) == 0 ? 0 : errno;
}

// Reads what is left of an open file, up to `limit` bytes and one more (which tells a longer file).
int readUpTo(int descriptor, std::size_t limit, std::string& bytes) {
    char buffer[4096];
    while (bytes.size() <= limit) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count == 0) return 0;
        if (count < 0) return errno;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return 0;
}

// A file of the game's own beside `file`, created here and now and filled with the bytes, then renamed over
// `file`. Whatever fails leaves `file` as it was and no new file behind. The result is the new file's
// identity.
FileIdentity writeInPlaceOf(const fs::path& file, std::string_view bytes) {
    fs::path newName;
    int descriptor = -1;
    SystemError error;
    for (int attempt = 0; attempt < kNameTries && descriptor < 0; ++attempt) {
        newName = newFileNameBeside(file);
        descriptor = createExclusiveFile(newName, false, error);
        if (descriptor < 0 && !error.nameTaken()) break;
    }
    if (descriptor < 0) throw RuntimeFailure(file.string() + ": " + error.message());
    error = writeAllTo(descriptor, bytes);
    struct stat status {};
    if (!error && ::fstat(descriptor, &status) != 0) error = errorOfNumber(errno);
    const SystemError closed = closeFile(descriptor);
    if (!error) error = closed;
    if (!error) error = renameOver(newName, file);
    if (error) {
        removeEntry(newName);
        throw RuntimeFailure(file.string() + ": " + error.message());
    }
    return identityOf(status);
}

// The table's own name may be replaced only where a regular file or nothing stands.
void checkDestination(const fs::path& file) {
    struct stat status {};
    if (const int error = lookAt(file, status); error != 0) {
        if (error == ENOENT) return;
        throw systemFailure(file, error);
    }
    if (S_ISDIR(status.st_mode)) throw systemFailure(file, EISDIR);
    if (!S_ISREG(status.st_mode)) throw RuntimeFailure(file.string() + ": not a regular file");
}

fs::path folderOf(const fs::path& file) {
    return file.parent_path().empty() ? fs::path(".") : file.parent_path();
}

} // namespace

FileRead readWholeFile(const fs::path& file, std::size_t limit) {
    FileRead result;
    const auto unreadable = [&](std::string problem) {
        result.outcome = FileRead::Outcome::Unreadable;
        result.problem = std::move(problem);
        return result;
    };
    struct stat status {};
    if (const int error = lookAt(file, status); error != 0)
        return error == ENOENT ? result : unreadable(reasonOf(error));
    if (S_ISDIR(status.st_mode)) return unreadable(reasonOf(EISDIR));
    if (!S_ISREG(status.st_mode)) return unreadable("not a regular file");
    const int descriptor = ::open(file.c_str(), O_RDONLY);
    if (descriptor < 0) return unreadable(reasonOf(errno));
    std::string bytes;
    int error = readUpTo(descriptor, limit, bytes);
    if (error == 0 && ::fstat(descriptor, &status) != 0) error = errno;
    ::close(descriptor);
    if (error != 0) return unreadable(reasonOf(error));
    result.outcome = FileRead::Outcome::Read;
    if (bytes.size() > limit) {
        bytes.resize(limit);
        result.outcome = FileRead::Outcome::TooLarge;
    }
    result.bytes = std::move(bytes);
    result.identity = identityOf(status);
    return result;
}

Replacement replaceFile(const fs::path& file, std::string_view bytes) {
    checkDestination(file);
    Replacement replacement;
    replacement.identity = writeInPlaceOf(file, bytes);
    return replacement;
}

Replacement exchangeFile(const fs::path& file, std::string_view bytes, std::size_t limit) {
    checkDestination(file);
    // Nothing else writes the folder, so what stands there now is what the new file takes the place of.
    FileRead displaced = readWholeFile(file, limit);
    Replacement replacement;
    replacement.identity = writeInPlaceOf(file, bytes);
    replacement.displaced = std::move(displaced);
    return replacement;
}

void checkReplaceable(const fs::path& file) {
    checkDestination(file);
    // The new file is made in the same folder, which must be there.
    struct stat folder {};
    if (const int error = lookAt(folderOf(file), folder); error != 0) throw systemFailure(file, error);
    if (!S_ISDIR(folder.st_mode)) throw systemFailure(file, ENOTDIR);
}

std::optional<std::string> keepBackupCopy(const fs::path& file, const FileIdentity& expected,
                                          std::size_t limit, const fs::path& backup) {
    const FileRead read = readWholeFile(file, limit);
    switch (read.outcome) {
    case FileRead::Outcome::Missing:
        return std::nullopt;
    case FileRead::Outcome::Unreadable:
        throw RuntimeFailure(file.string() + ": " + read.problem);
    case FileRead::Outcome::Read:
    case FileRead::Outcome::TooLarge:
        break;
    }
    if (read.identity != expected)
        throw RuntimeFailure(file.string() +
                             ": changed since it was read, so it is neither copied nor replaced");
    if (read.outcome == FileRead::Outcome::TooLarge) {
        throw RuntimeFailure(file.string() + ": longer than the " + std::to_string(limit) +
                             " bytes a backup keeps, so it is neither copied nor replaced");
    }
    struct stat status {};
    if (lookAt(backup, status) == 0 && S_ISDIR(status.st_mode)) throw systemFailure(backup, EISDIR);
    writeInPlaceOf(backup, read.bytes);
    return std::nullopt;
}

fs::path lockFileOf(const fs::path& file) {
    fs::path lock = file;
    lock += ".lock";
    return lock;
}

// The page's bracket around the save is the lock, so no lock file is left in the stored folder: this one
// holds nothing.
FileLock::FileLock(const fs::path& /*file*/) {
    descriptor_ = -1;
}

FileLock::~FileLock() = default;

void removeAbandonedNewFiles(const fs::path& file) {
    // The page's game is the only writer here, and a replacement is made and renamed within one call: any new
    // file in the folder was left by a page that stopped part-way through one.
    const fs::path folder = folderOf(file);
    const std::string base = file.filename().string();
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return;
    while (const dirent* entry = ::readdir(listing)) {
        if (!isNewFileName(entry->d_name, base)) continue;
        const fs::path path = folder / entry->d_name;
        struct stat status {};
        if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) removeEntry(path);
    }
    ::closedir(listing);
}

} // namespace delvaro
