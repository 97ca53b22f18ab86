// The playback backend: plays a replay back through any backend. The game runs as it ran when it was
// recorded, taking its keys, clock readings and pauses from the replay, while the backend it wraps shows
// every picture at the recorded pace and rings the bell where it rang.
#pragma once

#include "platform/Backend.h"
#include "platform/replay/ReplayFormat.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>

namespace delvaro::replay {

double steadySeconds();

// The game asked for something other than what the replay holds at that point: the replay is of another
// session, of another version of the game, or was changed by hand.
class ReplayMismatch : public std::runtime_error {
  public:
    ReplayMismatch(int line, const std::string& what) : std::runtime_error(what), line_(line) {}
    int line() const { return line_; }

  private:
    int line_;
};

// The playback is over before the game is: the viewer stopped it or closed the window, or the replay was
// cut short and its last picture has been held until a key. Not a failure of the game: it unwinds it.
struct PlaybackStopped {
    enum class Why { ViewerStopped, WindowClosed, CutShort };
    Why why = Why::ViewerStopped;
};

class PlaybackBackend final : public Backend {
  public:
    // `speed` times the recorded pace; `now` is the clock the pace is kept by.
    PlaybackBackend(Backend& inner, Replay replay, double speed, std::function<double()> now = steadySeconds);

    void pollEvents(const Screen& screen, KeyBuffer& keys) override;
    void waitForKey(const Screen& screen, KeyBuffer& keys) override;
    void pauseFor(const Screen& screen, KeyBuffer& keys, double seconds) override;
    TimeOfDay timeOfDay() override;
    void soundBell() override;
    // Passed on: what is said comes from the game's own state, so a playback says it again by itself and
    // the replay holds none of it.
    void say(std::string_view words, SpeechKind kind) override { inner_.say(words, kind); }
    // What the game waits for and its board are the recorded game's, shown as the player saw them.
    void showPrompt(Prompt prompt) override { inner_.showPrompt(prompt); }
    void showBoard(const BoardView& board) override { inner_.showBoard(board); }
    // The game saves its table to the playback's own copy of the score file: the bracket is checked
    // against the replay and goes no further, since the backend's storage (the browser's, say) must not be
    // touched by a playback.
    void beginScoreSave() override;
    void endScoreSave() override;
    // A wait the replay ended without a key is where the recorded backend asked for the player's work to be
    // kept: the game is asked again there.
    bool takeKeepRequest() override;

    // The game's program has returned: the replay must be at its end record. Throws ReplayMismatch when
    // it goes on; PlaybackStopped (after the hold) when it was cut short.
    void finishGame();
    // Shows the last picture, calls onEnded, and waits for a key or the window's closing.
    void holdLastPicture();

    // Called when the last picture is held: with the problem when the replay was cut short.
    std::function<void(const std::optional<ReplayProblem>& cutShort)> onEnded;

    // How long each sleep between two looks at the viewer's keys lasts at most.
    static constexpr double kLongestSleep = 0.05;

  private:
    const ReplayEvent& take(ReplayEvent::Kind wanted);
    void play(const ReplayEvent& event, const Screen& screen, KeyBuffer& keys);
    void keepPace(const Screen& screen, std::int64_t atMilliseconds);
    void takeViewerKeys();
    void remember(const Screen& screen);
    void hold(const std::optional<ReplayProblem>& cutShort);
    [[noreturn]] void endCutShort();

    Backend& inner_;
    Replay replay_;
    bool keepRequested_ = false;
    double speed_;
    std::function<double()> now_;
    double startedAt_;
    std::size_t next_ = 0;
    // The viewer's keys, which never reach the game.
    KeyBuffer viewerKeys_;
    // The picture last shown, held at the end.
    Screen shown_;
    bool shownValid_ = false;
    Screen::Pixels hashed_{};
    std::uint64_t hashedFrame_ = 0;
    bool hashedValid_ = false;
};

// The score file the game plays back on: a folder of its own, made for the playback and removed after it,
// holding the file as the replay says it was at the start. The player's own folder is never touched. The
// folder is locked while the playback lives, so that the next playback clears the player's folders that a
// killed one left behind, and none that another playback still plays in.
class PlaybackScores {
  public:
    PlaybackScores(const ScoresAtStart& scores, const std::string& fileName);
    PlaybackScores(const PlaybackScores&) = delete;
    PlaybackScores& operator=(const PlaybackScores&) = delete;
    ~PlaybackScores();

    const std::filesystem::path& scoreFile() const { return file_; }

  private:
    std::filesystem::path folder_;
    std::filesystem::path file_;
    int folderLock_ = -1;
};

} // namespace delvaro::replay
