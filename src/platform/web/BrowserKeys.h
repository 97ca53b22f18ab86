// The browser's keyboard as the game reads it: a KeyboardEvent's key and modifiers turned into the PC form.
#pragma once

#include "platform/KeyBuffer.h"

#include <optional>
#include <string_view>

namespace delvaro::web {

// The modifier state of a key-down, as bits: KeyboardEvent.altKey, ctrlKey, metaKey and the AltGraph state.
enum KeyModifier : unsigned {
    kAltKey = 1u,
    kControlKey = 2u,
    kMetaKey = 4u,
    kAltGraph = 8u,
};

// What becomes of one key-down.
enum class KeyVerdict {
    // Not the game's: the browser keeps it (Ctrl and Meta shortcuts, Shift alone, F12, dead keys).
    LeftToBrowser,
    // The game's: kept from the browser, and either a key for the game or a refused character (a bell).
    Taken,
    // F11 or Alt+Enter: the page switches fullscreen, the game never sees it.
    FullscreenToggle,
};

struct BrowserKey {
    KeyVerdict verdict = KeyVerdict::LeftToBrowser;
    // The key in the PC form; empty for a refused character, which is answered with the bell.
    std::optional<Key> key;
};

// One key-down by its KeyboardEvent.key (UTF-8) and modifiers: Enter, Backspace, Esc and Tab as their
// characters; the cursor, editing and function keys F1-F10 as character 0 and the PC scan code; a key that
// types one character as its code-page-437 byte, or refused when the font lacks it or it would fall on a
// control-code glyph. AltGr types as the layout says; Ctrl and Meta leave the key to the browser, and so
// does Alt, except for characters that only Option types (macOS) and Alt+Enter.
BrowserKey mapBrowserKey(std::string_view key, unsigned modifiers);

} // namespace delvaro::web
