// The playback backend: each call of the game takes the replay's next event, which must be of its kind.
#include "platform/replay/PlaybackBackend.h"

#include "platform/Failure.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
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

std::string systemReason(int error) {
    return std::generic_category().message(error);
}

// Removes a folder and everything in it, links as links (never what they lead to). Plain POSIX calls, as
// the file service makes: std::filesystem's removal would weigh on the browser's download.
void removeFolder(const std::string& folder) {
    if (DIR* listing = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(listing)) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            const std::string path = folder + "/" + std::string(name);
            struct stat status {};
            if (::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
                removeFolder(path);
            } else {
                ::unlink(path.c_str());
            }
        }
        ::closedir(listing);
    }
    ::rmdir(folder.c_str());
}

constexpr std::string_view kFolderMark = "delvaro-replay-";

// Each playback holds a lock on its folder while it lives; a killed one's lock goes with it. The result is
// the descriptor that holds it, or -1 when the folder is not the player's own or is locked already.
int lockFolder(const std::string& folder, bool wait) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) return -1;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || status.st_uid != ::geteuid()) {
        ::close(descriptor);
        return -1;
    }
    while (::flock(descriptor, wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// The folders that playbacks killed part-way left in the temporary folder: the player's own, under the
// playbacks' name, and locked by no playback still running.
void removeAbandonedFolders(const std::string& base) {
    DIR* listing = ::opendir(base.c_str());
    if (listing == nullptr) return;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(kFolderMark) || name.size() != kFolderMark.size() + 6) continue;
        const std::string folder = base + "/" + std::string(name);
        const int lock = lockFolder(folder, false);
        if (lock < 0) continue;
        removeFolder(folder);
        ::close(lock);
    }
    ::closedir(listing);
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
    // The system's folder for temporary files, as TMPDIR names it when it names one.
    const char* named = std::getenv("TMPDIR");
    const std::string base = named != nullptr && named[0] == '/' ? named : "/tmp";
    removeAbandonedFolders(base);
    // Locked once made, and made again if another playback's clearing took it in between.
    for (int attempt = 0;; ++attempt) {
        std::string pattern = base + "/" + std::string(kFolderMark) + "XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            throw ReplayFileError(base + ": no folder for the playback: " + systemReason(errno));
        folderLock_ = lockFolder(pattern, true);
        struct stat held {};
        struct stat standing {};
        if (folderLock_ >= 0 && ::fstat(folderLock_, &held) == 0 &&
            ::lstat(pattern.c_str(), &standing) == 0 && held.st_ino == standing.st_ino &&
            held.st_dev == standing.st_dev) {
            folder_ = pattern;
            break;
        }
        if (folderLock_ >= 0) ::close(folderLock_);
        folderLock_ = -1;
        if (attempt == 100)
            throw ReplayFileError(base + ": no folder for the playback: " + systemReason(EEXIST));
    }
    file_ = folder_ / fileName;
    switch (scores.state) {
    case ScoresAtStart::State::Missing:
        return;
    case ScoresAtStart::State::Unreadable:
        // A folder under the score file's name cannot be read as one, as the file then could not.
        if (::mkdir(file_.c_str(), 0700) != 0) break;
        return;
    case ScoresAtStart::State::Present: {
        const int descriptor =
            ::open(file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        if (descriptor < 0) break;
        std::string_view rest = scores.bytes;
        while (!rest.empty()) {
            const ssize_t count = ::write(descriptor, rest.data(), rest.size());
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) break;
            rest.remove_prefix(static_cast<std::size_t>(count));
        }
        const int closed = ::close(descriptor);
        if (rest.empty() && closed == 0) return;
        break;
    }
    }
    const std::string reason = systemReason(errno);
    removeFolder(folder_);
    ::close(folderLock_);
    throw ReplayFileError(file_.string() + ": " + reason);
}

PlaybackScores::~PlaybackScores() {
    removeFolder(folder_);
    ::close(folderLock_);
}

} // namespace delvaro::replay
