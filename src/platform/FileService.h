// The game's file operations, on plain POSIX calls only: a bounded read of a regular file, a replacement that
// leaves the old file or the new one whole, a backup copy, a lock that keeps two saves from interleaving, and
// the clearing of what killed saves left behind. All of it is safe in a folder that other users may write:
// no link of theirs is followed, nothing they planted is written into, and nothing the game makes grants
// others more than the player's own umask would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace delvaro {

// Which file a name stood for when it was looked at: a file replaced since (by a save of another game, for
// one) has another inode, and one written in place another size or time.
struct FileIdentity {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;
};

struct FileRead {
    enum class Outcome {
        Read,       // bytes holds the whole file
        Missing,    // there is no such file
        TooLarge,   // the file is longer than the limit; bytes holds its first `limit` bytes
        Unreadable, // the file exists but was not read; problem says why
    };
    Outcome outcome = Outcome::Missing;
    std::string bytes;
    std::string problem;
    // The file that was read (Read, TooLarge); for the others, no file.
    FileIdentity identity;
};

// What is said of a symbolic link that is not followed: one that belongs neither to the player nor to root,
// as the kernel's rule for links in shared folders has it. Such a link is never replaced either.
inline constexpr std::string_view kForeignLinkProblem = "a link that belongs to another user, not followed";

// Reads a whole file of at most `limit` bytes. A symbolic link to a regular file is followed when it belongs
// to the player or to root; anything that is not a regular file (a directory, a FIFO, a device) or another
// user's link is Unreadable and is never opened, so nothing can make the read wait or run on without end.
FileRead readWholeFile(const std::filesystem::path& file, std::size_t limit);

struct Replacement {
    // Set when the new file is in place but the folder that holds it could not be flushed to the disk.
    std::optional<std::string> note;
    // The new file.
    FileIdentity identity;
    // With exchangeFile: what stood at the name until the new file took its place (Missing for nothing).
    std::optional<FileRead> displaced;
};

// Puts the bytes in the file's place so that at every moment the file holds its old contents or the new ones
// whole: they go to a new file beside it under a name with a random part, created afresh (never through an
// entry already there), given the old file's group (and owner, for root) and permissions, flushed to the disk
// and renamed over the old one. Where the file is the player's (or root's) symbolic link, the file it leads
// to is replaced and the link stays; another user's link is refused. Only a regular file the game may open
// for writing is replaced. Permissions taken from a file that is not the player's never grant the group or
// others more than the player's umask does. Anything that keeps the replacement from happening is a
// RuntimeFailure naming the file and the reason, and leaves everything as it was.
Replacement replaceFile(const std::filesystem::path& file, std::string_view bytes);

// Puts the bytes in the file's place as replaceFile does, and says what they took the place of: the file that
// stood there at that very moment, read up to `limit` bytes as readWholeFile reads, which the caller compares
// with the one it merged into. A save that another game's came between learns so, and loses nothing of it.
Replacement exchangeFile(const std::filesystem::path& file, std::string_view bytes, std::size_t limit);

// A RuntimeFailure with the reason when replaceFile could not replace the file now (a file the game may not
// write, a folder it may not write, another user's entry in a sticky folder); nothing otherwise. Asked before
// anything is written for a save, so that a save that cannot happen leaves nothing behind.
void checkReplaceable(const std::filesystem::path& file);

// Copies the file, as it is now on disk, to `backup`: a new file made as replaceFile makes one, with the
// file's group and permissions (with reading and writing for the owner, so that it can be replaced), renamed
// over the backup's name, so that whatever stands there (a file, a FIFO, a link, even a second name of the
// file itself) is replaced and never written into. Only the file `expected` names is copied, and one longer
// than `limit` is not copied at all: either is a RuntimeFailure saying so, as is a failed copy, and `backup`
// is then as it was. Nothing is copied when there is no file. Returns what replaceFile's note would.
std::optional<std::string> keepBackupCopy(const std::filesystem::path& file, const FileIdentity& expected,
                                          std::size_t limit, const std::filesystem::path& backup);

// An advisory lock (flock) on a lock file of the game's own beside the file (or beside the file the player's
// link leads to), held while the object lives. The lock file is never opened through a link, and only those
// who may replace the table may open it: the player (0600), or the table's group where the table is the
// group's (0660); the player's own that grants more is narrowed. Where that lock cannot be had (another
// user's entry at its name, one that every user may open, or one held for over ten seconds), the folder that
// holds the table is locked instead; where that is held too, a lock that only the player's own games take
// (in the player's private runtime folder), and where even that fails, the save goes on without a lock:
// problem() says which. A save under any of them replaces the file with exchangeFile, so that no other
// game's save is lost.
class FileLock {
  public:
    explicit FileLock(const std::filesystem::path& file);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    const std::optional<std::string>& problem() const { return problem_; }

  private:
    int descriptor_ = -1;
    std::optional<std::string> problem_;
};

// The lock file FileLock uses for the file.
std::filesystem::path lockFileOf(const std::filesystem::path& file);

// Removes the new files that replacements of this file, killed part-way, left beside it: only regular files
// under the names replaceFile gives, owned by this user, with no other link, and untouched for a quarter of
// an hour (a replacement takes well under a second, so none of them belongs to a game still saving).
void removeAbandonedNewFiles(const std::filesystem::path& file);

} // namespace delvaro
