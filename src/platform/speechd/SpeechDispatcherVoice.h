// The game's words through speech-dispatcher, the speech service the Linux desktop's screen reader uses:
// the player's own voice, rate and language, as set for the screen reader.
#pragma once

#include "platform/Voice.h"

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

namespace delvaro::speechd {

// No speech service to talk to: none running and none that could be started.
class SpeechUnavailable : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A service that works answers each call within milliseconds; one that has not answered for this long has
// stopped (a stopped process, a hung machine) and is dropped.
inline constexpr std::chrono::seconds kAnswerWait{2};
// The first connection may have to start the service first.
inline constexpr std::chrono::seconds kOpenWait{10};

// What happened, in a sentence, from libspeechd's message for a connection it could not open.
std::string describeOpenFailure(std::string_view libraryMessage);

class SpeechDispatcherVoice final : public Voice {
  public:
    // Connects to the player's speech-dispatcher (started by the library when it is not running, as the
    // service allows). Throws SpeechUnavailable when there is none, or none that answers.
    SpeechDispatcherVoice();
    SpeechDispatcherVoice(const SpeechDispatcherVoice&) = delete;
    SpeechDispatcherVoice& operator=(const SpeechDispatcherVoice&) = delete;
    // Lets the words still queued go out, waiting no longer than a service that works would take.
    ~SpeechDispatcherVoice() override;

    // Queued words follow what is still being said; interrupting words cancel it first, as a screen reader
    // does when the cursor moves on. A lone character is spoken as a character. The words go to the
    // service from a thread of the voice's own, so the game never waits on it: a service that went away
    // (opened again once) or stopped answering is dropped with one line on standard error, and the game
    // plays on silently.
    void say(std::string_view words, SpeechKind kind) override;

    // What the game's thread and the voice's thread share, kept out of the header with libspeechd.
    struct Channel;

  private:
    void leaveThread();

    std::shared_ptr<Channel> channel_;
    std::thread thread_;
};

} // namespace delvaro::speechd
