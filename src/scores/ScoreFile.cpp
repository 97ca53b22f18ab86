// The score file DELVARO.Dat: its field reader, its writer, and a save that never leaves half a file.
#include "scores/ScoreFile.h"

#include "platform/DecimalNumber.h"
#include "platform/Failure.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace delvaro {

namespace {

constexpr char kEndOfData = 26; // Ctrl-Z ends the data wherever it stands.

RuntimeFailure systemFailure(const std::filesystem::path& file, int error) {
    return RuntimeFailure(file.string() + ": " + std::generic_category().message(error));
}

// Reads the file field by field. A line end separates fields as a comma does, so a record may run on over
// several lines; it ends at CR, CR LF or a lone LF.
class FieldReader {
  public:
    explicit FieldReader(std::string_view text) : text_(text.substr(0, text.find(kEndOfData))) {}

    bool atEnd() const { return position_ >= text_.size(); }

    // False when the data ended before the field.
    bool readName(std::string& name) {
        skip(" ");
        if (atEnd()) return false;
        if (text_[position_] == '"') {
            // Quoted: the bytes up to the next quote, commas and spaces included.
            const std::size_t close = text_.find('"', position_ + 1);
            const std::size_t stop = close == std::string_view::npos ? text_.size() : close;
            name.assign(text_.substr(position_ + 1, stop - position_ - 1));
            position_ = close == std::string_view::npos ? stop : stop + 1;
        } else {
            skip(" \t");
            const std::size_t start = position_;
            while (!atEnd() && !atSeparator()) ++position_;
            std::string_view bare = text_.substr(start, position_ - start);
            while (!bare.empty() && bare.back() == ' ') bare.remove_suffix(1);
            name.assign(bare);
        }
        finishField();
        return true;
    }

    bool readNumber(float& value) {
        skip(" \t");
        if (atEnd()) return false;
        const std::size_t start = position_;
        while (!atEnd() && !atSeparator() && text_[position_] != ' ') ++position_;
        value = numberFrom(text_.substr(start, position_ - start));
        finishField();
        return true;
    }

  private:
    bool atSeparator() const {
        const char byte = text_[position_];
        return byte == ',' || byte == '\r' || byte == '\n';
    }

    void skip(std::string_view bytes) {
        while (!atEnd() && bytes.find(text_[position_]) != std::string_view::npos) ++position_;
    }

    // Passes over whatever stands between a field's value and its separator (blanks, stray text), then the
    // separator itself: a comma, CR, CR LF or LF.
    void finishField() {
        while (!atEnd() && !atSeparator()) ++position_;
        if (atEnd()) return;
        const char separator = text_[position_++];
        if (separator == '\r' && !atEnd() && text_[position_] == '\n') ++position_;
    }

    // A decimal number as the game writes it (3, -5, .001, 1.234568E+07), with a leading + (even before the
    // minus) or a D exponent also taken; an empty field or text reads as 0, a value beyond a single's range
    // as the largest single, one too small for a single as 0.
    static float numberFrom(std::string_view field) {
        if (!field.empty() && field.front() == '+') {
            field.remove_prefix(1);
            if (!field.empty() && field.front() == '+') return 0;
        }
        const DecimalNumber number = scanDecimalNumber(field);
        if (number.length == 0 || number.range == DecimalRange::TooSmall) return 0;
        return number.value;
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

bool readRecord(FieldReader& reader, ScoreEntry& entry) {
    return reader.readName(entry.NAME) && reader.readNumber(entry.WIN) && reader.readNumber(entry.LOSS) &&
           reader.readNumber(entry.FOUND) && reader.readNumber(entry.TIME) &&
           reader.readNumber(entry.POINTS) && reader.readNumber(entry.AVG);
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
    // Closes now, reporting the error that close itself can bring (a delayed write error, for one).
    int close() {
        const int result = ::close(descriptor_);
        descriptor_ = -1;
        return result;
    }

  private:
    int descriptor_;
};

// The whole file, or nothing when it does not exist.
std::optional<std::string> readWholeFile(const std::filesystem::path& file) {
    FileDescriptor input(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!input.isOpen()) {
        if (errno == ENOENT) return std::nullopt;
        throw systemFailure(file, errno);
    }
    std::string bytes;
    char buffer[8192];
    for (;;) {
        const ssize_t count = ::read(input.get(), buffer, sizeof buffer);
        if (count == 0) break;
        if (count < 0) {
            if (errno == EINTR) continue;
            throw systemFailure(file, errno);
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return bytes;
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

// Fills the new file and puts it in the old one's place; the result is 0 or the system's error number.
int replaceWithNewFile(FileDescriptor& output, const std::filesystem::path& temporary,
                       const std::filesystem::path& file, std::string_view bytes) {
    if (const int error = writeAll(output.get(), bytes); error != 0) return error;
    if (::fsync(output.get()) != 0) return errno;
    if (output.close() != 0) return errno;
    if (::rename(temporary.c_str(), file.c_str()) != 0) return errno;
    return 0;
}

// Replaces the file's contents so that at every moment the file on disk is either the old one or the new
// one whole: the bytes go to a new file beside it, are flushed to the disk, and the new file is renamed over
// the old. When anything fails the new file is removed and the old one stays as it was.
void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes) {
    // A score file that the game could not open for writing (read-only, a directory) is left alone, even
    // where the directory would let a rename replace it.
    struct stat oldStatus {};
    bool oldFileExists = false;
    {
        FileDescriptor probe(::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (probe.isOpen()) {
            oldFileExists = ::fstat(probe.get(), &oldStatus) == 0;
        } else if (errno != ENOENT) {
            throw systemFailure(file, errno);
        }
    }

    std::filesystem::path temporary = file;
    temporary += ".tmp-" + std::to_string(::getpid());
    FileDescriptor output(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0666));
    if (!output.isOpen()) throw systemFailure(file, errno);
    // The new file keeps the old one's permissions.
    if (oldFileExists) (void)::fchmod(output.get(), oldStatus.st_mode & 07777);

    if (const int error = replaceWithNewFile(output, temporary, file, bytes); error != 0) {
        if (output.isOpen()) output.close();
        ::unlink(temporary.c_str());
        throw systemFailure(file, error);
    }

    // The rename itself lasts only once the directory is on the disk too.
    std::filesystem::path directory = file.parent_path();
    if (directory.empty()) directory = ".";
    FileDescriptor folder(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen()) throw systemFailure(directory, errno);
    if (::fsync(folder.get()) != 0 && errno != EINVAL && errno != ENOTSUP)
        throw systemFailure(directory, errno);
}

// A save killed part-way leaves its new file behind under the name of the process that wrote it. Once
// that process is gone the file can never be renamed into place, so the next save clears it away; a game
// still running in the same directory keeps its own.
void removeAbandonedNewFiles(const std::filesystem::path& file) {
    const std::string prefix = file.filename().string() + ".tmp-";
    std::filesystem::path directory = file.parent_path();
    if (directory.empty()) directory = ".";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        pid_t writer = 0;
        const char* digits = name.data() + prefix.size();
        const auto [end, status] = std::from_chars(digits, name.data() + name.size(), writer);
        if (status != std::errc{} || end != name.data() + name.size() || writer <= 0) continue;
        if (writer == ::getpid() || ::kill(writer, 0) == 0 || errno != ESRCH) continue;
        std::error_code ignored;
        std::filesystem::remove(entry.path(), ignored);
    }
}

} // namespace

std::string scoreFileText(const ScoreTable& table) {
    std::string text;
    for (int r = 0; r < table.entryCount; ++r) {
        const ScoreEntry& entry = table.rows[static_cast<std::size_t>(r)];
        text += '"';
        text += entry.NAME;
        text += '"';
        for (float value : {entry.WIN, entry.LOSS, entry.FOUND, entry.TIME, entry.POINTS, entry.AVG}) {
            text += ',';
            text += singleDigits(value);
        }
        text += "\r\n";
    }
    return text;
}

void parseScoreFileText(std::string_view text, ScoreTable& table) {
    table = ScoreTable{};
    FieldReader reader(text);
    // Records past the tenth have no row to go to and are not read.
    while (!reader.atEnd() && table.entryCount < ScoreTable::tableCapacity) {
        ScoreEntry entry;
        if (!readRecord(reader, entry)) {
            table.loadedFromDamagedFile = true;
            throw RuntimeFailure("the data ends inside record " + std::to_string(table.entryCount + 1));
        }
        table.rows[static_cast<std::size_t>(table.entryCount)] = std::move(entry);
        ++table.entryCount;
    }
}

void loadScoreTable(ScoreTable& table, const std::filesystem::path& file) {
    table = ScoreTable{};
    // No file is the usual first run, not a failure worth a word: the table just stays empty.
    const std::optional<std::string> bytes = readWholeFile(file);
    if (!bytes) return;
    try {
        parseScoreFileText(*bytes, table);
    } catch (const RuntimeFailure& failure) {
        throw RuntimeFailure(file.string() + ": " + failure.what());
    }
}

void saveScoreTable(ScoreTable& table, const std::filesystem::path& file) {
    if (table.loadedFromDamagedFile) {
        // The damaged file may hold more than the records that could be read: it is kept beside the new one.
        if (const std::optional<std::string> damaged = readWholeFile(file)) {
            std::filesystem::path backup = file;
            backup += ".bak";
            writeFileAtomically(backup, *damaged);
        }
    }
    writeFileAtomically(file, scoreFileText(table));
    table.loadedFromDamagedFile = false;
    removeAbandonedNewFiles(file);
}

} // namespace delvaro
