// The game's file operations on Win32 calls, with the promises the POSIX service makes: a bounded read of a
// regular file, a replacement that leaves the old file or the new one whole, a backup copy, a lock that keeps
// two saves from interleaving, and the clearing of what killed saves left behind.
//
// Windows' own turns: a link here is any name-surrogate reparse point (a symbolic link or a junction), the
// player's own when its owner is the player, the system or the administrators (as root's is on POSIX); a
// file's identity is its volume's serial number, its index on the volume, its size and its last write time;
// and another program may hold a file open so that it cannot be opened or replaced for a while (an antivirus
// scanner, the search indexer, an editor), which each step waits out for a short time before it fails with
// that reason. Every handle is a plain Win32 one, so no C runtime's text mode ever touches the bytes.
#include "platform/FileService.h"

#include "platform/Failure.h"
#include "platform/WindowsSystem.h"

#include <windows.h>

#include <aclapi.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <memory>
#include <utility>
#include <vector>

namespace delvaro {

namespace fs = std::filesystem;

namespace {

using windows::systemMessage;
using windows::utf8Of;

constexpr std::wstring_view kNewFileMark = L".tmp-";
constexpr std::size_t kRandomDigits = 16;
constexpr int kNameTries = 100;
// A new file left this long untouched belongs to no save that is still running.
constexpr std::int64_t kAbandonedAfterSeconds = 15 * 60;
constexpr DWORD kChunk = 64 * 1024;
constexpr std::wstring_view kLockMark = L".lock";
// A save holds the lock for a few milliseconds; one held far longer is held by something that is not a save.
constexpr int kLockTries = 1000;
constexpr DWORD kLockPauseMilliseconds = 10;
// Windows' file times count 100-nanosecond ticks from 1601; POSIX's seconds start in 1970.
constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kTicksFrom1601To1970 = 116'444'736'000'000'000;

// The file and the system's reason; one that another program's hold kept out to the end says so.
RuntimeFailure systemFailure(const fs::path& file, DWORD error, bool renaming = false) {
    return RuntimeFailure(utf8Of(file) + ": " + systemMessage(error) +
                          (windows::isHeldByAnother(error, renaming) ? windows::kStillHeld : ""));
}

// What is said of a folder where a file should be (POSIX's "Is a directory").
constexpr std::string_view kFolderProblem = "a folder, not a file";

RuntimeFailure folderFailure(const fs::path& file) {
    return RuntimeFailure(utf8Of(file) + ": " + std::string(kFolderProblem));
}

class Handle {
  public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
        }
        return *this;
    }
    ~Handle() { reset(); }

    HANDLE get() const { return handle_; }
    bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Closes now; the result is 0 or the error the close brings.
    DWORD close() {
        const DWORD result = ::CloseHandle(handle_) ? 0 : ::GetLastError();
        handle_ = INVALID_HANDLE_VALUE;
        return result;
    }
    // Hands the handle over to a new owner.
    HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
    void reset() {
        if (isOpen()) ::CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

  private:
    HANDLE handle_;
};

// Opens with CreateFileW, waiting out another program's hold for a short while. `error` gets the last error
// when the result is not open.
Handle openFile(const fs::path& file, DWORD access, DWORD share, DWORD disposition, DWORD flags,
                DWORD& error) {
    HANDLE handle = INVALID_HANDLE_VALUE;
    error = windows::retryWhileHeld([&]() -> unsigned long {
        handle = ::CreateFileW(file.c_str(), access, share, nullptr, disposition, flags, nullptr);
        return handle == INVALID_HANDLE_VALUE ? ::GetLastError() : 0;
    });
    return Handle(handle);
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool isMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

std::int64_t ticksOf(const FILETIME& time) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                     time.dwLowDateTime);
}

FileIdentity identityOf(const BY_HANDLE_FILE_INFORMATION& information) {
    FileIdentity identity;
    identity.exists = true;
    identity.device = information.dwVolumeSerialNumber;
    identity.inode =
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    identity.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) |
                                              information.nFileSizeLow);
    const std::int64_t sinceEpoch = ticksOf(information.ftLastWriteTime) - kTicksFrom1601To1970;
    identity.modifiedSeconds = sinceEpoch / kTicksPerSecond;
    identity.modifiedNanoseconds = (sinceEpoch % kTicksPerSecond) * 100;
    return identity;
}

// What an open handle stands for.
struct Entry {
    BY_HANDLE_FILE_INFORMATION information{};
    bool isLink = false; // a symbolic link or a junction, itself
    bool isDirectory = false;
    bool isDisk = true; // a file on a disk, not a pipe, a console or a device
};

DWORD describe(HANDLE handle, Entry& entry) {
    if (!::GetFileInformationByHandle(handle, &entry.information)) return ::GetLastError();
    entry.isDirectory = (entry.information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.isDisk = ::GetFileType(handle) == FILE_TYPE_DISK;
    entry.isLink = false;
    if ((entry.information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        FILE_ATTRIBUTE_TAG_INFO tag{};
        if (!::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag))
            return ::GetLastError();
        // Only the reparse points that stand for another name are links; others (a file kept in the cloud,
        // a deduplicated one) are the file itself.
        entry.isLink = IsReparseTagNameSurrogate(tag.ReparseTag);
    }
    return 0;
}

// The player's own SID, as the process's token has it.
std::vector<std::uint8_t> playerSid() {
    std::vector<std::uint8_t> sid;
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return sid;
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<std::uint8_t> buffer(size);
    if (size > 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
        const DWORD length = ::GetLengthSid(user->User.Sid);
        const auto* bytes = static_cast<const std::uint8_t*>(user->User.Sid);
        sid.assign(bytes, bytes + length);
    }
    ::CloseHandle(token);
    return sid;
}

// Windows' rule in the spirit of the kernel's for links in shared folders: a link is followed (or replaced
// through) only when it is the player's own, the system's, or the administrators', who could write the file
// it leads to anyway.
bool mayFollow(HANDLE link) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(link, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                          &descriptor) != ERROR_SUCCESS)
        return false;
    bool allowed = false;
    static const std::vector<std::uint8_t> player = playerSid();
    if (owner != nullptr && ::IsValidSid(owner)) {
        allowed = !player.empty() && ::EqualSid(owner, const_cast<std::uint8_t*>(player.data()));
        allowed = allowed || ::IsWellKnownSid(owner, WinLocalSystemSid) ||
                  ::IsWellKnownSid(owner, WinBuiltinAdministratorsSid);
    }
    ::LocalFree(descriptor);
    return allowed;
}

// Why a file was not opened for reading.
enum class OpenProblem { None, Missing, Directory, NotRegular, ForeignLink, SystemError };

struct RegularFileOpening {
    Handle handle;
    OpenProblem problem = OpenProblem::None;
    DWORD error = 0; // with SystemError
    BY_HANDLE_FILE_INFORMATION information{};
};

// Opens a regular file for reading, sharing it with every other reader and writer. The name itself is
// opened first without following a reparse point; a link that may be followed is then opened through, and
// must still be the same link once the file is open.
RegularFileOpening openRegularFile(const fs::path& file) {
    RegularFileOpening opening;
    const auto failed = [](DWORD error) {
        RegularFileOpening failure;
        failure.problem = isMissing(error) ? OpenProblem::Missing : OpenProblem::SystemError;
        failure.error = error;
        return failure;
    };
    const auto because = [](OpenProblem problem) {
        RegularFileOpening failure;
        failure.problem = problem;
        return failure;
    };
    DWORD error = 0;
    Handle name = openFile(file, GENERIC_READ | READ_CONTROL, kShareAll, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, error);
    if (!name.isOpen()) return failed(error);
    Entry entry;
    if ((error = describe(name.get(), entry)) != 0) return failed(error);
    if (!entry.isLink) {
        if (entry.isDirectory) return because(OpenProblem::Directory);
        if (!entry.isDisk) return because(OpenProblem::NotRegular);
        opening.information = entry.information;
        opening.handle = std::move(name);
        return opening;
    }
    if (!mayFollow(name.get())) return because(OpenProblem::ForeignLink);
    // The player's link: the file it leads to, opened as any other, while the link stays open so that it
    // cannot be swapped for another's meanwhile without the index telling.
    Handle target = openFile(file, GENERIC_READ, kShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, error);
    if (!target.isOpen()) return failed(error);
    Entry followed;
    if ((error = describe(target.get(), followed)) != 0) return failed(error);
    if (followed.isDirectory) return because(OpenProblem::Directory);
    if (!followed.isDisk || followed.isLink) return because(OpenProblem::NotRegular);
    Handle again = openFile(file, READ_CONTROL, kShareAll, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, error);
    Entry still;
    if (!again.isOpen() || describe(again.get(), still) != 0 || !still.isLink ||
        still.information.nFileIndexLow != entry.information.nFileIndexLow ||
        still.information.nFileIndexHigh != entry.information.nFileIndexHigh || !mayFollow(again.get()))
        return because(OpenProblem::ForeignLink);
    opening.information = followed.information;
    opening.handle = std::move(target);
    return opening;
}

// The final path of an open file, without the \\?\ the system puts before it when it can do without.
fs::path finalPathOf(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(length + 1);
    }
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        path = L"\\\\" + path.substr(8);
    } else if (path.rfind(L"\\\\?\\", 0) == 0 && path.size() < MAX_PATH + 4) {
        path = path.substr(4);
    }
    return path;
}

// Where the name leads: the file itself, or the file the player's link leads to.
fs::path followedPath(const fs::path& file) {
    DWORD error = 0;
    Handle name = openFile(file, READ_CONTROL, kShareAll, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, error);
    Entry entry;
    if (!name.isOpen() || describe(name.get(), entry) != 0 || !entry.isLink || !mayFollow(name.get()))
        return file;
    Handle target = openFile(file, 0, kShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, error);
    if (!target.isOpen()) return file;
    const fs::path path = finalPathOf(target.get());
    return path.empty() ? file : path;
}

std::wstring randomDigits() {
    std::uint64_t value = windows::randomBits();
    static constexpr wchar_t kHex[] = L"0123456789abcdef";
    std::wstring digits;
    for (std::size_t index = 0; index < kRandomDigits; ++index, value >>= 4) digits += kHex[value & 0xFu];
    return digits;
}

bool isNewFileName(std::wstring_view name, std::wstring_view base) {
    if (name.size() != base.size() + kNewFileMark.size() + kRandomDigits) return false;
    // Windows' names are alike whatever their case.
    if (::CompareStringOrdinal(name.data(), static_cast<int>(base.size()), base.data(),
                               static_cast<int>(base.size()), TRUE) != CSTR_EQUAL)
        return false;
    if (name.substr(base.size(), kNewFileMark.size()) != kNewFileMark) return false;
    for (wchar_t digit : name.substr(base.size() + kNewFileMark.size())) {
        if (!((digit >= L'0' && digit <= L'9') || (digit >= L'a' && digit <= L'f'))) return false;
    }
    return true;
}

// The file a replacement puts in place: the named one, or where the player's link leads.
struct Destination {
    fs::path path;
    bool exists = false;
    DWORD attributes = 0;
};

// The destination of a replacement of the file itself: only a regular file that the game may open for
// writing is replaced; opening it never waits on a pipe and never changes it.
Destination destinationOf(const fs::path& file) {
    Destination destination{file};
    DWORD error = 0;
    Handle name = openFile(file, READ_CONTROL | FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, error);
    if (!name.isOpen()) {
        if (isMissing(error)) return destination;
        throw systemFailure(file, error);
    }
    Entry entry;
    if ((error = describe(name.get(), entry)) != 0) throw systemFailure(file, error);
    bool followLink = false;
    if (entry.isLink) {
        if (!mayFollow(name.get()))
            throw RuntimeFailure(utf8Of(file) + ": " + std::string(kForeignLinkProblem));
        // The player's own link to a file elsewhere stays a link: the file it leads to is replaced.
        Handle target =
            openFile(file, FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, error);
        if (!target.isOpen()) {
            if (isMissing(error))
                throw RuntimeFailure(utf8Of(file) + ": a link to a file that does not exist");
            throw systemFailure(file, error);
        }
        destination.path = finalPathOf(target.get());
        if (destination.path.empty()) throw systemFailure(file, ::GetLastError());
        followLink = true;
    }
    if (entry.isDirectory && !followLink) throw folderFailure(file);
    // Opened for writing as the replacement will write it: a read-only file, or one the player may not
    // write, stops the save here with the system's reason, before anything is made.
    Handle probe =
        openFile(destination.path, GENERIC_WRITE, kShareAll, OPEN_EXISTING,
                 FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), error);
    if (!probe.isOpen()) {
        if (error == ERROR_ACCESS_DENIED && entry.isDirectory) throw folderFailure(file);
        throw systemFailure(file, error);
    }
    Entry written;
    if ((error = describe(probe.get(), written)) != 0) throw systemFailure(file, error);
    if (written.isDirectory) throw folderFailure(file);
    if (!written.isDisk || written.isLink) throw RuntimeFailure(utf8Of(file) + ": not a regular file");
    // The system refuses to write a read-only file, but a program with backup rights (or Wine run by root)
    // may not be refused: the player marked it so, and it is left as it is.
    if ((written.information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0)
        throw RuntimeFailure(utf8Of(file) + ": " + systemMessage(ERROR_ACCESS_DENIED) +
                             " (the file is read-only)");
    destination.exists = true;
    destination.attributes = written.information.dwFileAttributes;
    return destination;
}

// The destination of a backup: the name itself, whatever stands there (a link is replaced, never written
// through). Only a folder cannot be replaced so.
Destination nameItself(const fs::path& file) {
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (isMissing(error)) return {file};
        throw systemFailure(file, error);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        throw folderFailure(file);
    return {file, false, attributes};
}

DWORD writeAll(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kChunk));
        DWORD written = 0;
        if (!::WriteFile(handle, bytes.data(), wanted, &written, nullptr)) return ::GetLastError();
        bytes.remove_prefix(written);
    }
    return 0;
}

// A new file beside the destination, made here and now: CREATE_NEW never opens an entry already standing
// under its name (a file, a link, a dangling link). The result is the open handle; `name` gets the name.
Handle createNewFile(const fs::path& file, const fs::path& beside, fs::path& name) {
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        name = beside;
        name += std::wstring(kNewFileMark) + randomDigits();
        HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) return Handle(handle);
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) throw systemFailure(file, error);
    }
    throw systemFailure(file, ERROR_FILE_EXISTS);
}

// Puts the new file in the destination's place, written through to the disk, waiting out another
// program's hold on the old file for a short while.
DWORD moveOver(const fs::path& from, const fs::path& to) {
    return windows::retryWhileHeld(
        [&]() -> unsigned long {
            return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                       ? 0
                       : ::GetLastError();
        },
        true);
}

// Fills the new file and puts it in the destination's place; the result is 0 or the system's error.
DWORD fillAndMove(Handle& output, const fs::path& newName, const fs::path& destination,
                  const std::function<DWORD(HANDLE)>& fill, FileIdentity& identity) {
    if (const DWORD error = fill(output.get()); error != 0) return error;
    if (!::FlushFileBuffers(output.get())) return ::GetLastError();
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(output.get(), &information)) return ::GetLastError();
    identity = identityOf(information);
    if (const DWORD error = output.close(); error != 0) return error;
    return moveOver(newName, destination);
}

// A file hidden by the player stays hidden once replaced; nothing else of the old attributes goes over
// (a read-only file is never replaced, and the archive bit belongs to the new file).
constexpr DWORD kCarriedAttributes = FILE_ATTRIBUTE_HIDDEN;

Replacement replaceWith(const fs::path& file, const Destination& destination, DWORD carried,
                        const std::function<DWORD(HANDLE)>& fill) {
    fs::path newName;
    Handle output = createNewFile(file, destination.path, newName);
    const auto giveUp = [&](const RuntimeFailure& failure) {
        output.reset();
        ::DeleteFileW(newName.c_str());
        return failure;
    };
    Replacement replacement;
    if (const DWORD error = fillAndMove(output, newName, destination.path, fill, replacement.identity);
        error != 0) {
        throw giveUp(systemFailure(file, error, true));
    }
    if ((carried & kCarriedAttributes) != 0) {
        // Added to the new file's own (its archive bit, which tells backup programs it changed).
        const DWORD own = ::GetFileAttributesW(destination.path.c_str());
        if (own != INVALID_FILE_ATTRIBUTES)
            ::SetFileAttributesW(destination.path.c_str(),
                                 (own & ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL)) |
                                     (carried & kCarriedAttributes));
    }
    // MOVEFILE_WRITE_THROUGH returns only once the move is on the disk: there is no folder to flush after.
    return replacement;
}

} // namespace

FileRead readWholeFile(const fs::path& file, std::size_t limit) {
    FileRead result;
    const auto unreadable = [&](std::string problem) {
        result.outcome = FileRead::Outcome::Unreadable;
        result.problem = std::move(problem);
        return result;
    };

    RegularFileOpening opening = openRegularFile(file);
    switch (opening.problem) {
    case OpenProblem::None:
        break;
    case OpenProblem::Missing:
        return result;
    case OpenProblem::Directory:
        return unreadable(std::string(kFolderProblem));
    case OpenProblem::NotRegular:
        return unreadable("not a regular file");
    case OpenProblem::ForeignLink:
        return unreadable(std::string(kForeignLinkProblem));
    case OpenProblem::SystemError:
        return unreadable(systemMessage(opening.error));
    }

    std::string bytes;
    std::string buffer(kChunk, '\0');
    while (bytes.size() <= limit) {
        const auto wanted = static_cast<DWORD>(std::min<std::size_t>(kChunk, limit + 1 - bytes.size()));
        DWORD count = 0;
        if (!::ReadFile(opening.handle.get(), buffer.data(), wanted, &count, nullptr))
            return unreadable(systemMessage(::GetLastError()));
        if (count == 0) break;
        bytes.append(buffer.data(), count);
    }
    result.outcome = FileRead::Outcome::Read;
    if (bytes.size() > limit) {
        bytes.resize(limit);
        result.outcome = FileRead::Outcome::TooLarge;
    }
    result.bytes = std::move(bytes);
    result.identity = identityOf(opening.information);
    return result;
}

Replacement replaceFile(const fs::path& file, std::string_view bytes) {
    const Destination destination = destinationOf(file);
    return replaceWith(file, destination, destination.exists ? destination.attributes : 0,
                       [bytes](HANDLE output) { return writeAll(output, bytes); });
}

Replacement exchangeFile(const fs::path& file, std::string_view bytes, std::size_t limit) {
    // Windows has no swap of two names in one step. The save holds its lock (LockFileEx) here, so the file
    // as it stands just before the new one is moved over it is what the new one takes the place of; only a
    // program that takes no lock could come between the two.
    const Destination destination = destinationOf(file);
    FileRead displaced = readWholeFile(file, limit);
    Replacement replacement = replaceWith(file, destination, destination.exists ? destination.attributes : 0,
                                          [bytes](HANDLE output) { return writeAll(output, bytes); });
    replacement.displaced = std::move(displaced);
    return replacement;
}

void checkReplaceable(const fs::path& file) {
    // Opens the file for writing as the replacement will (a read-only file, another user's, a folder, a link
    // not followed all stop here with their reason) and leaves it as it was.
    (void)destinationOf(file);
}

std::optional<std::string> keepBackupCopy(const fs::path& file, const FileIdentity& expected,
                                          std::size_t limit, const fs::path& backup) {
    RegularFileOpening opening = openRegularFile(file);
    switch (opening.problem) {
    case OpenProblem::None:
        break;
    case OpenProblem::Missing:
        return std::nullopt;
    case OpenProblem::Directory:
    case OpenProblem::NotRegular:
        throw RuntimeFailure(utf8Of(file) + ": not a regular file");
    case OpenProblem::ForeignLink:
        throw RuntimeFailure(utf8Of(file) + ": " + std::string(kForeignLinkProblem));
    case OpenProblem::SystemError:
        throw systemFailure(file, opening.error);
    }
    const FileIdentity identity = identityOf(opening.information);
    if (identity != expected)
        throw RuntimeFailure(utf8Of(file) +
                             ": changed since it was read, so it is neither copied nor replaced");
    if (static_cast<std::uint64_t>(identity.size) > limit) {
        throw RuntimeFailure(utf8Of(file) + ": longer than the " + std::to_string(limit) +
                             " bytes a backup keeps, so it is neither copied nor replaced");
    }

    // A copy rather than a second link: the backup must stay as it is whatever later happens to the file.
    DWORD readError = 0;
    const auto copy = [&](HANDLE output) -> DWORD {
        std::string buffer(kChunk, '\0');
        for (;;) {
            DWORD count = 0;
            if (!::ReadFile(opening.handle.get(), buffer.data(), kChunk, &count, nullptr)) {
                readError = ::GetLastError();
                return readError;
            }
            if (count == 0) return 0;
            if (const DWORD error = writeAll(output, std::string_view(buffer.data(), count)); error != 0)
                return error;
        }
    };
    try {
        // A read-only backup could not be replaced by the next one: the backup carries no such attribute.
        return replaceWith(backup, nameItself(backup), opening.information.dwFileAttributes, copy).note;
    } catch (const RuntimeFailure&) {
        if (readError != 0) throw systemFailure(file, readError);
        throw;
    }
}

fs::path lockFileOf(const fs::path& file) {
    fs::path lock = followedPath(file);
    lock += std::wstring(kLockMark);
    return lock;
}

FileLock::FileLock(const fs::path& file) {
    const fs::path lock = lockFileOf(file);
    const auto without = [&](const std::string& reason) {
        problem_ = utf8Of(lock) + ": " + reason + "; saved without the lock";
    };
    // Read access is enough to lock. The name is opened as it stands, never through a link, and shared with
    // every other save, which locks it in turn.
    DWORD error = 0;
    Handle handle = openFile(lock, GENERIC_READ, kShareAll, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, error);
    if (!handle.isOpen()) {
        without(systemMessage(error));
        return;
    }
    Entry entry;
    if ((error = describe(handle.get(), entry)) != 0) {
        without(systemMessage(error));
        return;
    }
    if (entry.isLink || entry.isDirectory || !entry.isDisk) {
        without("not a regular file");
        return;
    }
    for (int attempt = 0;; ++attempt) {
        OVERLAPPED at{};
        if (::LockFileEx(handle.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
            break;
        error = ::GetLastError();
        if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
            without(systemMessage(error));
            return;
        }
        if (attempt == kLockTries) {
            without("held by another process for over ten seconds");
            return;
        }
        ::Sleep(kLockPauseMilliseconds);
    }
    // Kept as a C runtime descriptor, as the POSIX lock keeps one: closing it closes the handle, which lets
    // the lock go.
    const int descriptor = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle.get()), _O_RDONLY);
    if (descriptor < 0) {
        without("no descriptor for the lock file");
        return;
    }
    handle.release();
    descriptor_ = descriptor;
}

FileLock::~FileLock() {
    if (descriptor_ >= 0) ::_close(descriptor_);
}

void removeAbandonedNewFiles(const fs::path& file) {
    const fs::path destination = followedPath(file);
    const fs::path folder = destination.parent_path().empty() ? fs::path(L".") : destination.parent_path();
    const std::wstring base = destination.filename().wstring();
    WIN32_FIND_DATAW found{};
    const fs::path pattern = folder / (base + std::wstring(kNewFileMark) + L"*");
    HANDLE search =
        ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return;
    FILETIME nowTime{};
    ::GetSystemTimeAsFileTime(&nowTime);
    const std::int64_t now = ticksOf(nowTime);
    static const std::vector<std::uint8_t> player = playerSid();
    do {
        if (!isNewFileName(found.cFileName, base)) continue;
        // Never a folder, a link, a file with a second name, another user's file, or a fresh one.
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
            continue;
        const fs::path path = folder / found.cFileName;
        HANDLE opened = ::CreateFileW(path.c_str(), READ_CONTROL | DELETE | FILE_READ_ATTRIBUTES, kShareAll,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (opened == INVALID_HANDLE_VALUE) continue;
        Handle entryHandle(opened);
        Entry entry;
        if (describe(entryHandle.get(), entry) != 0 || entry.isLink || entry.isDirectory || !entry.isDisk ||
            entry.information.nNumberOfLinks != 1)
            continue;
        if (now - ticksOf(entry.information.ftLastWriteTime) < kAbandonedAfterSeconds * kTicksPerSecond)
            continue;
        PSID owner = nullptr;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (::GetSecurityInfo(entryHandle.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                              nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
            continue;
        const bool own = owner != nullptr && !player.empty() &&
                         ::EqualSid(owner, const_cast<std::uint8_t*>(player.data()));
        ::LocalFree(descriptor);
        if (!own) continue;
        // Deleted through the handle that was looked at, so that nothing swapped in meanwhile goes instead.
        FILE_DISPOSITION_INFO disposition{TRUE};
        ::SetFileInformationByHandle(entryHandle.get(), FileDispositionInfo, &disposition,
                                     sizeof disposition);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

} // namespace delvaro
