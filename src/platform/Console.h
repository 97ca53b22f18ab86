// The platform services as the game uses them: the screen, keys, prompted line input, the clock, the bell.
#pragma once

#include "platform/Backend.h"
#include "platform/KeyBuffer.h"
#include "platform/Random.h"
#include "platform/Screen.h"
#include "platform/Speech.h"

#include <string>
#include <string_view>

namespace delvaro {

// Something the player has made that the game shows before it is saved (the score table at its deletion
// prompt), which it keeps when the backend asks (Backend::takeKeepRequest) while a key is awaited.
class UnsavedWork {
  public:
    virtual void keep() = 0;

  protected:
    ~UnsavedWork() = default;
};

class Console {
  public:
    explicit Console(Backend& backend);
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    Screen& screen() { return screen_; }
    const Screen& screen() const { return screen_; }
    RandomGenerator& random() { return random_; }
    KeyBuffer& keys() { return keys_; }
    // What the game says: every printed line, and the words it adds of its own.
    Speech& speech() { return speech_; }

    // The next key in the PC form, or empty when none is waiting. Never waits, never echoes.
    Key readKey();
    // Blocks (without spinning) until a key is waiting and returns it.
    Key waitKey();

    // Prints the prompt and "? ", reads one echoed line ended by Enter and moves to the next row; lines the
    // parser refuses are answered with "Redo from start" and the prompt again.
    std::string inputLine(std::string_view prompt);
    float inputNumber(std::string_view prompt);

    // Seconds since midnight, to hundredths, as a single.
    float clockSeconds();
    // The console bell: the bell character to a terminal, and the backend's tone.
    void beep();
    // Lets time pass while the screen is shown: for animation frames.
    void pause(double seconds);
    // The backend's bracket around a save of the score file (Backend::beginScoreSave), told first what the
    // save does again to a newer file (Backend::describeScoreSave).
    void beginScoreSave(std::string_view changes = {}) {
        backend_.describeScoreSave(changes);
        backend_.beginScoreSave();
    }
    void endScoreSave() { backend_.endScoreSave(); }
    // The work kept on the backend's request from now on; none (nullptr) when there is nothing unsaved.
    void holdUnsavedWork(UnsavedWork* work);
    // What the game waits for from now on, told to the backend when it changes (Backend::showPrompt).
    void showPrompt(Prompt prompt);
    Prompt prompt() const { return prompt_; }
    // The board as the player sees it, told to the backend when it changed since it was last told.
    void showBoard(const BoardView& board);

  private:
    std::string readRawLine();

    Backend& backend_;
    UnsavedWork* unsavedWork_ = nullptr;
    Prompt prompt_ = Prompt::None;
    BoardView shownBoard_;
    Speech speech_;
    Screen screen_;
    KeyBuffer keys_;
    RandomGenerator random_;
};

// Holds the work as the console's unsaved work for as long as it stands, however its scope is left.
class HeldUnsavedWork {
  public:
    HeldUnsavedWork(Console& console, UnsavedWork& work) : console_(console) {
        console_.holdUnsavedWork(&work);
    }
    ~HeldUnsavedWork() { console_.holdUnsavedWork(nullptr); }
    HeldUnsavedWork(const HeldUnsavedWork&) = delete;
    HeldUnsavedWork& operator=(const HeldUnsavedWork&) = delete;

  private:
    Console& console_;
};

} // namespace delvaro
