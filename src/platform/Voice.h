// A voice that says the game's words aloud: the desktop's speech service, given to a window backend whose
// player asked for speech.
#pragma once

#include "platform/Backend.h"

#include <string_view>

namespace delvaro {

class Voice {
  public:
    virtual ~Voice() = default;
    virtual void say(std::string_view words, SpeechKind kind) = 0;
};

} // namespace delvaro
