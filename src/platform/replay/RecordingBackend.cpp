// The recording backend: every call goes to the backend it wraps, and what came back is written down.
#include "platform/replay/RecordingBackend.h"

#include "platform/Failure.h"
#include "platform/FileService.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace delvaro::replay {

namespace {

std::string reasonOf(int error) {
    return std::generic_category().message(error);
}

std::string randomName() {
    std::uint64_t value = 0;
    if (::getentropy(&value, sizeof value) != 0) {
        // O_EXCL keeps a name that meets another from doing harm; the clock and the process make it rare.
        value = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                (static_cast<std::uint64_t>(::getpid()) << 40);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string digits;
    for (int digit = 0; digit < 16; ++digit, value >>= 4) digits += kHex[value & 0xFu];
    return digits;
}

// A file already under the name is replaced only when it is a replay itself (or a link, which is replaced
// and not followed): a slip of the hand must not cost the player the score file or anything else.
void checkReplaceable(const std::filesystem::path& file) {
    struct stat entry {};
    if (::lstat(file.c_str(), &entry) != 0) {
        if (errno == ENOENT) return;
        throw ReplayFileError(reasonOf(errno));
    }
    if (S_ISLNK(entry.st_mode)) return;
    if (S_ISDIR(entry.st_mode)) throw ReplayFileError(reasonOf(EISDIR));
    if (!S_ISREG(entry.st_mode)) throw ReplayFileError("not a regular file, and not replaced");
    const FileRead read = readWholeFile(file, kReplayMagic.size());
    const bool isReplay =
        (read.outcome == FileRead::Outcome::Read || read.outcome == FileRead::Outcome::TooLarge) &&
        read.bytes == kReplayMagic;
    if (!isReplay) throw ReplayFileError("a file that is not a replay is already there, and is not replaced");
}

} // namespace

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

ScoresAtStart readScoresAtStart(const std::filesystem::path& file, std::size_t largest) {
    const FileRead read = readWholeFile(file, largest + 1);
    ScoresAtStart scores;
    switch (read.outcome) {
    case FileRead::Outcome::Missing:
        scores.state = ScoresAtStart::State::Missing;
        break;
    case FileRead::Outcome::Unreadable:
        scores.state = ScoresAtStart::State::Unreadable;
        break;
    case FileRead::Outcome::Read:
    case FileRead::Outcome::TooLarge:
        scores.state = ScoresAtStart::State::Present;
        scores.bytes = read.bytes;
        break;
    }
    return scores;
}

int createReplayFile(const std::filesystem::path& file) {
    checkReplaceable(file);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path name = file;
        name += ".tmp-" + randomName();
        const int descriptor =
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
        if (descriptor < 0) {
            if (errno == EEXIST) continue;
            throw ReplayFileError(reasonOf(errno));
        }
        if (::rename(name.c_str(), file.c_str()) != 0) {
            const int error = errno;
            ::close(descriptor);
            ::unlink(name.c_str());
            throw ReplayFileError(reasonOf(error));
        }
        return descriptor;
    }
    throw ReplayFileError(reasonOf(EEXIST));
}

RecordingBackend::RecordingBackend(Backend& inner, int replayFile, const ScoresAtStart& scores,
                                   std::string_view note, std::function<double()> now)
    : inner_(inner), file_(replayFile), now_(std::move(now)), startedAt_(now_()) {
    write(replayHeader(scores, note));
}

RecordingBackend::~RecordingBackend() {
    if (file_ >= 0) ::close(file_);
}

void RecordingBackend::write(const std::string& line) {
    if (file_ < 0) return;
    // Straight to the file, a line at a time: what the game has done is on disk whatever happens next.
    std::string_view rest = line;
    while (!rest.empty()) {
        const ssize_t count = ::write(file_, rest.data(), rest.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            failure_ = reasonOf(errno);
            ::close(file_);
            file_ = -1;
            return;
        }
        rest.remove_prefix(static_cast<std::size_t>(count));
    }
}

std::uint64_t RecordingBackend::frameOf(const Screen& screen) {
    if (!hashedValid_ || !samePixels(screen.pixels(), hashed_)) {
        hashed_ = screen.pixels();
        hashedFrame_ = frameHash(hashed_);
        hashedValid_ = true;
    }
    return hashedFrame_;
}

template <class Call>
void RecordingBackend::recordCall(ReplayEvent event, const Screen& screen, KeyBuffer& keys, Call&& call) {
    const std::size_t waiting = keys.size();
    const auto note = [&] {
        // The picture the call showed, which it left as it was: digested after it, so that the frame is on
        // the screen first.
        event.frame = frameOf(screen);
        event.atMilliseconds = static_cast<std::int64_t>(std::floor((now_() - startedAt_) * 1000.0));
        // A backend only adds keys: those beyond the ones already waiting came during the call.
        KeyBuffer arrived = keys;
        for (std::size_t index = 0; index < waiting; ++index) arrived.pop();
        while (!arrived.empty()) event.keys.push_back(arrived.pop());
        write(eventLine(event));
    };
    try {
        call();
    } catch (const QuitRequested&) {
        event.quit = true;
        note();
        throw;
    }
    note();
}

void RecordingBackend::pollEvents(const Screen& screen, KeyBuffer& keys) {
    ReplayEvent event;
    event.kind = ReplayEvent::Kind::Poll;
    recordCall(std::move(event), screen, keys, [&] { inner_.pollEvents(screen, keys); });
}

void RecordingBackend::waitForKey(const Screen& screen, KeyBuffer& keys) {
    ReplayEvent event;
    event.kind = ReplayEvent::Kind::Wait;
    recordCall(std::move(event), screen, keys, [&] { inner_.waitForKey(screen, keys); });
}

void RecordingBackend::pauseFor(const Screen& screen, KeyBuffer& keys, double seconds) {
    ReplayEvent event;
    event.kind = ReplayEvent::Kind::Pause;
    event.pauseMicroseconds = microsecondsOf(seconds);
    recordCall(std::move(event), screen, keys, [&] { inner_.pauseFor(screen, keys, seconds); });
}

TimeOfDay RecordingBackend::timeOfDay() {
    ReplayEvent event;
    event.kind = ReplayEvent::Kind::Clock;
    event.time = inner_.timeOfDay();
    write(eventLine(event));
    return event.time;
}

void RecordingBackend::soundBell() {
    // An output: the playback rings it where the game does.
    inner_.soundBell();
}

void RecordingBackend::beginScoreSave() {
    ReplayEvent event;
    event.kind = ReplayEvent::Kind::SaveBegin;
    write(eventLine(event));
    inner_.beginScoreSave();
}

void RecordingBackend::describeScoreSave(std::string_view changes) {
    // Nothing the game's course depends on: the playback keeps no journal of saves.
    inner_.describeScoreSave(changes);
}

void RecordingBackend::endScoreSave() {
    inner_.endScoreSave();
    ReplayEvent event;
    event.kind = ReplayEvent::Kind::SaveEnd;
    write(eventLine(event));
}

void RecordingBackend::finish() {
    ReplayEvent event;
    event.kind = ReplayEvent::Kind::End;
    write(eventLine(event));
    if (file_ >= 0 && ::close(file_) != 0 && !failure_) failure_ = reasonOf(errno);
    file_ = -1;
}

} // namespace delvaro::replay
