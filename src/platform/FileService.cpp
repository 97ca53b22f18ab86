// The game's file operations on the POSIX calls of the desktop's systems (the browser's page has its own,
// FileServiceBrowser.cpp), with one Linux call where Linux has it (swapping two entries in one step), and
// none that can wait on a FIFO or read a device without end.
#include "platform/FileService.h"

#include "platform/Failure.h"
#include "platform/SystemFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace delvaro {

namespace fs = std::filesystem;

namespace {

// Tries at a free name before giving up: each taken name is one chance in 2^64 unless someone plants them.
constexpr int kNameTries = 100;
// A new file left this long untouched belongs to no save that is still running.
constexpr std::time_t kAbandonedAfterSeconds = 15 * 60;
constexpr std::size_t kChunk = 64 * 1024;
constexpr std::string_view kLockMark = ".lock";
// A save holds the lock for a few milliseconds; one held far longer is held by something that is not a save
// (anyone who may read the lock file may lock it), and waiting on would lose the player's result.
constexpr int kLockTries = 1000;
constexpr long kLockPauseNanoseconds = 10'000'000;

RuntimeFailure systemFailure(const fs::path& file, int error) {
    return RuntimeFailure(file.string() + ": " + std::generic_category().message(error));
}

class FileDescriptor {
  public:
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }

    int get() const { return descriptor_; }
    bool isOpen() const { return descriptor_ >= 0; }
    // Hands the descriptor over to a new owner.
    int release() {
        const int descriptor = descriptor_;
        descriptor_ = -1;
        return descriptor;
    }
    // Closes now; the result is 0 or the error that close itself brings (a delayed write error, for one).
    int close() {
        const int result = ::close(descriptor_) == 0 ? 0 : errno;
        descriptor_ = -1;
        return result;
    }

  private:
    int descriptor_;
};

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

// The kernel's rule for links in folders others may write: follow a link only when it is the follower's own
// or root's, since anyone else's may lead to a file of the player's that its maker wants written.
bool mayFollow(const struct stat& link) {
    return link.st_uid == ::geteuid() || link.st_uid == 0;
}

// The player's umask, which says what the player lets the group and others have of a new file. Read where the
// system tells it, since setting it to read it back would be seen by any thread making a file meanwhile.
mode_t currentUmask() {
    FileDescriptor status(::open("/proc/self/status", O_RDONLY | O_CLOEXEC));
    if (status.isOpen()) {
        std::string text(4096, '\0');
        const ssize_t count = ::read(status.get(), text.data(), text.size());
        if (count > 0) {
            text.resize(static_cast<std::size_t>(count));
            const std::size_t at = text.find("\nUmask:");
            if (at != std::string::npos) {
                char* end = nullptr;
                const unsigned long mask = std::strtoul(text.c_str() + at + 7, &end, 8);
                if (end != text.c_str() + at + 7) return static_cast<mode_t>(mask & 0777);
            }
        }
    }
    const mode_t mask = ::umask(077);
    ::umask(mask);
    return mask;
}

// Why a file was not opened for reading.
enum class OpenProblem { None, Missing, Directory, NotRegular, ForeignLink, SystemError };

struct RegularFileOpening {
    int descriptor = -1; // the caller owns it
    OpenProblem problem = OpenProblem::None;
    int error = 0; // with SystemError
    struct stat status {};
};

// Opens a regular file for reading. It is looked at before it is opened, since a FIFO would wait for a
// writer and a device may never end, and again after, since it may have been changed for something else
// in between. A name that was no link is opened without following one, and a link that may be followed
// must still be the same link once the file is open.
RegularFileOpening openRegularFile(const fs::path& file) {
    RegularFileOpening opening;
    const auto failed = [&](int error) {
        opening.problem = error == ENOENT ? OpenProblem::Missing : OpenProblem::SystemError;
        opening.error = error;
        return opening;
    };
    const auto notRegular = [&] {
        opening.problem = OpenProblem::NotRegular;
        return opening;
    };
    struct stat link {};
    if (::lstat(file.c_str(), &link) != 0) return failed(errno);
    const bool isLink = S_ISLNK(link.st_mode);
    if (isLink && !mayFollow(link)) {
        opening.problem = OpenProblem::ForeignLink;
        return opening;
    }
    struct stat status = link;
    if (isLink && ::stat(file.c_str(), &status) != 0) return failed(errno);
    if (S_ISDIR(status.st_mode)) {
        opening.problem = OpenProblem::Directory;
        return opening;
    }
    if (!S_ISREG(status.st_mode)) return notRegular();
    FileDescriptor input(
        ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (isLink ? 0 : O_NOFOLLOW)));
    if (!input.isOpen()) return failed(errno);
    if (::fstat(input.get(), &status) != 0) return failed(errno);
    if (!S_ISREG(status.st_mode)) return notRegular();
    if (isLink) {
        struct stat again {};
        if (::lstat(file.c_str(), &again) != 0 || again.st_ino != link.st_ino ||
            again.st_uid != link.st_uid) {
            opening.problem = OpenProblem::ForeignLink;
            return opening;
        }
    }
    opening.status = status;
    opening.descriptor = input.release();
    return opening;
}

fs::path folderOf(const fs::path& file) {
    const fs::path folder = file.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// Where the name leads: the file itself, or the file the player's (or root's) link leads to.
fs::path followedPath(const fs::path& file) {
    struct stat link {};
    if (::lstat(file.c_str(), &link) != 0 || !S_ISLNK(link.st_mode) || !mayFollow(link)) return file;
    char* resolved = ::realpath(file.c_str(), nullptr);
    if (resolved == nullptr) return file;
    fs::path path = resolved;
    std::free(resolved);
    return path;
}

// The file that a replacement puts in place: the named one, or where the player's link leads.
struct Destination {
    fs::path path;
    bool exists = false;
    struct stat status {};
};

// The destination of a replacement of the file itself: only a regular file that the game may open for
// writing is replaced, even where the folder would let a rename replace anything; opening it never waits,
// and never changes it.
Destination destinationOf(const fs::path& file) {
    Destination destination{file};
    struct stat entry {};
    if (::lstat(file.c_str(), &entry) != 0) {
        if (errno == ENOENT) return destination;
        throw systemFailure(file, errno);
    }
    const bool isLink = S_ISLNK(entry.st_mode);
    if (isLink) {
        if (!mayFollow(entry)) throw RuntimeFailure(file.string() + ": " + std::string(kForeignLinkProblem));
        // The player's own link to a file elsewhere stays a link: the file it leads to is replaced.
        char* resolved = ::realpath(file.c_str(), nullptr);
        if (resolved == nullptr) {
            if (errno == ENOENT)
                throw RuntimeFailure(file.string() + ": a link to a file that does not exist");
            throw systemFailure(file, errno);
        }
        destination.path = resolved;
        std::free(resolved);
    }
    struct stat status {};
    if (::stat(destination.path.c_str(), &status) != 0) throw systemFailure(file, errno);
    if (S_ISDIR(status.st_mode)) throw systemFailure(file, EISDIR);
    if (!S_ISREG(status.st_mode)) throw RuntimeFailure(file.string() + ": not a regular file");
    FileDescriptor probe(::open(destination.path.c_str(),
                                O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (isLink ? 0 : O_NOFOLLOW)));
    if (!probe.isOpen()) throw systemFailure(file, errno);
    if (::fstat(probe.get(), &status) != 0) throw systemFailure(file, errno);
    if (!S_ISREG(status.st_mode)) throw RuntimeFailure(file.string() + ": not a regular file");
    destination.exists = true;
    destination.status = status;
    return destination;
}

// The destination of a backup: the name itself, whatever stands there, since the rename replaces the entry
// and never writes through it. Only a folder cannot be replaced so.
Destination nameItself(const fs::path& file) {
    struct stat entry {};
    if (::lstat(file.c_str(), &entry) != 0) {
        if (errno == ENOENT) return {file};
        throw systemFailure(file, errno);
    }
    if (S_ISDIR(entry.st_mode)) throw systemFailure(file, EISDIR);
    return {file};
}

// Writes every byte; the result is 0 or the system's error number.
int writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return 0;
}

// A signal may cut these short before they do anything (SDL installs its handlers without SA_RESTART): they
// are then asked again, as reads and writes are. The result is 0 or the system's error number.
int flushToDisk(int descriptor) {
    while (::fsync(descriptor) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}
int renameOver(const fs::path& from, const fs::path& to) {
    while (::rename(from.c_str(), to.c_str()) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

// A new file beside the destination, created here and now: O_EXCL and O_NOFOLLOW make sure that no file,
// link or FIFO already standing under its name is opened instead. Without a file to take its looks from it
// is made as any new file (0666 less the umask); otherwise it starts private until it has them. The result
// is the open descriptor; `name` gets the name.
int createNewFile(const fs::path& file, const fs::path& beside, bool startPrivate, fs::path& name) {
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        name = newFileNameBeside(beside);
        const int descriptor =
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                   startPrivate ? 0600 : 0666);
        if (descriptor >= 0) return descriptor;
        if (errno != EEXIST) throw systemFailure(file, errno);
    }
    throw systemFailure(file, EEXIST);
}

// What the new file takes from the file it stands in for: its owner, its group and its permissions.
struct Looks {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t permissions = 0;
};

// Gives the new file the looks, or says why it cannot have them. The owner goes over only for root (whose
// own would otherwise take every shared table), the group where the player is in it. Whatever could not go
// over, and whatever a file that is not the player's allowed, is held to what the player's umask gives.
std::optional<std::string> giveLooks(int descriptor, const Looks& looks) {
    struct stat created {};
    if (::fstat(descriptor, &created) != 0) return std::generic_category().message(errno);
    bool ownerKept = created.st_uid == looks.owner;
    bool groupCarried = created.st_gid == looks.group;
    // Root may be refused too (a network file system that maps root to nobody): the rules of any user then.
    if (::geteuid() == 0 && !(ownerKept && groupCarried) &&
        ::fchown(descriptor, looks.owner, looks.group) == 0)
        ownerKept = groupCarried = true;
    if (!groupCarried) groupCarried = ::fchown(descriptor, static_cast<uid_t>(-1), looks.group) == 0;
    mode_t permissions = looks.permissions;
    if (!ownerKept || !groupCarried) {
        const mode_t mask = currentUmask();
        if (!ownerKept) permissions &= static_cast<mode_t>(0666 & ~(mask & 0007));
        if (!groupCarried) permissions &= static_cast<mode_t>(~(mask & 0070));
    }
    if (::fchmod(descriptor, permissions) != 0) {
        // Where the file system has no permissions of its own to set (a FAT stick), the new file already has
        // those of every file there; anything else would change who may read or write the table.
        const int error = errno;
        if (::fstat(descriptor, &created) != 0 || (created.st_mode & 0777) != permissions)
            return "the new file cannot take the old one's permissions: " +
                   std::generic_category().message(error);
    }
    return std::nullopt;
}

// Puts the new file at the destination's name. With `displaced`, the entry that stood there is swapped out
// in the same step and read (up to `limit` bytes) before it goes, so that the caller learns what the new file
// took the place of; a name that nothing stands at is taken only if nothing comes there meanwhile. Where the
// system cannot swap, what stands there is read just before a plain rename. The result is 0 or the system's
// error number.
int putInPlace(const fs::path& newName, const fs::path& destination, FileRead* displaced, std::size_t limit) {
    if (displaced == nullptr) return renameOver(newName, destination);
#ifdef __linux__
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        if (::renameat2(AT_FDCWD, newName.c_str(), AT_FDCWD, destination.c_str(), RENAME_EXCHANGE) == 0) {
            // The new name now holds what stood at the destination: it is read, then it goes, as a rename
            // over it would have removed it. A folder swapped in there is left where it is.
            *displaced = readWholeFile(newName, limit);
            struct stat entry {};
            if (::lstat(newName.c_str(), &entry) == 0 && !S_ISDIR(entry.st_mode)) ::unlink(newName.c_str());
            return 0;
        }
        if (errno == EINTR) continue;
        if (errno == ENOENT) {
            if (::renameat2(AT_FDCWD, newName.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) ==
                0) {
                *displaced = FileRead{};
                return 0;
            }
            if (errno == EEXIST || errno == EINTR) continue;
            return errno;
        }
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP) return errno;
        break; // a file system that cannot swap entries
    }
#endif
    *displaced = readWholeFile(destination, limit);
    return renameOver(newName, destination);
}

// Fills the new file and puts it in the destination's place; the result is 0 or the system's error number.
int fillAndRename(FileDescriptor& output, const fs::path& newName, const fs::path& destination,
                  const std::function<int(int)>& fill, Replacement& replacement, std::size_t limit) {
    if (const int error = fill(output.get()); error != 0) return error;
    if (const int error = flushToDisk(output.get()); error != 0) return error;
    struct stat status {};
    if (::fstat(output.get(), &status) != 0) return errno;
    replacement.identity = identityOf(status);
    if (const int error = output.close(); error != 0) return error;
    return putInPlace(newName, destination, replacement.displaced ? &*replacement.displaced : nullptr, limit);
}

// The replacement itself: `fill` writes the new contents into the new file and gives 0 or an error number.
Replacement replaceWith(const fs::path& file, const Destination& destination, std::optional<Looks> looks,
                        const std::function<int(int)>& fill, std::optional<std::size_t> displacedLimit = {}) {
    fs::path newName;
    FileDescriptor output(createNewFile(file, destination.path, looks.has_value(), newName));
    const auto giveUp = [&](const RuntimeFailure& failure) {
        if (output.isOpen()) output.close();
        ::unlink(newName.c_str());
        return failure;
    };
    if (looks) {
        if (const std::optional<std::string> problem = giveLooks(output.get(), *looks))
            throw giveUp(RuntimeFailure(file.string() + ": " + *problem));
    }
    Replacement replacement;
    if (displacedLimit) replacement.displaced.emplace();
    if (const int error =
            fillAndRename(output, newName, destination.path, fill, replacement, displacedLimit.value_or(0));
        error != 0)
        throw giveUp(systemFailure(file, error));

    // The rename itself lasts only once the folder is on the disk too. By now the new file is in place, so a
    // failure here is told as what it is, not as a failed replacement.
    const fs::path folder = folderOf(destination.path);
    const auto unflushed = [&](int error) {
        replacement.note = file.string() + ": in place, but its folder " + folder.string() +
                           " could not be flushed to the disk: " + std::generic_category().message(error);
        return replacement;
    };
    FileDescriptor folderDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderDescriptor.isOpen()) return unflushed(errno);
    // Some file systems cannot flush a folder at all; there is then nothing more to do.
    if (const int error = flushToDisk(folderDescriptor.get());
        error != 0 && error != EINVAL && error != ENOTSUP && error != EOPNOTSUPP)
        return unflushed(error);
    return replacement;
}

// The looks of the file, with `addedBits` among the permissions.
Looks looksOf(const struct stat& status, mode_t addedBits) {
    return {status.st_uid, status.st_gid, static_cast<mode_t>((status.st_mode & 0777) | addedBits)};
}

// Who may open a lock file: whoever may replace the table, so that nobody else can hold it. That is the
// player alone (0600), or the group too (0660, of the table's group) where the table is the group's: its
// group may write it, or, with no table yet, the folder gives its own group to new files and lets it write.
struct LockLooks {
    mode_t permissions = 0600;
    std::optional<gid_t> group;
};

LockLooks lockLooksFor(const fs::path& table) {
    struct stat status {};
    if (::stat(table.c_str(), &status) == 0) {
        if (S_ISREG(status.st_mode) && (status.st_mode & S_IWGRP) != 0) return {0660, status.st_gid};
        return {};
    }
    if (::stat(folderOf(table).c_str(), &status) == 0 && (status.st_mode & S_ISGID) != 0 &&
        (status.st_mode & S_IWGRP) != 0)
        return {0660, status.st_gid};
    return {};
}

// Opens the lock file, made afresh or as another game left it, never through a link. The player's own is
// given exactly the looks it should have (an older one that let others open it is tightened); another
// user's that every user may open is not trusted, since anyone could hold it. The result is the descriptor,
// or -1 with the reason.
int openLockFile(const fs::path& lock, const LockLooks& looks, std::string& reason) {
    const auto refuse = [&](std::string why) {
        reason = std::move(why);
        return -1;
    };
    // Read-only is enough to lock, so a lock file that another player of the group made serves as well.
    FileDescriptor descriptor(::open(lock.c_str(),
                                     O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                                     looks.permissions));
    if (!descriptor.isOpen()) return refuse(std::generic_category().message(errno));
    struct stat status {};
    if (::fstat(descriptor.get(), &status) != 0) return refuse(std::generic_category().message(errno));
    if (!S_ISREG(status.st_mode)) return refuse("not a regular file");
    if (status.st_uid == ::geteuid()) {
        mode_t permissions = looks.permissions;
        if (looks.group && status.st_gid != *looks.group &&
            ::fchown(descriptor.get(), static_cast<uid_t>(-1), *looks.group) != 0)
            permissions = 0600; // not the player's group: the player's alone
        if ((status.st_mode & 07777) != permissions && ::fchmod(descriptor.get(), permissions) != 0)
            return refuse("its permissions cannot be narrowed: " + std::generic_category().message(errno));
    } else if ((status.st_mode & S_IRWXO) != 0) {
        return refuse("another user's lock file that every user may open");
    }
    return descriptor.release();
}

// Takes the lock on the descriptor, waiting up to ten seconds for whoever holds it.
bool lockWithinTheWait(int descriptor, std::string& reason) {
    for (int attempt = 0;; ++attempt) {
        if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            reason = std::generic_category().message(errno);
            return false;
        }
        if (attempt == kLockTries) {
            reason = "held by another process for over ten seconds";
            return false;
        }
        const timespec pause{0, kLockPauseNanoseconds};
        ::nanosleep(&pause, nullptr);
    }
}

// The lock on the folder that holds the table, which every game that may read the folder can take: a second
// place for the players' turns when the lock file cannot serve, one that nobody can plant an entry at and
// that stays the same file while saves replace the table. The result is the descriptor, or -1 with the
// reason.
int lockTheFolder(const fs::path& folder, std::string& reason) {
    FileDescriptor descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC));
    if (!descriptor.isOpen()) {
        reason = std::generic_category().message(errno);
        return -1;
    }
    if (!lockWithinTheWait(descriptor.get(), reason)) return -1;
    return descriptor.release();
}

// A lock that only the player's own games can take: a file in the player's private runtime folder
// (XDG_RUNTIME_DIR), named after the folder that holds the table. Where every lock that others can reach is
// held or spoilt, it still keeps the player's own games from saving over one another. The result is the
// descriptor, or -1 with the reason.
int lockOfThePlayersOwn(const fs::path& folder, std::string& reason) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/') {
        reason = "no private runtime folder (XDG_RUNTIME_DIR) for a lock of the player's own";
        return -1;
    }
    struct stat place {};
    if (::lstat(runtime, &place) != 0 || !S_ISDIR(place.st_mode) || place.st_uid != ::geteuid() ||
        (place.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        reason =
            std::string(runtime) + ": not a folder of the player's alone, for a lock of the player's own";
        return -1;
    }
    struct stat shared {};
    if (::stat(folder.c_str(), &shared) != 0) {
        reason = folder.string() + ": " + std::generic_category().message(errno);
        return -1;
    }
    const fs::path lock = fs::path(runtime) / ("delvaro-" + std::to_string(shared.st_dev) + "-" +
                                               std::to_string(shared.st_ino) + ".lock");
    FileDescriptor descriptor(
        ::open(lock.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
    if (!descriptor.isOpen()) {
        reason = lock.string() + ": " + std::generic_category().message(errno);
        return -1;
    }
    if (!lockWithinTheWait(descriptor.get(), reason)) {
        reason = lock.string() + ": " + reason;
        return -1;
    }
    return descriptor.release();
}

} // namespace

FileRead readWholeFile(const fs::path& file, std::size_t limit) {
    FileRead result;
    const auto unreadable = [&](std::string problem) {
        result.outcome = FileRead::Outcome::Unreadable;
        result.problem = std::move(problem);
        return result;
    };
    const auto reason = [](int error) { return std::generic_category().message(error); };

    const RegularFileOpening opening = openRegularFile(file);
    switch (opening.problem) {
    case OpenProblem::None:
        break;
    case OpenProblem::Missing:
        return result;
    case OpenProblem::Directory:
        return unreadable(reason(EISDIR));
    case OpenProblem::NotRegular:
        return unreadable("not a regular file");
    case OpenProblem::ForeignLink:
        return unreadable(std::string(kForeignLinkProblem));
    case OpenProblem::SystemError:
        return unreadable(reason(opening.error));
    }
    FileDescriptor input(opening.descriptor);

    std::string bytes;
    std::string buffer(kChunk, '\0');
    while (bytes.size() <= limit) {
        const std::size_t wanted = std::min(kChunk, limit + 1 - bytes.size());
        const ssize_t count = ::read(input.get(), buffer.data(), wanted);
        if (count == 0) break;
        if (count < 0) {
            // A signal before any byte arrived: nothing was read, so the read is simply asked again.
            if (errno == EINTR) continue;
            return unreadable(reason(errno));
        }
        bytes.append(buffer.data(), static_cast<std::size_t>(count));
    }
    result.outcome = FileRead::Outcome::Read;
    if (bytes.size() > limit) {
        bytes.resize(limit);
        result.outcome = FileRead::Outcome::TooLarge;
    }
    result.bytes = std::move(bytes);
    result.identity = identityOf(opening.status);
    return result;
}

Replacement replaceFile(const fs::path& file, std::string_view bytes) {
    const Destination destination = destinationOf(file);
    std::optional<Looks> looks;
    if (destination.exists) looks = looksOf(destination.status, 0);
    return replaceWith(file, destination, looks,
                       [bytes](int descriptor) { return writeAll(descriptor, bytes); });
}

Replacement exchangeFile(const fs::path& file, std::string_view bytes, std::size_t limit) {
    const Destination destination = destinationOf(file);
    std::optional<Looks> looks;
    if (destination.exists) looks = looksOf(destination.status, 0);
    return replaceWith(
        file, destination, looks, [bytes](int descriptor) { return writeAll(descriptor, bytes); }, limit);
}

void checkReplaceable(const fs::path& file) {
    const Destination destination = destinationOf(file);
    const fs::path folder = folderOf(destination.path);
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) throw systemFailure(file, errno);
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) throw systemFailure(file, errno);
    // A sticky folder lets only the entry's owner, the folder's owner and root replace an entry.
    const uid_t player = ::geteuid();
    if (destination.exists && (status.st_mode & S_ISVTX) != 0 && player != 0 && status.st_uid != player &&
        destination.status.st_uid != player)
        throw systemFailure(file, EPERM);
}

std::optional<std::string> keepBackupCopy(const fs::path& file, const FileIdentity& expected,
                                          std::size_t limit, const fs::path& backup) {
    const RegularFileOpening opening = openRegularFile(file);
    switch (opening.problem) {
    case OpenProblem::None:
        break;
    case OpenProblem::Missing:
        return std::nullopt;
    case OpenProblem::Directory:
    case OpenProblem::NotRegular:
        throw RuntimeFailure(file.string() + ": not a regular file");
    case OpenProblem::ForeignLink:
        throw RuntimeFailure(file.string() + ": " + std::string(kForeignLinkProblem));
    case OpenProblem::SystemError:
        throw systemFailure(file, opening.error);
    }
    FileDescriptor input(opening.descriptor);
    if (identityOf(opening.status) != expected)
        throw RuntimeFailure(file.string() +
                             ": changed since it was read, so it is neither copied nor replaced");
    if (static_cast<std::uint64_t>(opening.status.st_size) > limit) {
        throw RuntimeFailure(file.string() + ": longer than the " + std::to_string(limit) +
                             " bytes a backup keeps, so it is neither copied nor replaced");
    }

    // A copy rather than a second link: the backup must stay as it is whatever later happens to the file.
    int readError = 0;
    const auto copy = [&](int output) {
        std::string buffer(kChunk, '\0');
        for (;;) {
            const ssize_t count = ::read(input.get(), buffer.data(), buffer.size());
            if (count == 0) return 0;
            if (count < 0) {
                if (errno == EINTR) continue;
                readError = errno;
                return readError;
            }
            if (const int error =
                    writeAll(output, std::string_view(buffer.data(), static_cast<std::size_t>(count)));
                error != 0)
                return error;
        }
    };
    try {
        // The owner keeps the right to write it, so that a later backup can replace it.
        return replaceWith(backup, nameItself(backup), looksOf(opening.status, 0600), copy).note;
    } catch (const RuntimeFailure&) {
        if (readError != 0) throw systemFailure(file, readError);
        throw;
    }
}

fs::path lockFileOf(const fs::path& file) {
    fs::path lock = followedPath(file);
    lock += kLockMark;
    return lock;
}

FileLock::FileLock(const fs::path& file) {
    const fs::path table = followedPath(file);
    const fs::path lock = lockFileOf(file);
    std::string reason;
    descriptor_ = openLockFile(lock, lockLooksFor(table), reason);
    if (descriptor_ >= 0 && !lockWithinTheWait(descriptor_, reason)) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
    if (descriptor_ >= 0) return;
    // The player's games, and anyone's that cannot have the lock file either, still take their turns on the
    // folder; the replace then checks that it took the place of the file it merged into.
    const fs::path folder = folderOf(table);
    std::string folderReason;
    descriptor_ = lockTheFolder(folder, folderReason);
    if (descriptor_ >= 0) {
        problem_ = lock.string() + ": " + reason + "; saved under a lock on the folder " + folder.string() +
                   " instead";
        return;
    }
    const std::string neither =
        lock.string() + ": " + reason + ", and the folder " + folder.string() + ": " + folderReason;
    std::string ownReason;
    descriptor_ = lockOfThePlayersOwn(folder, ownReason);
    if (descriptor_ >= 0) {
        problem_ = neither +
                   "; saved under a lock of the player's own games, merged with any other player's " +
                   "save that came between";
    } else {
        problem_ = neither + "; " + ownReason +
                   "; saved without a lock, the replace checking what it took the place of";
    }
}

FileLock::~FileLock() {
    // Closing the last descriptor of the lock file lets the lock go.
    if (descriptor_ >= 0) ::close(descriptor_);
}

void removeAbandonedNewFiles(const fs::path& file) {
    const fs::path destination = followedPath(file);
    const fs::path folder = folderOf(destination);
    const std::string base = destination.filename().string();
    // The file system's own time now, from a file made there this moment: the files' times are the file
    // system's, and the game's clock may be behind it (a network file system's server's clock, say).
    std::time_t now = 0;
    try {
        fs::path probeName;
        const FileDescriptor probe(createNewFile(file, destination, true, probeName));
        struct stat status {};
        const bool timed = ::fstat(probe.get(), &status) == 0;
        ::unlink(probeName.c_str());
        if (!timed) return;
        now = status.st_mtime;
    } catch (const RuntimeFailure&) {
        return; // a folder the game may not write, where nothing could be removed either
    }
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return;
    while (const dirent* entry = ::readdir(listing)) {
        if (!isNewFileName(entry->d_name, base)) continue;
        const fs::path path = folder / entry->d_name;
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) continue;
        // Never another user's entry, a link, a FIFO, a folder, a file with a second name, or a fresh one.
        if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid() || status.st_nlink != 1) continue;
        if (now - status.st_mtime < kAbandonedAfterSeconds) continue;
        ::unlink(path.c_str());
    }
    ::closedir(listing);
}

} // namespace delvaro
