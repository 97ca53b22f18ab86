// The browser's keyboard as the game reads it: a KeyboardEvent's code, key and modifiers in the PC form.
#pragma once

#include "platform/KeyBuffer.h"
#include "platform/PcKeyboard.h"

#include <optional>
#include <string_view>

namespace delvaro::web {

// The modifier state of a key event, as bits: KeyboardEvent.shiftKey, ctrlKey, altKey, metaKey and
// getModifierState("AltGraph").
enum KeyModifier : unsigned {
    kShiftKey = 1u,
    kControlKey = 2u,
    kAltKey = 4u,
    kMetaKey = 8u,
    kAltGraph = 16u,
};

// One key event as the page passes it on: KeyboardEvent.code (where the key sits), KeyboardEvent.key
// (what the player's layout makes of it, UTF-8) and the modifier bits.
struct BrowserKeyEvent {
    std::string_view code;
    std::string_view key;
    unsigned modifiers = 0;
};

// What becomes of one key event.
enum class KeyVerdict {
    // Not the game's: the browser keeps it (its own shortcuts, keys the PC did not have, dead keys).
    LeftToBrowser,
    // The game's, kept from the browser: a key for the game, a refused character (the bell), or a key
    // the PC gave nothing for, which does nothing, as on the PC.
    Taken,
    // F11 or Alt+Enter: the page switches fullscreen, the game never sees it.
    FullscreenToggle,
};

struct BrowserKey {
    KeyVerdict verdict = KeyVerdict::LeftToBrowser;
    // The key in the PC form, if the key gives one.
    std::optional<Key> key;
    // A typed character the font has no glyph for: answered with the bell.
    bool refused = false;
};

// The PC key a browser's key stands for. Letters are the layout's own (by KeyboardEvent.key), so Ctrl+Q
// is Ctrl+Q wherever the layout puts Q; the keypad by where it sits; Enter, Esc, Backspace, Tab, the cursor
// and function keys by what the layout calls them; other keys by where they sit, except where a layout
// puts a sign on a letter's place. None for the shift keys themselves and for keys the PC did not have.
std::optional<PcKey> pcKeyOf(std::string_view code, std::string_view key);

// A browser's keyboard events, one after the other, as the PC's keyboard would have given them: Alt
// before Ctrl before Shift; a typed character as KeyboardEvent.key says, through the game's code-page-437
// mapping; AltGr types as the layout says. Alt and the keypad's digits type a character by its code when
// Alt is let go. Left to the browser: Meta (⌘, the Windows key) with any key, and the few shortcuts a
// page cannot or should not take (closing and opening tabs and windows, switching tabs, quitting, the
// address bar, zoom, the developer tools).
class BrowserKeyboard {
  public:
    BrowserKey keyDown(const BrowserKeyEvent& event);
    BrowserKey keyUp(const BrowserKeyEvent& event);

  private:
    AltKeypadEntry altEntry_;
};

} // namespace delvaro::web
