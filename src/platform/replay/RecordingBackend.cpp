// The recording backend: every call goes to the backend it wraps, and what came back is written down.
#include "platform/replay/RecordingBackend.h"

#include "platform/Failure.h"
#include "platform/FileService.h"
#include "platform/SystemFiles.h"

#include <cerrno>
#include <cmath>

namespace delvaro::replay {

namespace {

std::string reasonOf(const SystemError& error) {
    return error.message();
}

// A file already under the name is replaced only when it is a replay itself (or a link, which is replaced
// and not followed): a slip of the hand must not cost the player the score file or anything else.
void checkReplaceable(const std::filesystem::path& file) {
    SystemError error;
    switch (entryKindOf(file, error)) {
    case EntryKind::Missing:
    case EntryKind::Link:
        return;
    case EntryKind::Directory:
        throw ReplayFileError(reasonOf(errorOfNumber(EISDIR)));
    case EntryKind::Other:
        if (error) throw ReplayFileError(reasonOf(error));
        throw ReplayFileError("not a regular file, and not replaced");
    case EntryKind::Regular:
        break;
    }
    const FileRead read = readWholeFile(file, kReplayMagic.size());
    const bool isReplay =
        (read.outcome == FileRead::Outcome::Read || read.outcome == FileRead::Outcome::TooLarge) &&
        read.bytes == kReplayMagic;
    if (!isReplay) throw ReplayFileError("a file that is not a replay is already there, and is not replaced");
}

} // namespace

double steadySeconds() {
    return steadyClockSeconds();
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
        const std::filesystem::path name = newFileNameBeside(file);
        SystemError error;
        const int descriptor = createExclusiveFile(name, false, error);
        if (descriptor < 0) {
            if (error.nameTaken()) continue;
            throw ReplayFileError(reasonOf(error));
        }
        if (const SystemError renamed = renameOver(name, file)) {
            closeFile(descriptor);
            removeEntry(name);
            throw ReplayFileError(reasonOf(renamed));
        }
        return descriptor;
    }
    throw ReplayFileError(reasonOf(errorOfNumber(EEXIST)));
}

RecordingBackend::RecordingBackend(Backend& inner, int replayFile, const ScoresAtStart& scores,
                                   std::string_view note, std::function<double()> now)
    : inner_(inner), file_(replayFile), now_(std::move(now)), startedAt_(now_()) {
    write(replayHeader(scores, note));
}

RecordingBackend::~RecordingBackend() {
    if (file_ >= 0) closeFile(file_);
}

void RecordingBackend::write(const std::string& line) {
    if (file_ < 0) return;
    // Straight to the file, a line at a time: what the game has done is on disk whatever happens next.
    if (const SystemError error = writeAllTo(file_, line)) {
        failure_ = reasonOf(error);
        closeFile(file_);
        file_ = -1;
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
    if (file_ >= 0) {
        if (const SystemError error = closeFile(file_); error && !failure_) failure_ = reasonOf(error);
    }
    file_ = -1;
}

} // namespace delvaro::replay
