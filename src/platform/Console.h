// The platform services as the game uses them: the screen, keys, prompted line input, the clock, the bell.
#pragma once

#include "platform/Backend.h"
#include "platform/KeyBuffer.h"
#include "platform/Random.h"
#include "platform/Screen.h"
#include "platform/Speech.h"

#include <functional>
#include <string>
#include <string_view>

namespace delvaro {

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
    // The backend's bracket around a save of the score file (Backend::beginScoreSave).
    void beginScoreSave() { backend_.beginScoreSave(); }
    void endScoreSave() { backend_.endScoreSave(); }
    // Runs `during`, and `keep` whenever the backend asks (Backend::takeKeepRequest) while it waits for a
    // key meanwhile: for a step that shows work the player has made before it is saved.
    void keepingUnsavedWork(const std::function<void()>& keep, const std::function<void()>& during);

  private:
    std::string readRawLine();

    Backend& backend_;
    // What keepingUnsavedWork runs on the backend's request; none outside it.
    const std::function<void()>* keepUnsaved_ = nullptr;
    Speech speech_;
    Screen screen_;
    KeyBuffer keys_;
    RandomGenerator random_;
};

} // namespace delvaro
