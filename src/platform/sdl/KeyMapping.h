// The keyboard as the game reads it: SDL's key and text events turned into keys in the PC form.
#pragma once

#include "platform/KeyBuffer.h"

#include <SDL.h>

#include <optional>
#include <string_view>
#include <vector>

namespace delvaro::sdl {

// The keys one SDL event gives the game, in the order typed.
struct MappedInput {
    std::vector<Key> keys;
    // Characters that have no glyph in the font; each is answered with the bell instead of a key.
    int refusedCharacters = 0;
};

// Alt+Enter and F11 switch between the window and fullscreen; the game never sees them.
bool isFullscreenToggle(const SDL_KeyboardEvent& key);

// The key of a key-down that produces no text: Enter, Backspace, Esc, Tab as their characters, the
// cursor, editing and function keys (and the keypad's with NumLock off) as character 0 and the PC scan
// code. Keys that type text give nothing here: their characters arrive as text events.
std::optional<Key> keyFromKeyDown(const SDL_KeyboardEvent& key);

// The keys of typed text (UTF-8): every character as its code-page-437 byte. Characters the font lacks,
// those that fall on the control-code glyphs and malformed bytes are refused.
MappedInput keysFromText(std::string_view utf8);

// Key-down and text-input events through the two routines above; any other event gives nothing.
MappedInput mapKeyboardEvent(const SDL_Event& event);

} // namespace delvaro::sdl
