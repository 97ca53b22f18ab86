// The browser's keys as the game receives them: KeyboardEvent code, key and modifiers to the PC form,
// which gives every key alone, with Shift, with Ctrl and with Alt what the PC's keyboard gave.
#include "platform/web/BrowserKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace delvaro::web {
namespace {

Key scan(int code) {
    return Key{'\0', static_cast<char>(code)};
}

Key character(int code) {
    return Key(1, static_cast<char>(code));
}

constexpr unsigned kNone = 0;
constexpr unsigned kShift = kShiftKey;
constexpr unsigned kCtrl = kControlKey;
constexpr unsigned kAlt = kAltKey;
constexpr unsigned kMeta = kMetaKey;
// AltGr as Linux and newer browsers report it, and as Windows does: Ctrl and Alt held besides.
constexpr unsigned kAltGr = kAltGraph;
constexpr unsigned kWindowsAltGr = kControlKey | kAltKey | kAltGraph;

// What the game receives, written out: "left to the browser", "fullscreen", "bell", "taken, nothing",
// or the key's characters, "0+72" for Up and "13" for Enter.
std::string describe(const BrowserKey& mapped) {
    switch (mapped.verdict) {
    case KeyVerdict::LeftToBrowser:
        return mapped.key || mapped.refused ? "left to the browser, with a key!" : "left to the browser";
    case KeyVerdict::FullscreenToggle:
        return mapped.key || mapped.refused ? "fullscreen, with a key!" : "fullscreen";
    case KeyVerdict::Taken:
        break;
    }
    if (mapped.refused) return mapped.key ? "bell, with a key!" : "bell";
    if (!mapped.key) return "taken, nothing";
    std::string text;
    for (char each : *mapped.key) {
        text += (text.empty() ? "" : "+") + std::to_string(static_cast<unsigned char>(each));
    }
    return text;
}

std::string describe(const Key& key) {
    return describe(BrowserKey{KeyVerdict::Taken, key, false});
}

const std::string kLeftToBrowser = "left to the browser";
const std::string kFullscreen = "fullscreen";
const std::string kBell = "bell";
const std::string kNothing = "taken, nothing";

struct KeyDownCase {
    const char* code;
    const char* key;
    unsigned modifiers;
    std::string expected;
};

void expectKeyDowns(const std::vector<KeyDownCase>& cases) {
    for (const KeyDownCase& c : cases) {
        BrowserKeyboard keyboard;
        EXPECT_EQ(describe(keyboard.keyDown({c.code, c.key, c.modifiers})), c.expected)
            << "code " << c.code << ", key " << c.key << ", modifiers " << c.modifiers;
    }
}

TEST(BrowserKeys, KeysAloneAndWithShiftGiveThePcForm) {
    expectKeyDowns({
        {"Enter", "Enter", kNone, describe(character(13))},
        {"Backspace", "Backspace", kNone, describe(character(8))},
        {"Escape", "Escape", kNone, describe(character(27))},
        {"Tab", "Tab", kNone, describe(character(9))},
        {"Tab", "Tab", kShift, describe(scan(15))},
        {"ArrowUp", "ArrowUp", kNone, describe(scan(72))},
        {"ArrowDown", "ArrowDown", kNone, describe(scan(80))},
        {"ArrowLeft", "ArrowLeft", kNone, describe(scan(75))},
        {"ArrowRight", "ArrowRight", kNone, describe(scan(77))},
        {"ArrowUp", "ArrowUp", kShift, describe(scan(72))},
        {"Home", "Home", kNone, describe(scan(71))},
        {"End", "End", kNone, describe(scan(79))},
        {"PageUp", "PageUp", kNone, describe(scan(73))},
        {"PageDown", "PageDown", kNone, describe(scan(81))},
        {"Insert", "Insert", kNone, describe(scan(82))},
        {"Delete", "Delete", kNone, describe(scan(83))},
        {"F1", "F1", kNone, describe(scan(59))},
        {"F5", "F5", kNone, describe(scan(63))},
        {"F10", "F10", kNone, describe(scan(68))},
        {"F1", "F1", kShift, describe(scan(84))},
        // A Caps Lock the system makes into Esc is Esc.
        {"CapsLock", "Escape", kNone, describe(character(27))},
        // The keypad: with NumLock off its keys are the cursor keys, with it on they type digits.
        {"Numpad8", "ArrowUp", kNone, describe(scan(72))},
        {"Numpad5", "Clear", kNone, describe(scan(76))},
        {"Numpad0", "Insert", kNone, describe(scan(82))},
        {"NumpadDecimal", "Delete", kNone, describe(scan(83))},
        {"Numpad8", "8", kNone, describe(character('8'))},
        {"NumpadDecimal", ".", kNone, describe(character('.'))},
        {"NumpadAdd", "+", kNone, describe(character('+'))},
        {"NumpadEnter", "Enter", kNone, describe(character(13))},
        // Shift turns NumLock round for the keypad's keys, as on the PC: with NumLock on (the browser says
        // ArrowUp, having applied Shift) the cursor keys, with it off (the browser says 8) the digits. The
        // operators are the same with Shift.
        {"Numpad8", "ArrowUp", kShift, describe(scan(72))},
        {"Numpad2", "ArrowDown", kShift, describe(scan(80))},
        {"Numpad5", "Clear", kShift, describe(scan(76))},
        {"Numpad0", "Insert", kShift, describe(scan(82))},
        {"NumpadDecimal", "Delete", kShift, describe(scan(83))},
        {"Numpad8", "8", kShift, describe(character('8'))},
        {"Numpad0", "0", kShift, describe(character('0'))},
        {"NumpadDecimal", ".", kShift, describe(character('.'))},
        {"NumpadAdd", "+", kShift, describe(character('+'))},
        {"NumpadMultiply", "*", kShift, describe(character('*'))},
        // Characters as the layout types them, in the case typed.
        {"KeyX", "x", kNone, describe(character('x'))},
        {"KeyX", "X", kShift, describe(character('X'))},
        {"KeyH", "H", kShift, describe(character('H'))},
        {"Slash", "?", kShift, describe(character('?'))},
        {"Space", " ", kNone, describe(character(' '))},
        {"Backquote", "~", kShift, describe(character('~'))},
        {"KeyQ", "a", kNone, describe(character('a'))},
        // Beyond ASCII through the font's code page 437: é 130, ü 129, ñ 164, £ 156.
        {"Digit2", "\u00E9", kNone, describe(character(130))},
        {"BracketLeft", "\u00FC", kNone, describe(character(129))},
        {"Semicolon", "\u00F1", kNone, describe(character(164))},
        {"Digit3", "\u00A3", kShift, describe(character(156))},
        // Refused, with the bell: no glyph in the font (€, a CJK character, an emoji), or a glyph on a
        // control code (☺ is glyph 1, ♪ glyph 13, which would type Enter).
        {"KeyE", "\u20AC", kNone, kBell},
        {"KeyA", "\u4E2D", kNone, kBell},
        {"KeyA", "\U0001F600", kNone, kBell},
        {"KeyA", "\u263A", kNone, kBell},
        {"KeyA", "\u266A", kNone, kBell},
        // A key with no place the PC had, from an on-screen keyboard say, types its character too.
        {"", "\u00E9", kNone, describe(character(130))},
        {"IntlRo", "/", kNone, describe(character('/'))},
        {"", "\u20AC", kNone, kBell},
    });
}

TEST(BrowserKeys, AltGivesCharacterZeroAndTheAltCodeOfTheKey) {
    expectKeyDowns({
        // The letters count along the keyboard's rows: Q 16 ... P 25, A 30 ... L 38, Z 44 ... M 50.
        {"KeyQ", "q", kAlt, describe(scan(16))},
        {"KeyP", "p", kAlt, describe(scan(25))},
        {"KeyA", "a", kAlt, describe(scan(30))},
        {"KeyF", "f", kAlt, describe(scan(33))},
        {"KeyL", "l", kAlt, describe(scan(38))},
        {"KeyZ", "z", kAlt, describe(scan(44))},
        {"KeyX", "x", kAlt, describe(scan(45))},
        {"KeyM", "m", kAlt, describe(scan(50))},
        // Alt goes before Shift.
        {"KeyF", "F", kAlt | kShift, describe(scan(33))},
        // The top row: Alt+1 ... Alt+= are 120 ... 131.
        {"Digit1", "1", kAlt, describe(scan(120))},
        {"Digit0", "0", kAlt, describe(scan(129))},
        {"Equal", "=", kAlt, describe(scan(131))},
        {"F1", "F1", kAlt, describe(scan(104))},
        {"F10", "F10", kAlt, describe(scan(113))},
        {"ArrowUp", "ArrowUp", kAlt, describe(scan(152))},
        {"ArrowLeft", "ArrowLeft", kAlt, describe(scan(155))},
        {"ArrowRight", "ArrowRight", kAlt, describe(scan(157))},
        {"ArrowDown", "ArrowDown", kAlt, describe(scan(160))},
        {"Escape", "Escape", kAlt, describe(scan(1))},
        // Letters are the layout's own: the key that types o is Alt+O (24), wherever it sits.
        {"KeyS", "o", kAlt, describe(scan(24))},
        // A key the PC gave nothing for with Alt does nothing, and the browser does not have it either.
        {"IntlBackslash", "\\", kAlt, kNothing},
    });
}

TEST(BrowserKeys, CtrlGivesControlCharactersAndTheCtrlCodes) {
    expectKeyDowns({
        {"ArrowLeft", "ArrowLeft", kCtrl, describe(scan(115))},
        {"ArrowRight", "ArrowRight", kCtrl, describe(scan(116))},
        {"ArrowUp", "ArrowUp", kCtrl, describe(scan(141))},
        {"ArrowDown", "ArrowDown", kCtrl, describe(scan(145))},
        {"Home", "Home", kCtrl, describe(scan(119))},
        {"End", "End", kCtrl, describe(scan(117))},
        {"F1", "F1", kCtrl, describe(scan(94))},
        {"F10", "F10", kCtrl, describe(scan(103))},
        // Ctrl+Enter is character 10, which is not Enter.
        {"Enter", "Enter", kCtrl, describe(character(10))},
        {"NumpadEnter", "Enter", kCtrl, describe(character(10))},
        {"KeyA", "a", kCtrl, describe(character(1))},
        {"KeyZ", "z", kCtrl, describe(character(26))},
        {"KeyX", "X", kCtrl | kShift, describe(character(24))},
        // Ctrl+M is Enter's character, Ctrl+H Backspace's, Ctrl+I Tab's and Ctrl+[ Esc's.
        {"KeyM", "m", kCtrl, describe(character(13))},
        {"KeyH", "h", kCtrl, describe(character(8))},
        {"KeyI", "i", kCtrl, describe(character(9))},
        {"BracketLeft", "[", kCtrl, describe(character(27))},
        {"Backspace", "Backspace", kCtrl, describe(character(127))},
        // A letter beyond ASCII is the PC's key at its place: a Cyrillic ф sits where the PC's A does, and
        // Ctrl with it is Ctrl+A.
        {"KeyA", "\u0444", kCtrl, describe(character(1))},
        // AZERTY's comma sits on the PC's M: Ctrl with it is Ctrl with the comma, which gives nothing,
        // and with Shift (?) Ctrl with the slash, also nothing; never Ctrl+M, which would be Enter.
        {"KeyM", ",", kCtrl, kNothing},
        {"KeyM", "?", kCtrl | kShift, kNothing},
        {"Digit1", "1", kCtrl, kNothing},
        {"Semicolon", ";", kCtrl, kNothing},
    });
}

TEST(BrowserKeys, AltGrTypesWhatTheLayoutSays) {
    expectKeyDowns({
        {"KeyQ", "@", kAltGr, describe(character('@'))},
        {"KeyQ", "@", kWindowsAltGr, describe(character('@'))},
        {"KeyE", "\u20AC", kAltGr, kBell},
        {"KeyE", "\u20AC", kWindowsAltGr, kBell},
        // A Mac's Option types its layer's characters, which browsers report as AltGr: ç is 135.
        {"KeyC", "\u00E7", kAltGr, describe(character(135))},
        {"ArrowUp", "ArrowUp", kAltGr, describe(scan(72))},
        // AltGr and Enter is Enter, not the fullscreen switch.
        {"Enter", "Enter", kWindowsAltGr, describe(character(13))},
    });
}

TEST(BrowserKeys, TheBrowsersShortcutsAndKeysThePcDidNotHaveStayTheBrowsers) {
    expectKeyDowns({
        {"F11", "F11", kNone, kFullscreen},
        {"F11", "F11", kShift, kFullscreen},
        {"Enter", "Enter", kAlt, kFullscreen},
        {"NumpadEnter", "Enter", kAlt, kFullscreen},
        // Meta (⌘, the Windows key) with any key is the system's and the browser's.
        {"KeyR", "r", kMeta, kLeftToBrowser},
        {"ArrowLeft", "ArrowLeft", kMeta, kLeftToBrowser},
        {"KeyQ", "q", kMeta | kAlt, kLeftToBrowser},
        // Closing, opening and switching tabs and windows, and quitting.
        {"KeyW", "w", kCtrl, kLeftToBrowser},
        {"KeyW", "W", kCtrl | kShift, kLeftToBrowser},
        {"KeyT", "t", kCtrl, kLeftToBrowser},
        {"KeyT", "T", kCtrl | kShift, kLeftToBrowser},
        {"KeyN", "n", kCtrl, kLeftToBrowser},
        {"KeyQ", "Q", kCtrl | kShift, kLeftToBrowser},
        {"Tab", "Tab", kCtrl, kLeftToBrowser},
        {"Tab", "Tab", kCtrl | kShift, kLeftToBrowser},
        {"PageUp", "PageUp", kCtrl, kLeftToBrowser},
        {"PageDown", "PageDown", kCtrl, kLeftToBrowser},
        {"F4", "F4", kCtrl, kLeftToBrowser},
        {"F4", "F4", kAlt, kLeftToBrowser},
        // By the layout's letter: Dvorak's W sits on the PC's comma.
        {"Comma", "w", kCtrl, kLeftToBrowser},
        // The address bar, zoom and the developer tools.
        {"KeyL", "l", kCtrl, kLeftToBrowser},
        {"Minus", "-", kCtrl, kLeftToBrowser},
        {"Equal", "=", kCtrl, kLeftToBrowser},
        {"Equal", "+", kCtrl | kShift, kLeftToBrowser},
        {"Digit0", "0", kCtrl, kLeftToBrowser},
        {"NumpadAdd", "+", kCtrl, kLeftToBrowser},
        {"NumpadSubtract", "-", kCtrl, kLeftToBrowser},
        {"F12", "F12", kNone, kLeftToBrowser},
        // Shift keys alone, locks, keys the PC did not have, dead keys and keys being composed.
        {"ShiftLeft", "Shift", kShift, kLeftToBrowser},
        {"ControlLeft", "Control", kCtrl, kLeftToBrowser},
        {"AltLeft", "Alt", kAlt, kLeftToBrowser},
        {"AltRight", "AltGraph", kAltGr, kLeftToBrowser},
        {"MetaLeft", "Meta", kMeta, kLeftToBrowser},
        {"CapsLock", "CapsLock", kNone, kLeftToBrowser},
        {"NumLock", "NumLock", kNone, kLeftToBrowser},
        {"ContextMenu", "ContextMenu", kNone, kLeftToBrowser},
        {"AudioVolumeUp", "AudioVolumeUp", kNone, kLeftToBrowser},
        {"F13", "F13", kNone, kLeftToBrowser},
        {"Quote", "Dead", kNone, kLeftToBrowser},
        {"KeyA", "Process", kNone, kLeftToBrowser},
        {"", "Unidentified", kNone, kLeftToBrowser},
        {"", "\u00E9", kAlt, kLeftToBrowser},
        {"", "\u00E9", kCtrl, kLeftToBrowser},
        {"", "", kNone, kLeftToBrowser},
    });
}

TEST(BrowserKeys, AltAndTheKeypadsDigitsTypeACharacterByItsCodeWhenAltIsLetGo) {
    BrowserKeyboard keyboard;
    // Alt with 1, 3, 0 (NumLock on) and then 5, 0 (NumLock off): each digit is taken and gives nothing yet.
    EXPECT_EQ(describe(keyboard.keyDown({"Numpad1", "1", kAlt})), kNothing);
    EXPECT_EQ(describe(keyboard.keyDown({"Numpad3", "3", kAlt})), kNothing);
    EXPECT_EQ(describe(keyboard.keyDown({"Numpad0", "0", kAlt})), kNothing);
    // Letting go of Alt gives character 130, é.
    EXPECT_EQ(describe(keyboard.keyUp({"AltLeft", "Alt", kNone})), describe(character(130)));
    EXPECT_EQ(describe(keyboard.keyDown({"Numpad5", "Clear", kAlt})), kNothing);
    EXPECT_EQ(describe(keyboard.keyDown({"Numpad0", "Insert", kAlt})), kNothing);
    // The other Alt still held: nothing yet.
    EXPECT_EQ(describe(keyboard.keyUp({"AltRight", "Alt", kAlt})), kLeftToBrowser);
    EXPECT_EQ(describe(keyboard.keyUp({"AltLeft", "Alt", kNone})), describe(character('2')));
    // Another key with Alt starts the number again; a number of 0 types nothing.
    EXPECT_EQ(describe(keyboard.keyDown({"Numpad6", "6", kAlt})), kNothing);
    EXPECT_EQ(describe(keyboard.keyDown({"KeyX", "x", kAlt})), describe(scan(45)));
    EXPECT_EQ(describe(keyboard.keyDown({"Numpad6", "6", kAlt})), kNothing);
    EXPECT_EQ(describe(keyboard.keyDown({"Numpad5", "5", kAlt})), kNothing);
    EXPECT_EQ(describe(keyboard.keyUp({"AltLeft", "Alt", kNone})), describe(character(65)));
    EXPECT_EQ(describe(keyboard.keyUp({"AltLeft", "Alt", kNone})), kLeftToBrowser);
    // Other keys' key-ups give nothing.
    EXPECT_EQ(describe(keyboard.keyUp({"KeyX", "x", kNone})), kLeftToBrowser);
}

} // namespace
} // namespace delvaro::web
