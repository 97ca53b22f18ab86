// The keyboard as the game reads it: SDL's key and text events turned into keys in the PC form.
#pragma once

#include "platform/KeyBuffer.h"
#include "platform/PcKeyboard.h"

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

// The PC key an SDL key stands for. Letters are the layout's own, so Ctrl+Q is Ctrl+Q wherever the layout
// puts Q; the keypad and the other keys are told by where they sit; Enter, Esc, Backspace, Tab, the
// cursor and function keys by what the layout calls them. None for the shift keys themselves and for keys
// the PC did not have.
std::optional<PcKey> pcKeyOf(const SDL_Keysym& keysym);

// The keys of typed text (UTF-8): every character as its code-page-437 byte. Characters the font lacks,
// those that fall on the control-code glyphs and malformed bytes are refused.
MappedInput keysFromText(std::string_view utf8);

// SDL's keyboard events, one after the other, as the PC's keyboard would have given them. A key-down
// gives the keys that type no text (Enter, the cursor keys, anything with Alt or Ctrl held); a plain
// character arrives as the text event that follows its key-down, and with Alt or Ctrl held that text is
// dropped, so a letter never arrives twice. The right Alt key is AltGr on many layouts: with it, a key's
// text decides, its third character typed as such and its own character (or none) taken as Alt and the
// key. Alt and the keypad's digits type a character by its code when Alt is let go.
class KeyboardMapper {
  public:
    MappedInput take(const SDL_Event& event);

  private:
    // A key pressed with the right Alt alone, held until its text (or the lack of one) tells AltGr from Alt.
    struct RightAltKey {
        PcKeystroke withAlt;
        PcKey key;
        SDL_Keycode keycode;
    };

    void takeKeyDown(const SDL_KeyboardEvent& event, MappedInput& input);
    void takeKeyUp(const SDL_KeyboardEvent& event, MappedInput& input);
    void takeText(std::string_view utf8, MappedInput& input);
    void give(const PcKeystroke& stroke, bool withAlt, MappedInput& input);
    void settleRightAlt(MappedInput& input);

    std::optional<RightAltKey> rightAltKey_;
    bool dropText_ = false;
    AltKeypadEntry altEntry_;
};

} // namespace delvaro::sdl
