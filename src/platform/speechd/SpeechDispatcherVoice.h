// The game's words through speech-dispatcher, the speech service the Linux desktop's screen reader uses:
// the player's own voice, rate and language, as set for the screen reader.
#pragma once

#include "platform/Voice.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace delvaro::speechd {

// No speech service to talk to: none running and none that could be started.
class SpeechUnavailable : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class SpeechDispatcherVoice final : public Voice {
  public:
    // Connects to the player's speech-dispatcher (started by the library when it is not running, as the
    // service allows). Throws SpeechUnavailable when there is none.
    SpeechDispatcherVoice();
    SpeechDispatcherVoice(const SpeechDispatcherVoice&) = delete;
    SpeechDispatcherVoice& operator=(const SpeechDispatcherVoice&) = delete;
    ~SpeechDispatcherVoice() override;

    // Queued words follow what is still being said; interrupting words cancel it first, as a screen reader
    // does when the cursor moves on. A lone character is spoken as a character. A service that went away
    // leaves the game silent, never stopped.
    void say(std::string_view words, SpeechKind kind) override;

  private:
    // libspeechd's connection, kept out of the header so that the C library's header stays in this folder.
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

} // namespace delvaro::speechd
