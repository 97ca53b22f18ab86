// What the game needs of the machine it runs on: somewhere to show the screen, keys, time of day and sound.
#pragma once

#include "platform/KeyBuffer.h"
#include "platform/Screen.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace delvaro {

struct TimeOfDay {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int hundredths = 0;
};

// Implemented by the SDL window and by the tests' headless backend. Every call that waits shows the screen
// first, so the player never sees a stale picture. Any call may throw QuitRequested (platform/Failure.h)
// when the window is closed or the program receives SIGINT, SIGTERM or SIGHUP.
// How a new utterance meets what is still being said: after it, or cutting it off (a new cursor place, a
// key's answer), as a screen reader does.
enum class SpeechKind { Queued, Interrupting };

// What the game is waiting for from the player, for a backend that offers controls to match (a touch
// screen's pad, the device keyboard) or tells an assistive tool where the player is.
enum class Prompt {
    None,        // nothing: an animation, the game between steps, or the program has ended
    SkillLevel,  // the skill level typed as a number ("Enter a number")
    Play,        // the keys of play
    PressEnter,  // a pause that Enter ends (the help, Magnetic Detection's count, the review's first prompt)
    ReviewViews, // the review: any key switches the views, X leaves
    PlayerName,  // the name for the score table, typed
    Deletion,    // a name to delete from the score table, typed
    RunAgain,    // R to run again, Q to quit, typed
};

// The board as the player sees it during play, for a backend that shows it beside the picture (a touch
// screen that moves the cursor to a tapped cell, a screen reader's grid). Cells count from 1, as the game
// does; cell (r, c) takes the screen's pixels [left + (c - 1) * cellWidth, left + c * cellWidth) across and
// [top + (r - 1) * cellHeight, top + r * cellHeight) down.
struct BoardView {
    static constexpr int kMaxRows = 13;
    static constexpr int kMaxColumns = 36;
    int rows = 0;
    int columns = 0;
    int cursorRow = 0;
    int cursorColumn = 0;
    int left = 0;
    int top = 0;
    int cellWidth = 0;
    int cellHeight = 0;
    // Row by row, rows * columns of them: the cell's state code (0 to 8 uncovered with that count, 9 marked,
    // 10 question mark, 13 covered, 14 exploded), and whether Magnetic Detection left its M on the cell.
    std::array<std::uint8_t, kMaxRows * kMaxColumns> states{};
    std::array<bool, kMaxRows * kMaxColumns> magnetic{};

    std::uint8_t stateAt(int row, int column) const {
        return states[static_cast<std::size_t>((row - 1) * columns + (column - 1))];
    }
    bool operator==(const BoardView&) const = default;
};

class Backend {
  public:
    virtual ~Backend() = default;

    // Shows the screen, takes in the events already waiting, and returns at once.
    virtual void pollEvents(const Screen& screen, KeyBuffer& keys) = 0;
    // Shows the screen and sleeps until at least one key is in the buffer, or until takeKeepRequest() is
    // true. Uses no CPU while it waits.
    virtual void waitForKey(const Screen& screen, KeyBuffer& keys) = 0;
    // Shows the screen and lets the given time pass, still taking keys into the buffer: animation frames.
    virtual void pauseFor(const Screen& screen, KeyBuffer& keys, double seconds) = 0;
    // The local time of day.
    virtual TimeOfDay timeOfDay() = 0;
    // A short tone like the PC speaker's bell. Silence when there is no sound device.
    virtual void soundBell() = 0;

    // Bracket a save of the score file, from the read of the file as it stands to the rename of the new one.
    // A backend whose files are shared beyond this process by means the file service cannot see (the
    // browser's storage, shared by its tabs) takes its own lock here and brings the file in the folder up
    // to date before it is read, and hands the new file on after. The desktop's file service locks the
    // folder itself, so there they do nothing.
    virtual void beginScoreSave() {}
    virtual void endScoreSave() {}
    // Told, just before beginScoreSave, what the save does again to a file another game saved meanwhile (the
    // score step's changes, in a line of text), so that a backend whose program may end in the bracket's
    // wait keeps them where the next start does them again.
    virtual void describeScoreSave(std::string_view /*changes*/) {}

    // Told while the game shows something the player has made and not yet saved (the score table at its
    // deletion prompt). A backend whose program may be ended without another word (a browser may discard a
    // hidden page) then asks for it to be kept when that may be near: waitForKey returns without a key, and
    // takeKeepRequest() answers true once. A window that is closed says so, and needs neither.
    virtual void holdUnsavedWork(bool /*holds*/) {}
    virtual bool takeKeepRequest() { return false; }

    // Says a line of what the game now shows, in plain UTF-8 words, for a player who cannot see the screen.
    // A backend without a voice (or whose player did not ask for one) says nothing.
    virtual void say(std::string_view /*words*/, SpeechKind /*kind*/) {}

    // Told whenever what the game waits for changes (Console tells each change once), and the board as it
    // stands before every key of play. Neither changes the game's course: a backend need not implement them.
    virtual void showPrompt(Prompt /*prompt*/) {}
    virtual void showBoard(const BoardView& /*board*/) {}
};

} // namespace delvaro
