// The playback backend: each call of the game takes the replay's next event, which must be of its kind.
#include "platform/replay/PlaybackBackend.h"

#include "platform/Failure.h"

#include "platform/SystemFiles.h"

#include <algorithm>
#include <utility>

namespace delvaro::replay {

namespace {

// What the game asked for, and what the replay held instead, for the message of a mismatch.
std::string_view askedFor(ReplayEvent::Kind kind) {
    switch (kind) {
    case ReplayEvent::Kind::Clock:
        return "the game read the clock";
    case ReplayEvent::Kind::Wait:
        return "the game waited for a key";
    case ReplayEvent::Kind::Pause:
        return "the game paused";
    case ReplayEvent::Kind::Poll:
        return "the game looked for a key without waiting";
    case ReplayEvent::Kind::SaveBegin:
        return "the game began to save the score file";
    case ReplayEvent::Kind::SaveEnd:
        return "the game finished saving the score file";
    case ReplayEvent::Kind::End:
        return "the game ended";
    }
    return "";
}

std::string_view heldInstead(ReplayEvent::Kind kind) {
    switch (kind) {
    case ReplayEvent::Kind::Clock:
        return "a clock reading";
    case ReplayEvent::Kind::Wait:
        return "a wait for a key";
    case ReplayEvent::Kind::Pause:
        return "a pause";
    case ReplayEvent::Kind::Poll:
        return "a look for a key";
    case ReplayEvent::Kind::SaveBegin:
        return "the beginning of a save";
    case ReplayEvent::Kind::SaveEnd:
        return "the end of a save";
    case ReplayEvent::Kind::End:
        return "the end of the session";
    }
    return "";
}

} // namespace

PlaybackBackend::PlaybackBackend(Backend& inner, Replay replay, double speed, std::function<double()> now)
    : inner_(inner), replay_(std::move(replay)), speed_(speed), now_(std::move(now)), startedAt_(now_()) {}

void PlaybackBackend::takeViewerKeys() {
    while (!viewerKeys_.empty()) {
        const Key key = viewerKeys_.pop();
        // Esc or Q stops the playback; the viewer's other keys do nothing.
        if (key == "\x1b" || key == "q" || key == "Q")
            throw PlaybackStopped{PlaybackStopped::Why::ViewerStopped};
    }
}

void PlaybackBackend::remember(const Screen& screen) {
    if (!shownValid_ || !samePixels(shown_.pixels(), screen.pixels())) shown_ = screen;
    shownValid_ = true;
}

void PlaybackBackend::keepPace(const Screen& screen, std::int64_t atMilliseconds) {
    const double due = startedAt_ + static_cast<double>(atMilliseconds) / 1000.0 / speed_;
    try {
        for (;;) {
            const double left = due - now_();
            if (left <= 0) {
                // Behind the recorded pace (or right on it): the picture is shown all the same.
                inner_.pollEvents(screen, viewerKeys_);
                takeViewerKeys();
                return;
            }
            inner_.pauseFor(screen, viewerKeys_, std::min(left, kLongestSleep));
            takeViewerKeys();
        }
    } catch (const QuitRequested&) {
        throw PlaybackStopped{PlaybackStopped::Why::WindowClosed};
    }
}

void PlaybackBackend::endCutShort() {
    hold(ReplayProblem{replay_.lastLine + 1, "the replay ends here: it was cut short"});
    throw PlaybackStopped{PlaybackStopped::Why::CutShort};
}

void PlaybackBackend::holdLastPicture() {
    hold(std::nullopt);
}

void PlaybackBackend::hold(const std::optional<ReplayProblem>& cutShort) {
    if (onEnded) onEnded(cutShort);
    try {
        // Keys the viewer typed before the end are not the key that ends the hold.
        inner_.pollEvents(shown_, viewerKeys_);
        viewerKeys_.clear();
        while (viewerKeys_.empty()) inner_.waitForKey(shown_, viewerKeys_);
    } catch (const QuitRequested&) {
        // Closing the window ends the hold as a key does.
    }
}

const ReplayEvent& PlaybackBackend::take(ReplayEvent::Kind wanted) {
    if (next_ >= replay_.events.size()) endCutShort();
    const ReplayEvent& event = replay_.events[next_];
    if (event.kind != wanted) {
        throw ReplayMismatch(event.line, std::string(askedFor(wanted)) + " where the replay has " +
                                             std::string(heldInstead(event.kind)));
    }
    ++next_;
    return event;
}

void PlaybackBackend::play(const ReplayEvent& event, const Screen& screen, KeyBuffer& keys) {
    if (!hashedValid_ || !samePixels(hashed_, screen.pixels())) {
        hashed_ = screen.pixels();
        hashedFrame_ = frameHash(hashed_);
        hashedValid_ = true;
    }
    if (hashedFrame_ != event.frame)
        throw ReplayMismatch(event.line, "the game showed another picture than the one recorded");
    remember(screen);
    keepPace(screen, event.atMilliseconds);
    for (const Key& key : event.keys) {
        if (!keys.push(key))
            throw ReplayMismatch(event.line, "the game's key buffer has no room for the keys");
    }
    // The window was closed there in the recorded session: the game ends as it did then.
    if (event.quit) throw QuitRequested{};
}

void PlaybackBackend::pollEvents(const Screen& screen, KeyBuffer& keys) {
    play(take(ReplayEvent::Kind::Poll), screen, keys);
}

void PlaybackBackend::waitForKey(const Screen& screen, KeyBuffer& keys) {
    const ReplayEvent& event = take(ReplayEvent::Kind::Wait);
    play(event, screen, keys);
    keepRequested_ = event.keys.empty();
}

bool PlaybackBackend::takeKeepRequest() {
    return std::exchange(keepRequested_, false);
}

void PlaybackBackend::pauseFor(const Screen& screen, KeyBuffer& keys, double seconds) {
    const ReplayEvent& event = take(ReplayEvent::Kind::Pause);
    if (const std::int64_t asked = microsecondsOf(seconds); asked != event.pauseMicroseconds) {
        throw ReplayMismatch(event.line, "the game paused for " + std::to_string(asked) +
                                             " microseconds where the replay has a pause of " +
                                             std::to_string(event.pauseMicroseconds));
    }
    play(event, screen, keys);
}

TimeOfDay PlaybackBackend::timeOfDay() {
    return take(ReplayEvent::Kind::Clock).time;
}

void PlaybackBackend::soundBell() {
    inner_.soundBell();
}

void PlaybackBackend::beginScoreSave() {
    take(ReplayEvent::Kind::SaveBegin);
}

void PlaybackBackend::endScoreSave() {
    take(ReplayEvent::Kind::SaveEnd);
}

void PlaybackBackend::finishGame() {
    if (next_ >= replay_.events.size()) endCutShort();
    const ReplayEvent& event = replay_.events[next_];
    if (event.kind != ReplayEvent::Kind::End) {
        throw ReplayMismatch(event.line, std::string(askedFor(ReplayEvent::Kind::End)) +
                                             " where the replay has " + std::string(heldInstead(event.kind)));
    }
    ++next_;
}

PlaybackScores::PlaybackScores(const ScoresAtStart& scores, const std::string& fileName) {
    std::string base;
    SystemError error;
    // Held while the playback lives, so that the next playback's clearing of those a killed one left passes
    // it by.
    folder_ = makeHeldTemporaryFolder("delvaro-replay-", base, folderLock_, error);
    if (error) throw ReplayFileError(base + ": no folder for the playback: " + error.message());
    file_ = folder_ / fileName;
    switch (scores.state) {
    case ScoresAtStart::State::Missing:
        return;
    case ScoresAtStart::State::Unreadable:
        // A folder under the score file's name cannot be read as one, as the file then could not.
        error = makeOwnFolder(file_);
        if (!error) return;
        break;
    case ScoresAtStart::State::Present: {
        const int descriptor = createExclusiveFile(file_, true, error);
        if (descriptor < 0) break;
        error = writeAllTo(descriptor, scores.bytes);
        const SystemError closed = closeFile(descriptor);
        if (!error) error = closed;
        if (!error) return;
        break;
    }
    }
    removeFolderTree(folder_);
    releaseFolderHold(folderLock_);
    throw ReplayFileError(file_.string() + ": " + error.message());
}

PlaybackScores::~PlaybackScores() {
    removeFolderTree(folder_);
    releaseFolderHold(folderLock_);
}

} // namespace delvaro::replay
