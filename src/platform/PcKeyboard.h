// The PC's keyboard: which key was pressed with which shift keys held, and what the PC gave the game for it.
#pragma once

#include "platform/KeyBuffer.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace delvaro {

// The keys of the PC's enhanced keyboard, with the legends of its US layout. A window or a browser says
// which of these was pressed (a letter key by the letter the player's layout puts on it, the others by
// where they sit); the characters a layout types arrive as text. Grouped as on the keyboard:
// clang-format off
enum class PcKey : std::uint8_t {
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9, Digit0,
    Minus, Equals, LeftBracket, RightBracket, Backslash, Semicolon, Apostrophe, Grave, Comma, Period, Slash,
    // The international keyboard's 102nd key, between the left Shift and Z.
    Key102,
    Space, Escape, Backspace, Tab, Enter,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    PrintScreen,
    // The block of cursor keys between the letters and the keypad.
    Insert, Home, PageUp, Delete, End, PageDown, Up, Left, Down, Right,
    // The keypad; its digits and point are the cursor keys too, with NumLock off.
    KeypadDivide, KeypadMultiply, KeypadMinus, KeypadPlus, KeypadEnter,
    Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9, KeypadPeriod,
};
// clang-format on
inline constexpr int kPcKeyCount = static_cast<int>(PcKey::KeypadPeriod) + 1;

// The shift keys held (either of a pair) and NumLock. AltGr, which types a layout's third characters, is
// not Alt.
struct PcShiftState {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool numLock = false;
};

// What one press of a key gives the game.
struct PcKeystroke {
    enum class Kind : std::uint8_t {
        // Nothing: the PC had no code for this key with these shift keys.
        None,
        // The character the layout types on this key (letters in their case, digits, signs): the window's
        // text gives it, so every layout types what its keys say.
        Text,
        // `key`, in the PC form: one character, or character 0 and a code.
        KeyCode,
        // A keypad digit typed with Alt held: one digit of a character's code, typed in decimal and given
        // as that character when Alt is let go (see AltKeypadEntry).
        AltDigit,
    };
    Kind kind = Kind::None;
    Key key;
    int digit = 0;

    bool operator==(const PcKeystroke&) const = default;
};

// The PC's answer to a key: Alt before Ctrl before Shift, as its keyboard routine looked at them. Alt and a
// key give character 0 and the key's Alt code, Ctrl and a letter its control character, Ctrl and a cursor
// or function key its Ctrl code; the keypad types digits when NumLock and Shift differ.
PcKeystroke pcKeystroke(PcKey key, PcShiftState shifts);

// The characters the PC's US layout types on a key without and with Shift (with NumLock on, for the
// keypad); 0 where it types none.
struct PcKeyCharacters {
    char plain = 0;
    char shifted = 0;
};
PcKeyCharacters pcKeyCharacters(PcKey key);

// The key of the main block that types this character without Shift on the PC's US layout (a letter in
// either case, a digit, a sign, the space); none for any other character.
std::optional<PcKey> pcKeyForCharacter(char32_t character);

// What a window's or a browser's text (UTF-8) types: every character as its code-page-437 byte, in the
// order typed. Characters the font lacks, those that fall on the control-code glyphs (which would otherwise
// type Enter, Backspace or Esc) and malformed bytes are refused; each is answered with the bell.
struct PcTypedText {
    std::vector<Key> keys;
    int refusedCharacters = 0;
};
PcTypedText pcTypedText(std::string_view utf8);

// The one character a text (UTF-8) holds; none when it holds more or fewer, or a malformed sequence.
std::optional<char32_t> onlyCharacterOf(std::string_view utf8);

// A character typed by its code: while Alt is held, the keypad's digits make a decimal number, and when Alt
// is let go the character with that code (modulo 256) arrives, unless it is 0. Any other key pressed with
// Alt starts the number again.
class AltKeypadEntry {
  public:
    void addDigit(int digit);
    void clear();
    // Alt let go: the character typed, if any; the entry starts afresh.
    std::optional<Key> release();

  private:
    std::uint8_t code_ = 0;
};

} // namespace delvaro
