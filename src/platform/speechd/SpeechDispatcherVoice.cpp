// The game's words through libspeechd, speech-dispatcher's C library.
#include "platform/speechd/SpeechDispatcherVoice.h"

#include <libspeechd.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string>

#include <pthread.h>

namespace delvaro::speechd {

namespace {

// One UTF-8 character, which speech-dispatcher spells as a character rather than reading as a word ("a").
bool isOneCharacter(std::string_view words) {
    if (words.empty()) return false;
    const auto lead = static_cast<unsigned char>(words.front());
    std::size_t length = 1;
    if (lead >= 0xF0) {
        length = 4;
    } else if (lead >= 0xE0) {
        length = 3;
    } else if (lead >= 0xC0) {
        length = 2;
    }
    return words.size() == length;
}

// The library writes to the service's socket, and a write to a service that went away raises SIGPIPE,
// which would end the game. While one is alive, the signal is held back on this thread, and one raised by
// its writes is taken before it is let through again.
class SigpipeHeld {
  public:
    SigpipeHeld() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        alreadyPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &before_);
    }
    ~SigpipeHeld() {
        if (!alreadyPending_) {
            const timespec now{0, 0};
            while (sigtimedwait(&pipe_, nullptr, &now) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
    SigpipeHeld(const SigpipeHeld&) = delete;
    SigpipeHeld& operator=(const SigpipeHeld&) = delete;

  private:
    sigset_t pipe_{};
    sigset_t before_{};
    bool alreadyPending_ = false;
};

// The address is the service's default (its socket in the user's runtime folder, or the one the
// SPEECHD_ADDRESS of the player's session names); autospawn starts the service where it is allowed.
SPDConnection* openConnection(std::string& reason) {
    char* error = nullptr;
    SPDConnection* connection = spd_open2("delvaro", "main", nullptr, SPD_MODE_SINGLE, nullptr, 1, &error);
    if (connection == nullptr) reason = error != nullptr ? error : "no connection";
    std::free(error);
    return connection;
}

// Message priority: queued behind the game's earlier words (text priority would cancel each with the next).
bool send(SPDConnection* connection, const std::string& text, SpeechKind kind) {
    if (kind == SpeechKind::Interrupting && spd_cancel(connection) != 0) return false;
    const bool oneCharacter = isOneCharacter(text);
    const int result = oneCharacter ? spd_char(connection, SPD_MESSAGE, text.c_str())
                                    : spd_say(connection, SPD_MESSAGE, text.c_str());
    // spd_say answers with the message's id, spd_char with 0.
    return result >= 0;
}

} // namespace

struct SpeechDispatcherVoice::Connection {
    SPDConnection* handle = nullptr;
    // A connection lost once is opened again once: a service restarted by the desktop is heard again.
    bool reopened = false;
    ~Connection() { close(); }
    void close() {
        if (handle != nullptr) {
            const SigpipeHeld held;
            spd_close(handle);
        }
        handle = nullptr;
    }
};

SpeechDispatcherVoice::SpeechDispatcherVoice() : connection_(std::make_unique<Connection>()) {
    std::string reason;
    connection_->handle = openConnection(reason);
    if (connection_->handle == nullptr) throw SpeechUnavailable("speech-dispatcher: " + reason);
}

SpeechDispatcherVoice::~SpeechDispatcherVoice() = default;

void SpeechDispatcherVoice::say(std::string_view words, SpeechKind kind) {
    if (words.empty() || connection_->handle == nullptr) return;
    const std::string text(words);
    const SigpipeHeld held;
    if (send(connection_->handle, text, kind)) return;
    connection_->close();
    if (connection_->reopened) return;
    connection_->reopened = true;
    std::string reason;
    connection_->handle = openConnection(reason);
    if (connection_->handle != nullptr && !send(connection_->handle, text, kind)) connection_->close();
}

} // namespace delvaro::speechd
