// The game's file operations on POSIX calls that every target has (the browser's file system included): no
// Linux-only call, and none that can wait on a FIFO or read a device without end.
#include "platform/FileService.h"

#include "platform/Failure.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/random.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace delvaro {

namespace fs = std::filesystem;

namespace {

// New files are named <file>.tmp- and this many hexadecimal digits drawn at random.
constexpr std::string_view kNewFileMark = ".tmp-";
constexpr std::size_t kRandomDigits = 16;
// Tries at a free name before giving up: each taken name is one chance in 2^64 unless someone plants them.
constexpr int kNameTries = 100;
// A new file left this long untouched belongs to no save that is still running.
constexpr std::time_t kAbandonedAfterSeconds = 15 * 60;
constexpr std::size_t kChunk = 64 * 1024;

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

// Why a file was not opened for reading.
enum class OpenProblem { None, Missing, Directory, NotRegular, SystemError };

struct RegularFileOpening {
    int descriptor = -1; // the caller owns it
    OpenProblem problem = OpenProblem::None;
    int error = 0; // with SystemError
    mode_t mode = 0;
};

// Opens a regular file for reading. It is looked at before it is opened, since a FIFO would wait for a
// writer and a device may never end, and again after, since it may have been changed for something else
// in between.
RegularFileOpening openRegularFile(const fs::path& file) {
    RegularFileOpening opening;
    const auto failed = [&](int error) {
        opening.problem = error == ENOENT ? OpenProblem::Missing : OpenProblem::SystemError;
        opening.error = error;
        return opening;
    };
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) return failed(errno);
    if (S_ISDIR(status.st_mode)) {
        opening.problem = OpenProblem::Directory;
        return opening;
    }
    if (!S_ISREG(status.st_mode)) {
        opening.problem = OpenProblem::NotRegular;
        return opening;
    }
    FileDescriptor input(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!input.isOpen()) return failed(errno);
    if (::fstat(input.get(), &status) != 0) return failed(errno);
    if (!S_ISREG(status.st_mode)) {
        opening.problem = OpenProblem::NotRegular;
        return opening;
    }
    opening.mode = status.st_mode;
    opening.descriptor = input.release();
    return opening;
}

fs::path folderOf(const fs::path& file) {
    const fs::path folder = file.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

std::string randomDigits() {
    std::uint64_t value = 0;
    if (::getentropy(&value, sizeof value) != 0) {
        // No entropy source: the clock, the process and a counter still make names unlikely to meet, and
        // O_EXCL keeps a name that does meet from doing harm.
        static std::uint64_t counter = 0;
        const auto now =
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        value = (now ^ (static_cast<std::uint64_t>(::getpid()) << 32) ^ ++counter) * 0x9E3779B97F4A7C15u;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string digits;
    for (std::size_t index = 0; index < kRandomDigits; ++index, value >>= 4) digits += kHex[value & 0xFu];
    return digits;
}

bool isNewFileName(std::string_view name, std::string_view base) {
    if (name.size() != base.size() + kNewFileMark.size() + kRandomDigits) return false;
    if (name.substr(0, base.size()) != base || name.substr(base.size(), kNewFileMark.size()) != kNewFileMark)
        return false;
    for (char digit : name.substr(base.size() + kNewFileMark.size())) {
        if (!((digit >= '0' && digit <= '9') || (digit >= 'a' && digit <= 'f'))) return false;
    }
    return true;
}

// The file that a replacement puts in place: the named one, or where it leads when it is a symbolic link.
struct Destination {
    fs::path path;
    bool exists = false;
    mode_t permissions = 0;
};

Destination destinationOf(const fs::path& file) {
    Destination destination{file};
    struct stat entry {};
    if (::lstat(file.c_str(), &entry) != 0) {
        if (errno == ENOENT) return destination;
        throw systemFailure(file, errno);
    }
    if (S_ISLNK(entry.st_mode)) {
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
    // Only a regular file that the game may open for writing is replaced, even where the folder would let a
    // rename replace anything; opening it never waits, and never changes it.
    struct stat status {};
    if (::stat(destination.path.c_str(), &status) != 0) throw systemFailure(file, errno);
    if (S_ISDIR(status.st_mode)) throw systemFailure(file, EISDIR);
    if (!S_ISREG(status.st_mode)) throw RuntimeFailure(file.string() + ": not a regular file");
    FileDescriptor probe(::open(destination.path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!probe.isOpen()) throw systemFailure(file, errno);
    if (::fstat(probe.get(), &status) != 0) throw systemFailure(file, errno);
    if (!S_ISREG(status.st_mode)) throw RuntimeFailure(file.string() + ": not a regular file");
    destination.exists = true;
    destination.permissions = status.st_mode & 0777;
    return destination;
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

// A new file beside the destination, created here and now: O_EXCL and O_NOFOLLOW make sure that no file,
// link or FIFO already standing under its name is opened instead. Without permissions to take it is made as
// any new file (0666 less the umask); otherwise it starts private until it has the old file's. The result is
// the open descriptor; `name` gets the name.
int createNewFile(const fs::path& file, const fs::path& beside, bool startPrivate, fs::path& name) {
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        name = beside;
        name += std::string(kNewFileMark) + randomDigits();
        const int descriptor =
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                   startPrivate ? 0600 : 0666);
        if (descriptor >= 0) return descriptor;
        if (errno != EEXIST) throw systemFailure(file, errno);
    }
    throw systemFailure(file, EEXIST);
}

// Fills the new file and puts it in the destination's place; the result is 0 or the system's error number.
int fillAndRename(FileDescriptor& output, const fs::path& newName, const fs::path& destination,
                  const std::function<int(int)>& fill) {
    if (const int error = fill(output.get()); error != 0) return error;
    if (::fsync(output.get()) != 0) return errno;
    if (const int error = output.close(); error != 0) return error;
    if (::rename(newName.c_str(), destination.c_str()) != 0) return errno;
    return 0;
}

// The replacement itself: `fill` writes the new contents into the new file and gives 0 or an error number.
std::optional<std::string> replaceWith(const fs::path& file, std::optional<mode_t> permissions,
                                       const std::function<int(int)>& fill) {
    const Destination destination = destinationOf(file);
    if (!permissions && destination.exists) permissions = destination.permissions;

    fs::path newName;
    FileDescriptor output(createNewFile(file, destination.path, permissions.has_value(), newName));
    const auto giveUp = [&](const RuntimeFailure& failure) {
        if (output.isOpen()) output.close();
        ::unlink(newName.c_str());
        return failure;
    };
    if (permissions && ::fchmod(output.get(), *permissions) != 0) {
        // Where the file system has no permissions of its own to set (a FAT stick), the new file already has
        // those of every file there; anything else would change who may read or write the table.
        const int error = errno;
        struct stat status {};
        if (::fstat(output.get(), &status) != 0 || (status.st_mode & 0777) != *permissions) {
            throw giveUp(RuntimeFailure(file.string() +
                                        ": the new file cannot take the old one's permissions: " +
                                        std::generic_category().message(error)));
        }
    }
    if (const int error = fillAndRename(output, newName, destination.path, fill); error != 0)
        throw giveUp(systemFailure(file, error));

    // The rename itself lasts only once the folder is on the disk too. By now the new file is in place, so a
    // failure here is told as what it is, not as a failed replacement.
    const fs::path folder = folderOf(destination.path);
    const auto unflushed = [&](int error) {
        return file.string() + ": in place, but its folder " + folder.string() +
               " could not be flushed to the disk: " + std::generic_category().message(error);
    };
    FileDescriptor folderDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderDescriptor.isOpen()) return unflushed(errno);
    // Some file systems cannot flush a folder at all; there is then nothing more to do.
    if (::fsync(folderDescriptor.get()) != 0 && errno != EINVAL && errno != ENOTSUP && errno != EOPNOTSUPP)
        return unflushed(errno);
    return std::nullopt;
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
    return result;
}

std::optional<std::string> replaceFile(const fs::path& file, std::string_view bytes) {
    return replaceWith(file, std::nullopt, [bytes](int descriptor) { return writeAll(descriptor, bytes); });
}

std::optional<std::string> keepBackupCopy(const fs::path& file, const fs::path& backup) {
    const RegularFileOpening opening = openRegularFile(file);
    switch (opening.problem) {
    case OpenProblem::None:
        break;
    case OpenProblem::Missing:
        return std::nullopt;
    case OpenProblem::Directory:
    case OpenProblem::NotRegular:
        throw RuntimeFailure(file.string() + ": not a regular file");
    case OpenProblem::SystemError:
        throw systemFailure(file, opening.error);
    }
    FileDescriptor input(opening.descriptor);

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
        return replaceWith(backup, (opening.mode & 0777) | 0600, copy);
    } catch (const RuntimeFailure&) {
        if (readError != 0) throw systemFailure(file, readError);
        throw;
    }
}

void removeAbandonedNewFiles(const fs::path& file) {
    fs::path destination = file;
    if (char* resolved = ::realpath(file.c_str(), nullptr)) {
        destination = resolved;
        std::free(resolved);
    }
    const fs::path folder = folderOf(destination);
    const std::string base = destination.filename().string();
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return;
    const std::time_t now = std::time(nullptr);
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
