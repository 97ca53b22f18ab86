// The game's words through libspeechd, speech-dispatcher's C library.
#include "platform/speechd/SpeechDispatcherVoice.h"

#include <libspeechd.h>

#include <cstdlib>
#include <string>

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

} // namespace

struct SpeechDispatcherVoice::Connection {
    SPDConnection* handle = nullptr;
    ~Connection() {
        if (handle != nullptr) spd_close(handle);
    }
};

SpeechDispatcherVoice::SpeechDispatcherVoice() : connection_(std::make_unique<Connection>()) {
    char* error = nullptr;
    // The address is the service's default (its socket in the user's runtime folder, or the one the
    // SPEECHD_ADDRESS of the player's session names); autospawn starts the service where it is allowed.
    connection_->handle = spd_open2("delvaro", "main", nullptr, SPD_MODE_SINGLE, nullptr, 1, &error);
    if (connection_->handle == nullptr) {
        std::string reason = error != nullptr ? error : "no connection";
        std::free(error);
        throw SpeechUnavailable("speech-dispatcher: " + reason);
    }
    std::free(error);
}

SpeechDispatcherVoice::~SpeechDispatcherVoice() = default;

void SpeechDispatcherVoice::say(std::string_view words, SpeechKind kind) {
    if (words.empty()) return;
    if (kind == SpeechKind::Interrupting) spd_cancel(connection_->handle);
    const std::string text(words);
    // Message priority: queued behind the game's earlier words (text priority would cancel each with the
    // next).
    if (isOneCharacter(words)) {
        spd_char(connection_->handle, SPD_MESSAGE, text.c_str());
    } else {
        spd_say(connection_->handle, SPD_MESSAGE, text.c_str());
    }
}

} // namespace delvaro::speechd
