// A backend without a window for tests: keys come from a script, the clock is set by hand.
#pragma once

#include "platform/Backend.h"

#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace delvaro::testing {

// One thing the game said, as the backend's voice was given it.
struct Utterance {
    std::string words;
    SpeechKind kind = SpeechKind::Queued;
    bool operator==(const Utterance&) const = default;
};

// How a failed check shows an utterance: its words and whether it cut off what came before.
inline void PrintTo(const Utterance& said, std::ostream* out) {
    *out << '"' << said.words << '"' << (said.kind == SpeechKind::Interrupting ? " interrupting" : " queued");
}

class HeadlessBackend : public Backend {
  public:
    using Action = std::function<void()>;

    // Queues keys in the PC form; each is delivered when the game next looks for a key.
    void addKey(std::string key);
    // Queues each character of the text as a key, and Enter (13) after it when asked.
    void type(std::string_view text, bool pressEnter = true);
    void pressEnter() { addKey("\r"); }
    // Queues an action to run when the script reaches it, before the next key is delivered.
    void addAction(Action action);
    // Queues a change of the clock.
    void setClockLater(TimeOfDay time);
    // Queues the window's hiding where that may end the program without a word (a browser's hidden page):
    // when the game then holds unsaved work, the wait ends without a key and the game is asked to keep it.
    void hideLater();

    void setClock(TimeOfDay time) { clock_ = time; }
    bool scriptFinished() const { return script_.empty(); }
    std::size_t keysLeft() const;

    // Runs on every presented frame, with the screen as shown.
    std::function<void(const Screen&)> onPresent;

    int presentCount = 0;
    int bellCount = 0;
    double pausedSeconds = 0;
    // Set when the game waited for a key after the script ran out; the wait then throws QuitRequested,
    // as closing the window would.
    bool ranOutOfKeys = false;

    void pollEvents(const Screen& screen, KeyBuffer& keys) override;
    void waitForKey(const Screen& screen, KeyBuffer& keys) override;
    void pauseFor(const Screen& screen, KeyBuffer& keys, double seconds) override;
    TimeOfDay timeOfDay() override { return clock_; }
    void soundBell() override { ++bellCount; }
    void say(std::string_view words, SpeechKind kind) override { said.push_back({std::string(words), kind}); }
    void holdUnsavedWork(bool holds) override { holdsUnsavedWork = holds; }
    void showPrompt(Prompt prompt) override { prompts.push_back(prompt); }
    void showBoard(const BoardView& board) override { boards.push_back(board); }
    bool takeKeepRequest() override { return std::exchange(keepRequested_, false); }

    // As the game last said (holdUnsavedWork).
    bool holdsUnsavedWork = false;
    int hidesAskingToKeep = 0;

    // Every change of what the game waits for, and every board it showed, in order.
    std::vector<Prompt> prompts;
    std::vector<BoardView> boards;

    // Everything said, in order.
    std::vector<Utterance> said;
    // The words said since the given count of utterances, without their kinds.
    std::vector<std::string> wordsSince(std::size_t count) const;

  private:
    void present(const Screen& screen);
    // Moves the next scripted key into the buffer, running the actions before it; false when none is left.
    bool deliverOne(KeyBuffer& keys);

    struct Hide {};
    std::deque<std::variant<std::string, Action, Hide>> script_;
    bool keepRequested_ = false;
    TimeOfDay clock_{12, 0, 0, 0};
};

} // namespace delvaro::testing
