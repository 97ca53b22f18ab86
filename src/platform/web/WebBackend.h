// The game in a browser page: the screen on a canvas, the keyboard, the page's clock, the bell and the
// bracket around a save of the score file kept in the browser's storage.
#pragma once

#include "platform/Backend.h"
#include "platform/web/BrowserKeys.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace delvaro::web {

// Tells the page that the program has ended, so that it stores the score file and offers a new start.
void tellPageTheGameEnded();

// The page's replays (replay.js): where it finds the session's replay to download, and the replay it was
// asked to play, which it puts in the module's file system before the game starts.
inline constexpr const char* kSessionReplayFile = "/replays/session.replay";
inline constexpr const char* kReplayToPlayFile = "/replays/to-play.replay";
inline constexpr const char* kReplayToPlayName = "/replays/to-play.name";
// What a playback says of itself on the page: the title and the line under the canvas.
void showReplayState(const std::string& title, const std::string& line);
// The playback is over: the page starts again with a game of the player's own.
void endPageReplay();

// What does a save again for the page (storage.js, through delvaro_redo_save): a save that a closed,
// crashed or overtaken tab began and did not store, given as the line the bracket was told
// (Backend::describeScoreSave). True when the file was saved. The entry point, which knows the score file,
// sets it.
using SaveRedoer = bool (*)(std::string_view changes);
void setSaveRedoer(SaveRedoer redoer);

class WebBackend final : public Backend {
  public:
    WebBackend();
    WebBackend(const WebBackend&) = delete;
    WebBackend& operator=(const WebBackend&) = delete;
    ~WebBackend() override;

    void pollEvents(const Screen& screen, KeyBuffer& keys) override;
    void waitForKey(const Screen& screen, KeyBuffer& keys) override;
    void pauseFor(const Screen& screen, KeyBuffer& keys, double seconds) override;
    TimeOfDay timeOfDay() override;
    void soundBell() override;
    // To the page's live regions, which the player's screen reader reads (speech.js).
    void say(std::string_view words, SpeechKind kind) override;
    // The browser's storage is shared by the tabs of the site: a save holds the browser's lock on it, takes
    // the file as stored first, and stores the new one and tells the other tabs after.
    void beginScoreSave() override;
    void describeScoreSave(std::string_view changes) override;
    void endScoreSave() override;
    // A page may be discarded while it is hidden, without another word: work the player has not saved is
    // asked for when the page is hidden (page.js).
    void holdUnsavedWork(bool holds) override;
    bool takeKeepRequest() override;
    // To the page (page.js, delvaroPage.onPlayState): the touch pad offers what the prompt takes and moves
    // the cursor to a tapped cell, and the screen reader's grid mirrors the board.
    void showPrompt(Prompt prompt) override;
    void showBoard(const BoardView& board) override;

    // A key event from the page (BrowserKeys.h). Returns 0 when the browser keeps the key, 1 when the game
    // takes it, 2 for the fullscreen switch. Runs while the game waits or pauses; the key reaches the
    // game's buffer when that wait looks at its keys.
    int takeKeyDown(const BrowserKeyEvent& event);
    int takeKeyUp(const BrowserKeyEvent& event);

    // The screen as the game left it when it ended, which the page goes on showing: what was typed after
    // the last wait (the answer that ended the game, say) is on it too.
    void showFinalScreen(const Screen& screen) { present(screen); }

  private:
    int take(const BrowserKey& mapped);
    void takeArrivedKeys(KeyBuffer& keys);
    void present(const Screen& screen);

    BrowserKeyboard keyboard_;
    // Keys the page took since the game last looked, oldest first.
    std::deque<Key> arrived_;
    // The palette in the canvas's RGBA form.
    std::array<std::uint32_t, 16> colours_{};
    // The screen last put on the canvas, and the same pixels in the canvas's RGBA form.
    Screen::Pixels shown_{};
    bool canvasCurrent_ = false;
    // Left as allocated, not cleared: every present writes all of it before the page reads it, and clearing
    // 1.2 MB would cost the first frame a few milliseconds.
    std::unique_ptr<std::uint32_t[]> canvasPixels_;
};

} // namespace delvaro::web
