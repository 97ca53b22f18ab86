// The score file DELVARO.Dat: one CR LF line a row, a quoted name and six numbers, read and written here.
#pragma once

#include "outcome/GameOutcome.h"
#include "scores/ScoreTable.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace delvaro {

inline constexpr std::string_view kScoreFileName = "DELVARO.Dat";
// Ten rows take a few KiB; a file longer than this holds something else and is read no further.
inline constexpr std::size_t kLargestScoreFile = 1024 * 1024;
// A damaged file longer than this is not copied to the backup file (a sparse file can claim any size), and
// so is not replaced: the player moves it away.
inline constexpr std::size_t kLargestBackup = 16 * kLargestScoreFile;

// What one game did to the table it read: the named result the score-table step merged in (none when no
// name was given) and the rows deleted at the prompt after it, as the player saw them. A save does them again
// to the file as it stands when another game has replaced it since it was read: a row is deleted there only
// with the same figures, since a row of that name that another game's result changed is that game's newer
// result, which the player never saw.
struct GameChanges {
    std::string playerName;
    GameOutcome outcome; // with the start time of the game, as the merge takes it
    std::vector<ScoreEntry> deletedRows;
};

// The game's changes done again to a table another game left: the merge and order of the score-table step,
// then each deleted row, where it still stands with the figures the player saw.
void redoChanges(ScoreTable& table, const GameChanges& changes);

// The rows of the table that the names delete, as they stand in it.
std::vector<ScoreEntry> rowsNamed(const ScoreTable& table, const std::vector<std::string>& names);

// The file's bytes for a table. A name goes between double quotes; one that holds a double quote itself is
// written bare, as the reader takes a name without quotes; one that neither form holds as it is (a line
// break, a Ctrl-Z, or a double quote where a bare name cannot have one) goes between quotes with each double
// quote made an apostrophe and each line break or Ctrl-Z a space. Numbers must be finite.
std::string scoreFileText(const ScoreTable& table);

// Reads a table from the file's bytes: every whole record, one a line, up to the tenth. Gives nothing when
// the bytes are a clean read of well-formed records; otherwise the first fault found (a line that is not a
// whole record, text where a number belongs, a number beyond a single's range, a record that runs on over
// its line end or past its seventh field, data after the tenth record, a name that could not be written back
// as it was read), and then the table's fileCondition is Damaged.
std::optional<std::string> parseScoreFileText(std::string_view text, ScoreTable& table);

// Where a damaged score file is copied before a save replaces it.
std::filesystem::path backupFileOf(const std::filesystem::path& file);

// Fills the table, emptied first, from the file. A missing file leaves the table empty and returns quietly,
// as on the first run. A file that cannot be read (no permission, a read error, not a regular file) leaves
// the table empty and Unread and is a RuntimeFailure. A damaged one, or one larger than kLargestScoreFile,
// keeps its whole records, leaves the table Damaged and is a RuntimeFailure saying so.
void loadScoreTable(ScoreTable& table, const std::filesystem::path& file);

// Writes the table atomically (platform/FileService.h), so the file on disk is always the old table or the
// new one whole, under the file's lock, so that two saves never interleave. Where the file is no longer the
// one the table was read from (another game saved meanwhile), it is read again and the game's changes are
// done to what is found there, which is then written and becomes the table; a table that never came from the
// file is written as it is. The new table takes the file's place in one swap, and where that swap shows that
// another game's save came between (one that held no lock this one holds), the game's changes are done to
// that game's table too and it goes in again. A table from a damaged file first has that file (the one read,
// and no other) copied to its backup file; one from a file that could not be read, or that holds a number
// the file cannot hold, is not saved at all, and a file the save could not replace is not copied either. Any
// save that does not happen is a RuntimeFailure naming the file and the reason, and the old file stays as it
// was. What a save that landed found on the way (a lock it could not have, another game's save between, a
// folder not flushed) is said on standard error once the save is done.
void saveScoreTable(ScoreTable& table, const std::filesystem::path& file, const GameChanges& changes = {});

} // namespace delvaro
