// The browser's keys as the game receives them: KeyboardEvent.key and modifiers to the PC form.
#include "platform/web/BrowserKeys.h"

#include <gtest/gtest.h>

#include <string>

namespace delvaro::web {
namespace {

Key scan(int code) {
    return Key{'\0', static_cast<char>(code)};
}

// A printable form of a key for failure messages: "0+72" for Up, "13" for Enter.
std::string describe(const std::optional<Key>& key) {
    if (!key) return "refused";
    std::string text;
    for (char character : *key) {
        text += (text.empty() ? "" : "+") + std::to_string(static_cast<unsigned char>(character));
    }
    return text;
}

constexpr unsigned kNone = 0;
// AltGr as Windows reports it: Ctrl and Alt held, and the AltGraph state.
constexpr unsigned kAltGr = kControlKey | kAltKey | kAltGraph;

struct TakenCase {
    const char* key;
    unsigned modifiers;
    std::optional<Key> expected; // none: refused with the bell
};

TEST(BrowserKeys, TheGamesKeysArriveInThePcForm) {
    const TakenCase cases[] = {
        {"Enter", kNone, "\r"},
        {"Backspace", kNone, "\b"},
        {"Escape", kNone, "\x1b"},
        {"Tab", kNone, "\t"},
        {"ArrowUp", kNone, scan(72)},
        {"ArrowDown", kNone, scan(80)},
        {"ArrowLeft", kNone, scan(75)},
        {"ArrowRight", kNone, scan(77)},
        {"Home", kNone, scan(71)},
        {"End", kNone, scan(79)},
        {"PageUp", kNone, scan(73)},
        {"PageDown", kNone, scan(81)},
        {"Insert", kNone, scan(82)},
        {"Delete", kNone, scan(83)},
        {"F1", kNone, scan(59)},
        {"F10", kNone, scan(68)},
        // Printable characters as typed, in the case typed.
        {"x", kNone, "x"},
        {"X", kNone, "X"},
        {"?", kNone, "?"},
        {" ", kNone, " "},
        {"~", kNone, "~"},
        // Beyond ASCII through the font's code page 437: é 130, ü 129, ñ 164, £ 156, ⌂ 127.
        {"\u00E9", kNone, Key(1, '\x82')},
        {"\u00FC", kNone, Key(1, '\x81')},
        {"\u00F1", kNone, Key(1, '\xA4')},
        {"\u00A3", kNone, Key(1, '\x9C')},
        {"\u2302", kNone, Key(1, '\x7F')},
        // Refused, with the bell: no glyph in the font (€, a CJK character, an emoji), or a glyph on a
        // control code (☺ is glyph 1, ♪ glyph 13, which would type Enter).
        {"\u20AC", kNone, std::nullopt},
        {"\u4E2D", kNone, std::nullopt},
        {"\U0001F600", kNone, std::nullopt},
        {"\u263A", kNone, std::nullopt},
        {"\u266A", kNone, std::nullopt},
        // AltGr types what the layout puts on the key's third level.
        {"@", kAltGr, "@"},
        {"\u20AC", kAltGr, std::nullopt},
        // Option on a Mac types characters beyond ASCII with Alt held.
        {"\u00E9", kAltKey, Key(1, '\x82')},
    };
    for (const TakenCase& c : cases) {
        const BrowserKey mapped = mapBrowserKey(c.key, c.modifiers);
        EXPECT_EQ(mapped.verdict, KeyVerdict::Taken) << c.key << " with modifiers " << c.modifiers;
        EXPECT_EQ(describe(mapped.key), describe(c.expected)) << c.key << " with modifiers " << c.modifiers;
    }
}

struct VerdictCase {
    const char* key;
    unsigned modifiers;
    KeyVerdict expected;
};

TEST(BrowserKeys, ShortcutsStayTheBrowsersAndFullscreenIsThePages) {
    const VerdictCase cases[] = {
        {"F11", kNone, KeyVerdict::FullscreenToggle},
        {"Enter", kAltKey, KeyVerdict::FullscreenToggle},
        // Ctrl and Meta shortcuts (close, copy, reload, find) are the browser's, whatever the key.
        {"w", kControlKey, KeyVerdict::LeftToBrowser},
        {"r", kMetaKey, KeyVerdict::LeftToBrowser},
        {"Enter", kControlKey, KeyVerdict::LeftToBrowser},
        {"ArrowLeft", kControlKey, KeyVerdict::LeftToBrowser},
        {"F11", kControlKey, KeyVerdict::LeftToBrowser},
        // Alt with the keyboard's own keys opens the browser's menus and history.
        {"f", kAltKey, KeyVerdict::LeftToBrowser},
        {"ArrowLeft", kAltKey, KeyVerdict::LeftToBrowser},
        // Modifiers alone, keys the game has no use for, dead keys and unknown keys.
        {"Shift", kNone, KeyVerdict::LeftToBrowser},
        {"Control", kControlKey, KeyVerdict::LeftToBrowser},
        {"CapsLock", kNone, KeyVerdict::LeftToBrowser},
        {"F12", kNone, KeyVerdict::LeftToBrowser},
        {"Dead", kNone, KeyVerdict::LeftToBrowser},
        {"Process", kNone, KeyVerdict::LeftToBrowser},
        {"Unidentified", kNone, KeyVerdict::LeftToBrowser},
        {"", kNone, KeyVerdict::LeftToBrowser},
    };
    for (const VerdictCase& c : cases) {
        const BrowserKey mapped = mapBrowserKey(c.key, c.modifiers);
        EXPECT_EQ(mapped.verdict, c.expected) << c.key << " with modifiers " << c.modifiers;
        EXPECT_FALSE(mapped.key) << c.key << " with modifiers " << c.modifiers;
    }
}

} // namespace
} // namespace delvaro::web
