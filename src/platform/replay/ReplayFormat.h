// The replay file: a text file of one record a line holding everything a session's course depended on.
//
//   DELVARO replay 1                     the first line: what the file is and the version of its format
//   # any text                           a note for people; skipped anywhere
//   scores missing | scores unreadable   the score file at the start: none, or one that could not be read,
//   scores N                             or N bytes, given by the data lines that follow,
//   data "..."                           one line of the file each (bytes as in a key, below)
//   clock HH:MM:SS.CC                    a reading of the time of day
//   wait MS FRAME KEY... [quit]          a wait for a key: when it ended, the picture, the keys that came
//   pause MICROS MS FRAME KEY... [quit]  a pause the game asked for, and the keys that came in it
//   poll MS FRAME KEY... [quit]          a look at the keyboard that does not wait
//   save begin | save end                the bracket around a save of the score file
//   end                                  the session ended; nothing follows
//
// MICROS is the pause's length in microseconds, to the nearest. MS counts the milliseconds from the start of
// the recording to the end of the call. FRAME is the picture
// the call showed: 16 hexadecimal digits of the 64-bit FNV-1a hash of the screen's 640 x 480 colour
// numbers, row by row from the top left. A KEY is the key in the PC form, each byte written as itself when
// it is a printable ASCII character other than \ and as \xHH otherwise (Up is \x00H). quit says the window
// was closed, or the program told to stop, during that call. A file without its end record was cut short.
#pragma once

#include "platform/Backend.h"
#include "platform/KeyBuffer.h"
#include "platform/Screen.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace delvaro::replay {

inline constexpr int kReplayVersion = 1;
inline constexpr std::string_view kReplayMagic = "DELVARO replay";
// A session of many hours and a score file at the size the game stops reading at fit many times over.
inline constexpr std::size_t kLargestReplayFile = 32 * 1024 * 1024;

// The score file as the session found it at its start.
struct ScoresAtStart {
    enum class State { Missing, Unreadable, Present };
    State state = State::Missing;
    std::string bytes;

    bool operator==(const ScoresAtStart&) const = default;
};

struct ReplayEvent {
    enum class Kind { Clock, Wait, Pause, Poll, SaveBegin, SaveEnd, End };
    Kind kind = Kind::End;
    // The line of the file it was read from (0 for one not read from a file).
    int line = 0;
    TimeOfDay time;                     // Clock
    std::int64_t pauseMicroseconds = 0; // Pause: what the game asked for, to the nearest microsecond
    std::int64_t atMilliseconds = 0;    // Wait, Pause, Poll
    std::uint64_t frame = 0;            // Wait, Pause, Poll
    std::vector<Key> keys;              // Wait, Pause, Poll
    bool quit = false;                  // Wait, Pause, Poll

    bool operator==(const ReplayEvent& other) const;
};

struct Replay {
    ScoresAtStart scores;
    std::vector<ReplayEvent> events;
    // True when the last event is End; otherwise the recording was cut short before the line lastLine + 1.
    bool complete = false;
    int lastLine = 0;
};

// What is wrong with a replay, and on which line of its file.
struct ReplayProblem {
    int line = 0;
    std::string what;
};

struct ReplayRead {
    std::optional<Replay> replay; // empty when the file is refused
    ReplayProblem problem;
};

// A replay file, or the files of a playback, cannot be made or read; the text says why.
class ReplayFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads a replay from the file's bytes. A last line without its line end is taken as cut off by the end of
// the recording, and left out.
ReplayRead parseReplay(std::string_view text);

// The first lines of a replay: the format line, a note (one line, may be empty) and the score file.
std::string replayHeader(const ScoresAtStart& scores, std::string_view note);
// One event's line, with its line end.
std::string eventLine(const ReplayEvent& event);

// A key or other bytes as a replay writes them, and back; nothing when the text is not that form.
std::string encodeBytes(std::string_view bytes);
std::optional<std::string> decodeBytes(std::string_view text);

// A pause's length as a replay holds it: to the nearest microsecond.
std::int64_t microsecondsOf(double seconds);

// The FRAME of a picture.
std::uint64_t frameHash(const Screen::Pixels& pixels);

} // namespace delvaro::replay
