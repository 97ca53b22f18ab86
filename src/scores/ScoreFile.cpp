// The score file DELVARO.Dat: its record reader with the rules for damaged data, and its writer.
#include "scores/ScoreFile.h"

#include "platform/DecimalNumber.h"
#include "platform/Failure.h"
#include "platform/FileService.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace delvaro {

namespace {

constexpr char kEndOfData = 26; // Ctrl-Z ends the data wherever it stands.
constexpr int kNumberFields = 6;
constexpr std::string_view kSaveStep = "saveScoreTable";

bool isLineEnd(char byte) {
    return byte == '\r' || byte == '\n';
}

int lineEndsIn(std::string_view text) {
    int count = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\n' || (text[at] == '\r' && (at + 1 == text.size() || text[at + 1] != '\n')))
            ++count;
    }
    return count;
}

// The two forms a name takes in the file. Between quotes: anything but the closing quote, and nothing that
// would end the line or the data. Bare: what the reader takes for a name without quotes, unchanged.
bool fitsBetweenQuotes(std::string_view name) {
    return name.find_first_of("\"\r\n\x1a") == std::string_view::npos;
}
bool fitsBare(std::string_view name) {
    return !name.empty() && name.find_first_of(",\r\n\x1a") == std::string_view::npos &&
           name.front() != ' ' && name.front() != '\t' && name.front() != '"' && name.back() != ' ';
}

void appendName(std::string& text, std::string_view name) {
    if (fitsBetweenQuotes(name)) {
        text += '"';
        text += name;
        text += '"';
    } else if (fitsBare(name)) {
        text += name;
    } else {
        text += '"';
        for (char byte : name)
            text += byte == '"' ? '\'' : (isLineEnd(byte) || byte == kEndOfData) ? ' ' : byte;
        text += '"';
    }
}

struct NumberField {
    float value = 0;
    // What keeps the field from being empty or a decimal number within a single's range and nothing else.
    const char* fault = nullptr;
};

constexpr const char* kTextForNumber = "text where a number belongs";

// A decimal number as the game writes it (3, -5, .001, 1.234568E+07), with a leading + (even before the
// minus) or a D exponent also taken; an empty field or text reads as 0, a value beyond a single's range as
// the largest single, one too small for a single as 0.
NumberField numberFrom(std::string_view field) {
    if (field.empty()) return {};
    bool plusBeforeSign = false;
    if (field.front() == '+') {
        field.remove_prefix(1);
        if (!field.empty() && field.front() == '+') return {0, kTextForNumber};
        plusBeforeSign = !field.empty() && field.front() == '-';
    }
    const DecimalNumber number = scanDecimalNumber(field);
    if (number.length == 0) return {0, kTextForNumber};
    const float value = number.range == DecimalRange::TooSmall ? 0.0f : number.value;
    if (plusBeforeSign || field.find_first_not_of('\t', number.length) != std::string_view::npos)
        return {value, kTextForNumber};
    if (number.range != DecimalRange::Within) return {value, "a number beyond a single's range"};
    return {value};
}

// Reads the data a record at a time, each from the start of a line. A field ends at a comma, at the line's
// end (CR, CR LF or a lone LF) or at the end of the data.
class RecordReader {
  public:
    explicit RecordReader(std::string_view data) : data_(data) {}

    bool atEnd() const { return at_ >= data_.size(); }

    // Reads the record of the line the reader is at, and leaves the reader at the start of the next line.
    // True, with the entry filled, when the record has all seven fields. The first fault found goes to
    // `fault` unless it already holds one.
    bool readRecord(ScoreEntry& entry, std::optional<std::string>& fault) {
        const int line = line_;
        const auto note = [&](std::string_view what) {
            if (!fault) fault = "line " + std::to_string(line) + ": " + std::string(what);
        };
        if (restOfLineIsBlank()) {
            note("a blank line");
            skipLine();
            return false;
        }

        skip(" ");
        if (!atEnd() && data_[at_] == '"') {
            // Quoted: the bytes up to the next quote, commas and spaces included.
            const std::size_t close = data_.find('"', at_ + 1);
            if (close == std::string_view::npos) {
                note("a quote that is never closed");
                at_ = data_.size();
                return false;
            }
            entry.NAME.assign(data_.substr(at_ + 1, close - at_ - 1));
            at_ = close + 1;
            if (const int lineEnds = lineEndsIn(entry.NAME); lineEnds > 0) {
                note("a name that runs over its line end");
                line_ += lineEnds;
            }
        } else {
            skip(" \t");
            const std::size_t start = at_;
            while (!atEnd() && !atSeparator()) ++at_;
            std::string_view bare = data_.substr(start, at_ - start);
            while (!bare.empty() && bare.back() == ' ') bare.remove_suffix(1);
            entry.NAME.assign(bare);
        }
        if (!fitsBetweenQuotes(entry.NAME) && !fitsBare(entry.NAME))
            note("a name the file cannot hold as it is");
        bool moreFields = finishField([&] { note("text after the name's closing quote"); });

        float* const numbers[kNumberFields] = {&entry.WIN,  &entry.LOSS,   &entry.FOUND,
                                               &entry.TIME, &entry.POINTS, &entry.AVG};
        for (float* number : numbers) {
            // An empty field at a line end reads as 0, but the data ending is the record cut short.
            if (!moreFields || atEnd()) {
                note("a record that ends before its seventh field");
                return false;
            }
            skip(" \t");
            const std::size_t start = at_;
            while (!atEnd() && !atSeparator() && data_[at_] != ' ') ++at_;
            const NumberField field = numberFrom(data_.substr(start, at_ - start));
            *number = field.value;
            if (field.fault != nullptr) note(field.fault);
            moreFields = finishField([&] { note("text after a number"); });
        }
        if (moreFields) {
            note("more than seven fields");
            skipLine();
        }
        return true;
    }

  private:
    bool atSeparator() const {
        const char byte = data_[at_];
        return byte == ',' || isLineEnd(byte);
    }

    void skip(std::string_view bytes) {
        while (!atEnd() && bytes.find(data_[at_]) != std::string_view::npos) ++at_;
    }

    bool restOfLineIsBlank() const {
        std::size_t at = at_;
        while (at < data_.size() && (data_[at] == ' ' || data_[at] == '\t')) ++at;
        return at >= data_.size() || isLineEnd(data_[at]);
    }

    // Passes over the line end at the reader, if any: CR, CR LF or LF.
    void passLineEnd() {
        if (atEnd() || !isLineEnd(data_[at_])) return;
        if (data_[at_++] == '\r' && !atEnd() && data_[at_] == '\n') ++at_;
        ++line_;
    }

    void skipLine() {
        while (!atEnd() && !isLineEnd(data_[at_])) ++at_;
        passLineEnd();
    }

    // Passes over blanks after a field's value, then over its separator. Anything else before the separator
    // is passed over too, and told to `stray`. True when a comma followed, so the line has another field.
    template <class Stray> bool finishField(Stray stray) {
        skip(" \t");
        if (!atEnd() && !atSeparator()) {
            stray();
            while (!atEnd() && !atSeparator()) ++at_;
        }
        if (atEnd()) return false;
        if (data_[at_] == ',') {
            ++at_;
            return true;
        }
        passLineEnd();
        return false;
    }

    std::string_view data_;
    std::size_t at_ = 0;
    int line_ = 1;
};

std::string recordCount(int count) {
    return std::to_string(count) + (count == 1 ? " whole record" : " whole records");
}

} // namespace

std::string scoreFileText(const ScoreTable& table) {
    std::string text;
    for (int r = 0; r < table.entryCount; ++r) {
        const ScoreEntry& entry = table.rows[static_cast<std::size_t>(r)];
        appendName(text, entry.NAME);
        for (float value : {entry.WIN, entry.LOSS, entry.FOUND, entry.TIME, entry.POINTS, entry.AVG}) {
            text += ',';
            text += singleDigits(value);
        }
        text += "\r\n";
    }
    return text;
}

std::optional<std::string> parseScoreFileText(std::string_view text, ScoreTable& table) {
    table = ScoreTable{};
    RecordReader reader(text.substr(0, text.find(kEndOfData)));
    std::optional<std::string> fault;
    while (!reader.atEnd()) {
        if (table.entryCount == ScoreTable::tableCapacity) {
            // Records past the tenth have no row to go to and are not read.
            if (!fault) fault = "data after the tenth record";
            break;
        }
        ScoreEntry entry;
        if (reader.readRecord(entry, fault)) {
            table.rows[static_cast<std::size_t>(table.entryCount)] = std::move(entry);
            ++table.entryCount;
        }
    }
    if (fault) table.fileCondition = ScoreFileCondition::Damaged;
    return fault;
}

std::vector<ScoreEntry> rowsNamed(const ScoreTable& table, const std::vector<std::string>& names) {
    std::vector<ScoreEntry> rows;
    for (int r = 0; r < table.entryCount; ++r) {
        const ScoreEntry& entry = table.rows[static_cast<std::size_t>(r)];
        for (const std::string& name : names) {
            if (namesMatch(entry.NAME, name)) {
                rows.push_back(entry);
                break;
            }
        }
    }
    return rows;
}

std::filesystem::path backupFileOf(const std::filesystem::path& file) {
    std::filesystem::path backup = file;
    backup += ".bak";
    return backup;
}

namespace {

// The table in a file's bytes as the load takes them: the fault found, if any, and the table Damaged then.
std::optional<std::string> tableFromRead(const FileRead& read, ScoreTable& table) {
    std::optional<std::string> fault = parseScoreFileText(read.bytes, table);
    if (read.outcome == FileRead::Outcome::TooLarge) {
        table.fileCondition = ScoreFileCondition::Damaged;
        fault = "more than " + std::to_string(kLargestScoreFile) + " bytes, longer than any table";
    }
    return fault;
}

void checkNumbers(const ScoreTable& table, const std::filesystem::path& file) {
    for (int r = 0; r < table.entryCount; ++r) {
        const ScoreEntry& entry = table.rows[static_cast<std::size_t>(r)];
        for (float value : {entry.WIN, entry.LOSS, entry.FOUND, entry.TIME, entry.POINTS, entry.AVG}) {
            if (!std::isfinite(value)) {
                throw RuntimeFailure(file.string() + ": not replaced, since row " + std::to_string(r + 1) +
                                     " holds a number the file cannot hold");
            }
        }
    }
}

} // namespace

void redoChanges(ScoreTable& table, const GameChanges& changes) {
    if (!changes.playerName.empty()) {
        mergeGameResult(table, changes.playerName, changes.outcome);
        orderScoreTable(table);
    }
    for (const ScoreEntry& deleted : changes.deletedRows) {
        const auto sameRow = [&](const ScoreEntry& entry) {
            return namesMatch(entry.NAME, deleted.NAME) && entry.WIN == deleted.WIN &&
                   entry.LOSS == deleted.LOSS && entry.FOUND == deleted.FOUND && entry.TIME == deleted.TIME &&
                   entry.POINTS == deleted.POINTS && entry.AVG == deleted.AVG;
        };
        const auto begin = table.rows.begin();
        const auto end = begin + table.entryCount;
        const auto kept =
            std::stable_partition(begin, end, [&](const ScoreEntry& entry) { return !sameRow(entry); });
        std::fill(kept, end, ScoreEntry{});
        table.entryCount = static_cast<int>(kept - begin);
    }
}

namespace {

// True when the replacement took the place of the file named: the same one, or no file where there was none.
bool tookThePlaceOf(const Replacement& replacement, const FileIdentity& expected) {
    return replacement.displaced && replacement.displaced->outcome != FileRead::Outcome::Unreadable &&
           replacement.displaced->identity == expected;
}

} // namespace

void loadScoreTable(ScoreTable& table, const std::filesystem::path& file) {
    table = ScoreTable{};
    const FileRead read = readWholeFile(file, kLargestScoreFile);
    switch (read.outcome) {
    case FileRead::Outcome::Missing:
        // No file is the usual first run, not a failure worth a word: the table just stays empty.
        table.readFrom = read.identity;
        return;
    case FileRead::Outcome::Unreadable:
        table.fileCondition = ScoreFileCondition::Unread;
        throw RuntimeFailure(file.string() + ": " + read.problem +
                             "; the table starts empty, and no save will replace the file");
    case FileRead::Outcome::Read:
    case FileRead::Outcome::TooLarge:
        break;
    }
    const std::optional<std::string> fault = tableFromRead(read, table);
    table.readFrom = read.identity;
    if (!fault) return;
    // One too long to copy is never replaced, and the line says so rather than promise a copy.
    if (static_cast<std::uint64_t>(read.identity.size) > kLargestBackup) {
        throw RuntimeFailure(file.string() + " is damaged (" + *fault +
                             "): " + recordCount(table.entryCount) + " kept; longer than the " +
                             std::to_string(kLargestBackup) +
                             " bytes a backup keeps, so no save will replace it until it is moved away");
    }
    throw RuntimeFailure(file.string() + " is damaged (" + *fault + "): " + recordCount(table.entryCount) +
                         " kept, and the file is copied to " + backupFileOf(file).string() +
                         " before the next save replaces it");
}

void saveScoreTable(ScoreTable& table, const std::filesystem::path& file, const GameChanges& changes) {
    if (table.fileCondition == ScoreFileCondition::Unread) {
        throw RuntimeFailure(file.string() +
                             ": not replaced, since the game could not read it when it started");
    }
    const std::filesystem::path backup = backupFileOf(file);
    // From the read below to the rename, no other game's save comes between.
    const FileLock lock(file);
    // Before the save, so that what killed saves left can never be what stops this one (a full disk).
    removeAbandonedNewFiles(file);
    removeAbandonedNewFiles(backup);
    // What the save has to tell, said only once it is done, so that no line says what did not happen.
    std::vector<std::string> notices;
    if (lock.problem()) notices.push_back(*lock.problem());

    ScoreTable next = table;
    const FileRead now = readWholeFile(file, kLargestScoreFile);
    // A file that cannot be read now is never taken for the one read at the start, even where that was none.
    if (table.readFrom && (now.outcome == FileRead::Outcome::Unreadable || now.identity != *table.readFrom)) {
        if (now.outcome == FileRead::Outcome::Unreadable) {
            throw RuntimeFailure(file.string() + ": " + now.problem +
                                 "; not replaced, since it changed after the game read it and cannot be read "
                                 "again");
        }
        // Another game saved since: its table is the one this game's result joins.
        next = ScoreTable{};
        if (const std::optional<std::string> fault = tableFromRead(now, next)) {
            notices.push_back(file.string() + " changed after the game read it and is damaged (" + *fault +
                              "): " + recordCount(next.entryCount) + " kept, and the file is copied to " +
                              backup.string() + " before this save replaces it");
        }
        redoChanges(next, changes);
    }
    checkNumbers(next, file);
    // Known before anything is written, so that a save that cannot replace the file leaves no backup of it.
    checkReplaceable(file);
    // The damaged file may hold more than the records that could be read: it is kept beside the new one,
    // and the new one is written only once the copy is safe.
    const std::optional<std::string> backupNote =
        next.fileCondition == ScoreFileCondition::Damaged
            ? keepBackupCopy(file, now.identity, kLargestBackup, backup)
            : std::nullopt;
    Replacement replacement = exchangeFile(file, scoreFileText(next), kLargestScoreFile);
    // A table that came from the file must have taken the place of the file it was merged into. Where
    // another game's save came between (one that held no lock this one holds), the file this one took the
    // place of holds that game's result: this game's changes are done to it, and it goes in again, taking the
    // place of this save's own first table. A third save between those two is more than a save without a
    // common lock can sort out: merging again could count a result twice, so the save says what happened.
    if (table.readFrom && !tookThePlaceOf(replacement, now.identity)) {
        const FileRead& displaced = *replacement.displaced;
        if (displaced.outcome == FileRead::Outcome::Unreadable) {
            notices.push_back(file.string() + ": another save put something in its place during this one (" +
                              displaced.problem + "), which this save replaced without merging");
        } else {
            notices.push_back(file.string() + ": another game saved it during this save; this game's " +
                              "result is merged into that game's table");
            next = ScoreTable{};
            if (const std::optional<std::string> fault = tableFromRead(displaced, next))
                notices.push_back(file.string() + " as the other game left it is damaged (" + *fault +
                                  "): " + recordCount(next.entryCount) + " kept");
            redoChanges(next, changes);
            checkNumbers(next, file);
            const FileIdentity first = replacement.identity;
            replacement = exchangeFile(file, scoreFileText(next), kLargestScoreFile);
            if (!tookThePlaceOf(replacement, first))
                notices.push_back(file.string() + ": yet another game saved it during this save, and " +
                                  "the result of that save may be missing from it");
        }
    }
    table = std::move(next);
    table.fileCondition = ScoreFileCondition::Sound;
    table.readFrom = replacement.identity;
    if (backupNote) notices.push_back(*backupNote);
    if (replacement.note) notices.push_back(*replacement.note);
    for (const std::string& notice : notices) reportNotice(kSaveStep, notice);
}

} // namespace delvaro
