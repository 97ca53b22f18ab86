// The few plain system calls beyond the file service that the replay's backends make (the replay file
// itself, the playback's own folder, a steady clock), each on the system's own calls: POSIX in
// SystemFilesPosix.cpp, Win32 in SystemFilesWindows.cpp. Their errors say why in the system's own words.
#pragma once

#include "platform/HexText.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace delvaro {

// Why one of these calls failed, in the system's own words, and whether it was because the name was taken
// already (the one failure its callers act on); nothing when it succeeded. Words and a flag rather than a
// std::error_code, whose categories would bring the C library's whole printf into the browser's download.
class SystemError {
  public:
    SystemError() = default;
    explicit SystemError(std::string reason, bool nameTaken = false)
        : failed_(true), reason_(std::move(reason)), nameTaken_(nameTaken) {}

    explicit operator bool() const { return failed_; }
    const std::string& message() const { return reason_; }
    bool nameTaken() const { return nameTaken_; }
    void clear() { *this = SystemError(); }

  private:
    bool failed_ = false;
    std::string reason_;
    bool nameTaken_ = false;
};

// The error of a C library error number (errno's EEXIST, EISDIR and the like), in the C library's words.
SystemError errorOfNumber(int number);

// 64 bits from the system's source of randomness; where it has none, a mix of the clock, the process and a
// count, which still makes two names unlikely to meet (the files are made exclusively anyway).
std::uint64_t systemRandomBits();

// Seconds on a clock that only ever goes forward, from some moment before the program started.
double steadyClockSeconds();

// `count` hexadecimal digits of systemRandomBits, for names no one can guess.
inline std::string randomHexDigits(std::size_t count) {
    std::string digits;
    while (digits.size() < count) {
        std::uint64_t value = systemRandomBits();
        for (int digit = 0; digit < 16 && digits.size() < count; ++digit, value >>= 4)
            digits += kHexDigits[value & 0xFu];
    }
    return digits;
}

// A new file is made beside the file it will stand in for, named after it: its name, ".tmp-" and sixteen
// hexadecimal digits drawn at random, so that what a killed save or recording left behind is known by its
// name (the Windows file service has the same rule for its wide, caseless names).
inline constexpr std::string_view kNewFileMark = ".tmp-";
inline constexpr std::size_t kNewFileDigits = 16;

// A fresh name for a new file beside `file`.
inline std::filesystem::path newFileNameBeside(const std::filesystem::path& file) {
    std::filesystem::path name = file;
    name += std::string(kNewFileMark) + randomHexDigits(kNewFileDigits);
    return name;
}

// Whether `name` is one that newFileNameBeside gives for a file named `base`.
inline bool isNewFileName(std::string_view name, std::string_view base) {
    if (name.size() != base.size() + kNewFileMark.size() + kNewFileDigits) return false;
    if (!name.starts_with(base) || name.substr(base.size(), kNewFileMark.size()) != kNewFileMark)
        return false;
    for (char digit : name.substr(base.size() + kNewFileMark.size())) {
        if (lowerHexValue(digit) < 0) return false;
    }
    return true;
}

// What stands at a name, links (and on Windows every reparse point) not followed.
enum class EntryKind { Missing, Regular, Link, Directory, Other };
EntryKind entryKindOf(const std::filesystem::path& name, SystemError& error);

// A file made here and now for writing, in binary: never through an entry already standing at the name
// (a file, a link, a FIFO), which is an error whose name is taken. Readable by others as the umask
// says, or only by the owner when `ownerOnly`. The result is a descriptor for writeAllTo and closeFile,
// or -1 with `error` set.
int createExclusiveFile(const std::filesystem::path& name, bool ownerOnly, SystemError& error);

// Writes every byte to the descriptor.
SystemError writeAllTo(int descriptor, std::string_view bytes);

// Closes the descriptor; the error is what the close itself brings (a delayed write error, for one).
SystemError closeFile(int descriptor);

// Renames `from` over whatever entry stands at `to` (never through it).
SystemError renameOver(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes one entry, a link as a link; an error is ignored.
void removeEntry(const std::filesystem::path& name);

// A folder of the player's own, readable by no one else.
SystemError makeOwnFolder(const std::filesystem::path& folder);

// A new folder of the player's own in the system's folder for temporary files (TMPDIR, or /tmp; on
// Windows the one GetTempPathW gives), named `prefix` and a random part. `base` gets the temporary files'
// folder, for a message when it fails.
std::filesystem::path makeTemporaryFolder(std::string_view prefix, std::string& base, SystemError& error);

// A new folder as makeTemporaryFolder makes one, held by this process until releaseFolderHold(hold): first
// the folders under the same prefix that a killed process left (the player's own, held by no process that
// still runs) are removed. `hold` gets what holds the folder, or -1 where the system keeps no such hold.
std::filesystem::path makeHeldTemporaryFolder(std::string_view prefix, std::string& base, int& hold,
                                              SystemError& error);
void releaseFolderHold(int hold);

// Removes a folder and everything in it, links as links (never what they lead to).
void removeFolderTree(const std::filesystem::path& folder);

} // namespace delvaro
