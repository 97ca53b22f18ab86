// The recording backend: plays through any backend and writes down, as it goes, everything the game takes
// from it, so that the session can be played back exactly (ReplayFormat.h).
#pragma once

#include "platform/Backend.h"
#include "platform/replay/ReplayFormat.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace delvaro::replay {

// Seconds on a clock that never goes back, from an arbitrary start.
double steadySeconds();

// The score file as it stands now, as the game's start-up will find it: its first `largest` + 1 bytes, so
// that one the game finds too large is too large in the replay as well.
ScoresAtStart readScoresAtStart(const std::filesystem::path& file, std::size_t largest);

// A new replay file under that name: created afresh beside it (O_CREAT | O_EXCL | O_NOFOLLOW, so nothing
// already standing there is opened or followed) and renamed into place at once, so that a file or link of
// that name is replaced, never written through. Throws ReplayFileError saying why it cannot be.
int createReplayFile(const std::filesystem::path& file);

class RecordingBackend final : public Backend {
  public:
    // Writes to the open descriptor, which it then owns, starting with the header. `now` gives the
    // seconds the times in the replay count from.
    RecordingBackend(Backend& inner, int replayFile, const ScoresAtStart& scores, std::string_view note,
                     std::function<double()> now = steadySeconds);
    RecordingBackend(const RecordingBackend&) = delete;
    RecordingBackend& operator=(const RecordingBackend&) = delete;
    ~RecordingBackend() override;

    void pollEvents(const Screen& screen, KeyBuffer& keys) override;
    void waitForKey(const Screen& screen, KeyBuffer& keys) override;
    void pauseFor(const Screen& screen, KeyBuffer& keys, double seconds) override;
    TimeOfDay timeOfDay() override;
    void soundBell() override;
    // Passed on: what is said comes from the game's own state, so a playback says it again by itself and
    // the replay holds none of it.
    void say(std::string_view words, SpeechKind kind) override { inner_.say(words, kind); }
    void showPrompt(Prompt prompt) override { inner_.showPrompt(prompt); }
    void showBoard(const BoardView& board) override { inner_.showBoard(board); }
    void beginScoreSave() override;
    void describeScoreSave(std::string_view changes) override;
    void endScoreSave() override;
    // Passed on. A request to keep the player's work is in the replay as the wait it ended without a key.
    void holdUnsavedWork(bool holds) override { inner_.holdUnsavedWork(holds); }
    bool takeKeepRequest() override { return inner_.takeKeepRequest(); }

    // The session is over: writes the end record and closes the file.
    void finish();
    // Why the recording stopped before its end (a full disk, say); the game plays on without it.
    const std::optional<std::string>& failure() const { return failure_; }

  private:
    template <class Call>
    void recordCall(ReplayEvent event, const Screen& screen, KeyBuffer& keys, Call&& call);
    void write(const std::string& line);
    std::uint64_t frameOf(const Screen& screen);

    Backend& inner_;
    int file_;
    std::function<double()> now_;
    double startedAt_;
    std::optional<std::string> failure_;
    // The last picture hashed, so an unchanged screen is not hashed again.
    Screen::Pixels hashed_{};
    std::uint64_t hashedFrame_ = 0;
    bool hashedValid_ = false;
};

} // namespace delvaro::replay
