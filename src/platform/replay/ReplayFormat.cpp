// Reading and writing the replay file's lines (ReplayFormat.h says what each one holds).
#include "platform/replay/ReplayFormat.h"

#include "platform/HexText.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace delvaro::replay {

namespace {

// The score file is written a line of it per data line, and a line longer than this is split.
constexpr std::size_t kDataLineBytes = 64;

// The backslash and the double quote are never plain, since one begins an escape and the other
// closes a data line. A space is plain only where the caller says so: among words separated by
// blanks it would split one key into two.
bool isPlainByte(unsigned char byte, bool spaceToo) {
    if (byte == '\\' || byte == '"') return false;
    return (byte > 32 && byte < 127) || (spaceToo && byte == 32);
}

// With spaceToo false, "A B" becomes A\x20B. Line ends are escaped too, so whatever the bytes are,
// the result stays on one line of the file.
std::string encode(std::string_view bytes, bool spaceToo) {
    std::string text;
    for (char character : bytes) {
        // A plain char may be signed, and a byte above 127 would then be negative in the range
        // checks and in the hexadecimal text.
        const auto byte = static_cast<unsigned char>(character);
        if (isPlainByte(byte, spaceToo)) {
            text += character;
        } else {
            text += "\\x";
            text += fixedHex(byte, 2);
        }
    }
    return text;
}

// An escape's digit, in either case.
int hexValue(char digit) {
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    return lowerHexValue(digit);
}

// Reads back what encode wrote, under the same spaceToo. A byte that encode would have escaped is
// refused when it stands there bare, and one bad place refuses the whole text.
std::optional<std::string> decode(std::string_view text, bool spaceToo) {
    std::string bytes;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte == '\\') {
            // An escape is four characters, so three must follow the backslash: in "\x4" the last
            // index asked for is 3 and the size is 3, which is refused before anything past the
            // end is read.
            if (at + 3 >= text.size()) return std::nullopt;
            if (text[at + 1] != 'x') return std::nullopt;
            const int high = hexValue(text[at + 2]);
            const int low = hexValue(text[at + 3]);
            if (high < 0 || low < 0) return std::nullopt;
            bytes += static_cast<char>(high * 16 + low);
            // Together with the loop's own step this passes the four characters of the escape.
            at += 3;
        } else if (isPlainByte(byte, spaceToo)) {
            bytes += static_cast<char>(byte);
        } else {
            return std::nullopt;
        }
    }
    return bytes;
}

// A word of the file as a message shows it: printable ASCII as it is, anything else as \xHH, at most 40
// bytes of it.
std::string shown(std::string_view word) {
    // A backslash stays as it is, so this text is for a reader's eyes and cannot be decoded again.
    std::string text;
    for (char character : word.substr(0, 40)) {
        const auto byte = static_cast<unsigned char>(character);
        if (byte >= 32 && byte < 127) {
            text += character;
        } else {
            text += "\\x";
            text += fixedHex(byte, 2);
        }
    }
    return text;
}

// A refusal that names what it could not take: the text in double quotes, then why. Messages
// are built by appending to one string: GCC 12 misjudges the copies of a chain of + on short strings once
// they are inlined (-Wrestrict at -O2 and above).
std::string quoted(std::string_view text, std::string_view why) {
    std::string message;
    message.reserve(text.size() + why.size() + 3);
    message += '"';
    message += text;
    message += "\" ";
    message += why;
    return message;
}

// Right for 0 to 99 only: 7 gives "07", but 100 would give a first character beyond '9'.
std::string twoDigits(int value) {
    return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

std::string frameText(std::uint64_t frame) {
    return fixedHex(frame, 16);
}

// A run of blanks separates as one does, and no word is ever empty, so callers may look at a
// word's first character unchecked. The words are views into the line and own nothing.
std::vector<std::string_view> wordsOf(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        const std::size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
        // Blanks at the end of the line leave start where at is, and that is not a word.
        if (at > start) words.push_back(line.substr(start, at - start));
    }
    return words;
}

template <class Number> std::optional<Number> wholeNumber(std::string_view text) {
    Number value{};
    // from_chars would take a minus for a signed type, so signs are turned away first; "-0" is
    // refused as well.
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number too large for the type sets ec, and in "12x" the reading stops at the x, short of
    // the end: both are refused, not cut down to what fits.
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<TimeOfDay> clockReading(std::string_view text) {
    // HH:MM:SS.CC
    if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') return std::nullopt;
    int parts[4] = {};
    // Where each pair of digits begins: "23:59:60.07" has them at 0, 3, 6 and 9 and gives 23, 59,
    // 60 and 7. The hundredths need no check of their range, as two digits cannot pass 99.
    const std::size_t starts[4] = {0, 3, 6, 9};
    for (int part = 0; part < 4; ++part) {
        const auto value = wholeNumber<int>(text.substr(starts[part], 2));
        if (!value) return std::nullopt;
        parts[part] = *value;
    }
    // A leap second reads as :60.
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 60) return std::nullopt;
    return TimeOfDay{parts[0], parts[1], parts[2], parts[3]};
}

std::optional<std::uint64_t> frameValue(std::string_view text) {
    // Written in lower case only, so that one picture has one spelling.
    return fixedHexValue(text, 16);
}

// Goes through the text once, line by line, and keeps its place in at_, so each Reader is good for
// one read(). The text must outlive it, since line_ and the words cut from it point into that
// text.
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    ReplayRead read();

  private:
    bool nextLine();
    // Blames the line last read. A caller that ran out of lines raises lineNumber_ first, so that
    // the message names the line where something was still expected.
    ReplayRead refuse(std::string what) const { return {std::nullopt, {lineNumber_, std::move(what)}}; }
    // This and readEvent return what is wrong, or nothing when the record was taken.
    std::optional<std::string> readScores(std::string_view word, const std::vector<std::string_view>& words,
                                          Replay& replay);
    std::optional<std::string> readEvent(const std::vector<std::string_view>& words,
                                         ReplayEvent& event) const;

    std::string_view text_;
    std::size_t at_ = 0;
    std::string_view line_;
    int lineNumber_ = 0;
};

bool Reader::nextLine() {
    const std::size_t end = text_.find('\n', at_);
    // A line without its line end is the last one, cut off while it was written.
    if (end == std::string_view::npos) return false;
    line_ = text_.substr(at_, end - at_);
    // Line ends of the "\r\n" kind are taken as well; without this the "\r" would stick to the
    // last word and spoil it.
    if (!line_.empty() && line_.back() == '\r') line_.remove_suffix(1);
    at_ = end + 1;
    ++lineNumber_;
    return true;
}

// Takes the scores line and, when it announces bytes, reads on through the data lines after it, so
// on return the Reader stands further down than the line it was called for.
std::optional<std::string> Reader::readScores(std::string_view word,
                                              const std::vector<std::string_view>& words, Replay& replay) {
    if (word != "scores" || words.size() != 2)
        return std::string(
            "the score file at the start (scores missing, scores unreadable or scores N) is missing");
    if (words[1] == "missing") {
        replay.scores.state = ScoresAtStart::State::Missing;
        return std::nullopt;
    }
    if (words[1] == "unreadable") {
        replay.scores.state = ScoresAtStart::State::Unreadable;
        return std::nullopt;
    }
    const auto size = wholeNumber<std::size_t>(words[1]);
    if (!size) return quoted(words[1], "is no byte count of the score file");
    if (*size > kLargestReplayFile) return std::string("the score file is larger than a replay can hold");
    replay.scores.state = ScoresAtStart::State::Present;
    std::string& bytes = replay.scores.bytes;
    // "scores 0" asks for no data line at all. For 100 bytes, lines of 64 and 36 end the loop
    // exactly at the count.
    while (bytes.size() < *size) {
        if (!nextLine()) {
            ++lineNumber_;
            return "the replay ends inside the score file's bytes (" + std::to_string(bytes.size()) + " of " +
                   std::to_string(*size) + ")";
        }
        // Comment lines may stand between data lines, but a blank line here is refused, unlike
        // between events.
        if (!line_.empty() && line_.front() == '#') continue;
        constexpr std::string_view kData = "data \"";
        // The length check keeps the one quote of a bare data " from serving as both the opening
        // and the closing one. The raw line is examined, not its words, because blanks inside the
        // quotes are bytes of the file.
        if (line_.size() < kData.size() + 1 || line_.substr(0, kData.size()) != kData || line_.back() != '"')
            return std::string("a data line (data \"...\") of the score file's bytes was expected");
        const auto part = decode(line_.substr(kData.size(), line_.size() - kData.size() - 1), true);
        // An empty part is refused too: replayHeader never writes one, and it would bring the
        // count no nearer.
        if (!part || part->empty())
            return std::string("the data line's bytes are not written as a replay writes them");
        bytes += *part;
        if (bytes.size() > *size)
            return "the data lines hold more than the " + std::to_string(*size) + " bytes announced";
    }
    return std::nullopt;
}

// Needs at least one word, which read() sees to by skipping blank lines. It checks one record by
// itself; the order of the records and of their times is left to read().
std::optional<std::string> Reader::readEvent(const std::vector<std::string_view>& words,
                                             ReplayEvent& event) const {
    using Kind = ReplayEvent::Kind;
    const std::string_view word = words[0];
    // Kept so that a mismatch during playback can name the record's line.
    event.line = lineNumber_;
    if (word == "end" || word == "save") {
        if (word == "end") {
            if (words.size() != 1) return std::string("end takes nothing after it");
            event.kind = Kind::End;
            return std::nullopt;
        }
        if (words.size() == 2 && words[1] == "begin") {
            event.kind = Kind::SaveBegin;
        } else if (words.size() == 2 && words[1] == "end") {
            event.kind = Kind::SaveEnd;
        } else {
            return std::string("save is followed by begin or end");
        }
        return std::nullopt;
    }
    if (word == "clock") {
        event.kind = Kind::Clock;
        const auto time = words.size() == 2 ? clockReading(words[1]) : std::nullopt;
        if (!time) return std::string("a clock reading is written HH:MM:SS.CC, a time of day");
        event.time = *time;
        return std::nullopt;
    }
    // Index of the word holding the time: wait and poll have it right after their name, a pause
    // has its length in between.
    std::size_t next = 1;
    if (word == "wait") {
        event.kind = Kind::Wait;
    } else if (word == "poll") {
        event.kind = Kind::Poll;
    } else if (word == "pause") {
        event.kind = Kind::Pause;
        const auto microseconds = words.size() > 1 ? wholeNumber<std::int64_t>(words[1]) : std::nullopt;
        if (!microseconds) return std::string("a pause needs its length in microseconds");
        event.pauseMicroseconds = *microseconds;
        next = 2;
    } else {
        return quoted(shown(word), "is not a record of a replay");
    }
    if (words.size() < next + 2)
        return std::string(word) + " needs the time it ended and the picture it showed";
    const auto at = wholeNumber<std::int64_t>(words[next]);
    if (!at) return quoted(shown(words[next]), "is not a time in milliseconds");
    event.atMilliseconds = *at;
    const auto frame = frameValue(words[next + 1]);
    if (!frame) return quoted(shown(words[next + 1]), "is not a picture's 16 hexadecimal digits");
    event.frame = *frame;
    for (std::size_t index = next + 2; index < words.size(); ++index) {
        // "quit" counts only as the last word. It cannot be mistaken for a key, being four
        // characters long, and anywhere earlier it is refused as one.
        if (words[index] == "quit" && index + 1 == words.size()) {
            event.quit = true;
            break;
        }
        const auto key = decode(words[index], false);
        // The word \x00H decodes to two bytes, the first of them 0, and is one key; "ab" is also
        // two bytes but is refused, as two keys are written as two words.
        const bool pcForm = key && (key->size() == 1 || (key->size() == 2 && key->front() == '\0'));
        if (!pcForm)
            return quoted(shown(words[index]),
                          "is not a key (one character, or character 0 and a scan code)");
        event.keys.push_back(*key);
    }
    if (event.keys.size() > KeyBuffer::kCapacity)
        return "more keys at once than the game's key buffer holds (" + std::to_string(KeyBuffer::kCapacity) +
               ")";
    return std::nullopt;
}

// The order is fixed: the heading, the score file, then the events up to the end record. The first
// problem found refuses the whole replay, but a missing end record is no problem here: the replay
// is returned with complete left false.
ReplayRead Reader::read() {
    if (text_.size() > kLargestReplayFile) return {std::nullopt, {1, "too large to be a replay"}};
    if (!nextLine()) {
        ++lineNumber_;
        return refuse(text_.empty() ? "empty, not a DELVARO replay" : "not a DELVARO replay");
    }
    {
        const auto words = wordsOf(line_);
        if (words.size() != 3 || words[0] != "DELVARO" || words[1] != "replay")
            return refuse("not a DELVARO replay");
        const auto version = wholeNumber<int>(words[2]);
        if (!version) return refuse("not a DELVARO replay");
        if (*version != kReplayVersion)
            return refuse("a replay of version " + std::string(words[2]) + ", and this game plays version " +
                          std::to_string(kReplayVersion));
    }
    Replay replay;
    bool scoresRead = false;
    std::int64_t lastTime = 0;
    while (nextLine()) {
        const auto words = wordsOf(line_);
        if (words.empty() || words[0].front() == '#') continue;
        // Stands after the skipping of blank lines and comments, so those may follow the end
        // record while another record may not.
        if (replay.complete) return refuse("the replay goes on after its end");
        if (!scoresRead) {
            if (auto problem = readScores(words[0], words, replay)) return refuse(*problem);
            scoresRead = true;
            continue;
        }
        ReplayEvent event;
        if (auto problem = readEvent(words, event)) return refuse(*problem);
        const bool timed = event.kind == ReplayEvent::Kind::Wait || event.kind == ReplayEvent::Kind::Pause ||
                           event.kind == ReplayEvent::Kind::Poll;
        // Clock readings, saves and the end are written without a time, so comparing theirs would
        // refuse good replays. Equal times pass: two polls may fall in the same millisecond.
        if (timed) {
            if (event.atMilliseconds < lastTime) return refuse("the time goes back");
            lastTime = event.atMilliseconds;
        }
        replay.complete = event.kind == ReplayEvent::Kind::End;
        replay.events.push_back(std::move(event));
    }
    // The last whole line; playback reports a replay that was cut short at the line after it.
    replay.lastLine = lineNumber_;
    if (!scoresRead) {
        ++lineNumber_;
        return refuse("the replay ends before the score file at its start");
    }
    return {std::move(replay), {}};
}

} // namespace

bool ReplayEvent::operator==(const ReplayEvent& other) const {
    // The line number is left out on purpose of the comparison: it tells where the event stood in
    // a file, not what happened.
    return kind == other.kind && time.hours == other.time.hours && time.minutes == other.time.minutes &&
           time.seconds == other.time.seconds && time.hundredths == other.time.hundredths &&
           pauseMicroseconds == other.pauseMicroseconds && atMilliseconds == other.atMilliseconds &&
           frame == other.frame && keys == other.keys && quit == other.quit;
}

ReplayRead parseReplay(std::string_view text) {
    return Reader(text).read();
}

std::string replayHeader(const ScoresAtStart& scores, std::string_view note) {
    std::string text = std::string(kReplayMagic) + " " + std::to_string(kReplayVersion) + "\n";
    // Encoding turns a line end in the note into \x0a, so that no part of the note can become a
    // record of its own.
    if (!note.empty()) text += "# " + encode(note, true) + "\n";
    switch (scores.state) {
    case ScoresAtStart::State::Missing:
        text += "scores missing\n";
        break;
    case ScoresAtStart::State::Unreadable:
        text += "scores unreadable\n";
        break;
    case ScoresAtStart::State::Present: {
        text += "scores " + std::to_string(scores.bytes.size()) + "\n";
        std::string_view rest = scores.bytes;
        while (!rest.empty()) {
            // A piece runs through its line end: with the first '\n' at index 5 it is 6 bytes,
            // with it at 99 it is held to 64. When there is none, npos + 1 wraps round to 0, and
            // the next line takes what is left, again up to 64. The length is therefore never 0
            // here, and the loop ends.
            std::size_t length = std::min(rest.find('\n') + 1, kDataLineBytes);
            if (length == 0 || length > rest.size()) length = std::min(rest.size(), kDataLineBytes);
            text += "data \"" + encode(rest.substr(0, length), true) + "\"\n";
            rest.remove_prefix(length);
        }
        break;
    }
    }
    return text;
}

// Must stay in step with readEvent, which reads these lines back. A wait that ended at 1500 with
// the keys "a" and space is written as wait 1500, the picture's 16 digits, then a and \x20.
std::string eventLine(const ReplayEvent& event) {
    using Kind = ReplayEvent::Kind;
    std::string line;
    switch (event.kind) {
    case Kind::End:
        return "end\n";
    case Kind::SaveBegin:
        return "save begin\n";
    case Kind::SaveEnd:
        return "save end\n";
    case Kind::Clock:
        return "clock " + twoDigits(event.time.hours) + ":" + twoDigits(event.time.minutes) + ":" +
               twoDigits(event.time.seconds) + "." + twoDigits(event.time.hundredths) + "\n";
    case Kind::Wait:
        line = "wait";
        break;
    case Kind::Poll:
        line = "poll";
        break;
    case Kind::Pause:
        line = "pause " + std::to_string(event.pauseMicroseconds);
        break;
    }
    // Reached by wait, poll and pause alone; the other kinds have returned their whole line above.
    line += ' ';
    line += std::to_string(event.atMilliseconds);
    line += ' ';
    line += frameText(event.frame);
    for (const Key& key : event.keys) {
        line += ' ';
        line += encode(key, false);
    }
    // Must come after the keys, the one place where readEvent accepts it.
    if (event.quit) line += " quit";
    return line + "\n";
}

std::string encodeBytes(std::string_view bytes) {
    // Spaces are escaped, so the result can stand as a single word among others.
    return encode(bytes, false);
}

std::optional<std::string> decodeBytes(std::string_view text) {
    return decode(text, false);
}

std::int64_t microsecondsOf(double seconds) {
    // Rounded, not cut off, so that a product falling just under a whole number does not lose a
    // microsecond: 0.25 gives 250000. Recording and playback both convert through here, which lets
    // playback compare the two lengths for equality.
    return static_cast<std::int64_t>(std::llround(seconds * 1e6));
}

std::uint64_t frameHash(const Screen::Pixels& pixels) {
    // FNV-1a in 64 bits, the product wrapping round as unsigned numbers do. The result depends on
    // the order of the pixels, and replays hold it: another constant, order or pixel type would
    // make playback refuse the pictures of replays already recorded.
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (std::uint8_t pixel : pixels) {
        hash ^= pixel;
        hash *= 0x100000001b3u;
    }
    return hash;
}

} // namespace delvaro::replay
