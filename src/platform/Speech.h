// What the game says for a player who cannot see the screen: every line of text as it is printed, and the
// words the game adds of its own (the cursor's place, what a key changed), handed to the backend's voice.
#pragma once

#include "platform/Backend.h"
#include "platform/Screen.h"

#include <string>
#include <string_view>
#include <vector>

namespace delvaro {

// The key that repeats what was said last: F2, which the game's screens do not use (character 0 and the PC's
// scan code 60). At the review any key changes the view, F2 too.
inline constexpr std::string_view kRepeatKey{"\0<", 2};

// The UTF-8 text of code-page-437 bytes as the screen shows them; the control bytes, which the game's
// lines never hold, become blanks.
std::string utf8FromCodePage437(std::string_view text);

// A printed line in words: its blanks run together into one, none before or after, its figures said as
// figures (figureWords) and the help's "[?]" as "question mark", which a voice would skip.
std::string spokenLine(std::string_view codePage437Text);

// Text with its signs said as figures: a "-" before a digit, not between two figures, is "minus", a word of
// its own: "Score-1" is "Score minus 1", "-20000" is "minus 20000", "3-4" stays. The help's "[?]" is
// "question mark".
std::string figureWords(std::string_view text);

// One character typed at a prompt, as a screen reader says it when echoed: letters and digits as they
// are, a blank as "space", punctuation by its name.
std::string characterWords(char typed);

class Speech final : public PrintedTextListener {
  public:
    explicit Speech(Backend& backend) : backend_(backend) {}

    // The printed text gathers into a line, which is said when it ends.
    void textPrinted(std::string_view text) override;
    void lineEnded() override;

    // Says words of the game's own, after the printed line still open.
    void say(std::string_view words, SpeechKind kind);
    // The cursor's place and what its cell shows. Remembered apart from the other words, so that the
    // repeat key says the last of those and then the place.
    void sayPlace(std::string_view words, SpeechKind kind);
    // A character typed at a prompt, or erased from it: said at once, and not what the repeat key says.
    void sayTyped(char typed);
    void sayErased(char erased);
    void sayLineErased();
    // Words said only the first time they are given in the program's run (a hint at the first game).
    void sayOnce(std::string_view words, SpeechKind kind);
    // What was said last belongs to a screen that is gone: the repeat key no longer says it.
    void forgetLastWords() { lastWords_.clear(); }
    // The player answered a prompt: whatever the game says next cuts off what is still being said, as a
    // screen reader stops reading at a key.
    void cutOffNext() { cutOffNext_ = true; }
    // The repeat key: the last words said other than a place, then the cursor's place as it is now (none
    // when empty), cutting off whatever is still being said.
    void repeat(std::string_view placeNow);

    const std::string& lastWords() const { return lastWords_; }

  private:
    void deliver(const std::string& words, SpeechKind kind);

    Backend& backend_;
    // The line being printed, in the screen's code-page-437 bytes.
    std::string printedLine_;
    std::string lastWords_;
    bool cutOffNext_ = false;
    std::vector<std::string> saidOnce_;
};

} // namespace delvaro
