// The game's file operations, on plain POSIX calls only: a bounded read of a regular file, a replacement that
// leaves the old file or the new one whole, a backup copy, and the clearing of what killed saves left behind.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace delvaro {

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
};

// Reads a whole file of at most `limit` bytes. A symbolic link to a regular file is followed; anything that
// is not a regular file (a directory, a FIFO, a device) is Unreadable and is never opened, so nothing can
// make the read wait or run on without end.
FileRead readWholeFile(const std::filesystem::path& file, std::size_t limit);

// Puts the bytes in the file's place so that at every moment the file holds its old contents or the new ones
// whole: they go to a new file beside it under a name with a random part, created afresh (never through an
// entry already there), given the old file's permissions, flushed to the disk and renamed over the old one.
// Where the file is a symbolic link, the file it leads to is replaced and the link stays. Only a regular file
// the game may open for writing is replaced. Anything that keeps the replacement from happening is a
// RuntimeFailure naming the file and the reason, and leaves everything as it was. Returns a note when the new
// file is in place but the folder that holds it could not be flushed to the disk.
std::optional<std::string> replaceFile(const std::filesystem::path& file, std::string_view bytes);

// Copies the file, as it is now on disk, to `backup`, which is replaced the way replaceFile replaces a file
// and takes the file's permissions (with reading and writing for the owner, so that it can be replaced).
// Nothing is copied when there is no file; a failed copy is a RuntimeFailure and leaves `backup` as it was.
// Returns what replaceFile would.
std::optional<std::string> keepBackupCopy(const std::filesystem::path& file,
                                          const std::filesystem::path& backup);

// Removes the new files that replacements of this file, killed part-way, left beside it: only regular files
// under the names replaceFile gives, owned by this user, with no other link, and untouched for a quarter of
// an hour (a replacement takes well under a second, so none of them belongs to a game still saving).
void removeAbandonedNewFiles(const std::filesystem::path& file);

} // namespace delvaro
