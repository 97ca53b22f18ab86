// What the Windows file service and the replay's Windows file operations share: the system's messages in
// UTF-8, paths in UTF-8 for those messages, the random names, and the short wait out of another program's
// hold on a file. Only the Windows build compiles the files that include it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace delvaro::windows {

// The system's own text for a GetLastError code, in UTF-8, without its closing full stop.
std::string systemMessage(unsigned long error);

// A path as UTF-8, for messages (the narrow string of a path is the ANSI code page's, which may not hold it).
std::string utf8Of(const std::filesystem::path& path);

// 64 bits from BCryptGenRandom, or a mix of the clock, the process and a count where it fails.
std::uint64_t randomBits();

// Whether an error means that another program holds the file open in a way that keeps this one out for the
// moment: an antivirus scanner, the search indexer, an editor, a backup program. A rename over a file held
// open without FILE_SHARE_DELETE says "Access is denied", which counts only for a rename (`renaming`), once
// the file is known to be one the player may write.
bool isHeldByAnother(unsigned long error, bool renaming = false);

// How long a step kept out by another program's hold is tried again before it fails with that reason: two
// seconds, in steps of 50 ms.
inline constexpr int kHeldRetries = 40;
inline constexpr unsigned long kHeldPauseMilliseconds = 50;
// Said after the system's reason when a step was still kept out at the end.
inline constexpr const char* kStillHeld = " (still so after two seconds of trying)";

// Runs `step` (which gives 0 or a GetLastError code) until it succeeds, fails for another reason, or has
// been kept out for kHeldRetries tries; the result is its last.
unsigned long retryWhileHeld(const std::function<unsigned long()>& step, bool renaming = false);

} // namespace delvaro::windows
