// Key mapping from synthetic SDL events: control keys to the PC form, text to code-page-437 bytes.
#include "platform/sdl/KeyMapping.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace delvaro::sdl {
namespace {

Key scan(int code) {
    return Key{'\0', static_cast<char>(code)};
}

// A printable form of a key for failure messages: "0+72" for Up, "13" for Enter.
std::string describe(const Key& key) {
    std::string text;
    for (char character : key) {
        text += (text.empty() ? "" : "+") + std::to_string(static_cast<unsigned char>(character));
    }
    return text;
}

SDL_Event keyDown(SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod = KMOD_NONE) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = sym;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = mod;
    return event;
}

SDL_Event textInput(const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
    return event;
}

struct KeyDownCase {
    const char* name;
    SDL_Keycode sym;
    SDL_Scancode scancode;
    Uint16 mod;
    Key expected;
};

TEST(KeyMappingTest, KeysWithoutTextGiveTheirPcForm) {
    const KeyDownCase cases[] = {
        {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, "\r"},
        {"keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NUM, "\r"},
        {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_NONE, "\b"},
        {"Esc", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE, "\x1b"},
        {"Tab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_NONE, "\t"},
        {"Up", SDLK_UP, SDL_SCANCODE_UP, KMOD_NONE, scan(72)},
        {"Down", SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_NONE, scan(80)},
        {"Left", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NONE, scan(75)},
        {"Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_NONE, scan(77)},
        {"Shift+Up is still Up", SDLK_UP, SDL_SCANCODE_UP, KMOD_LSHIFT, scan(72)},
        {"Up with NumLock on", SDLK_UP, SDL_SCANCODE_UP, KMOD_NUM, scan(72)},
        {"Home", SDLK_HOME, SDL_SCANCODE_HOME, KMOD_NONE, scan(71)},
        {"End", SDLK_END, SDL_SCANCODE_END, KMOD_NONE, scan(79)},
        {"PgUp", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, KMOD_NONE, scan(73)},
        {"PgDn", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, KMOD_NONE, scan(81)},
        {"Ins", SDLK_INSERT, SDL_SCANCODE_INSERT, KMOD_NONE, scan(82)},
        {"Del", SDLK_DELETE, SDL_SCANCODE_DELETE, KMOD_NONE, scan(83)},
        {"F1", SDLK_F1, SDL_SCANCODE_F1, KMOD_NONE, scan(59)},
        {"F5", SDLK_F5, SDL_SCANCODE_F5, KMOD_NONE, scan(63)},
        {"F10", SDLK_F10, SDL_SCANCODE_F10, KMOD_NONE, scan(68)},
        // The keypad with NumLock off: SDL still calls these keys KP_8 and so on.
        {"keypad 8", SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NONE, scan(72)},
        {"keypad 2", SDLK_KP_2, SDL_SCANCODE_KP_2, KMOD_NONE, scan(80)},
        {"keypad 4", SDLK_KP_4, SDL_SCANCODE_KP_4, KMOD_NONE, scan(75)},
        {"keypad 6", SDLK_KP_6, SDL_SCANCODE_KP_6, KMOD_NONE, scan(77)},
        {"keypad 7", SDLK_KP_7, SDL_SCANCODE_KP_7, KMOD_NONE, scan(71)},
        {"keypad 1", SDLK_KP_1, SDL_SCANCODE_KP_1, KMOD_NONE, scan(79)},
        {"keypad 9", SDLK_KP_9, SDL_SCANCODE_KP_9, KMOD_NONE, scan(73)},
        {"keypad 3", SDLK_KP_3, SDL_SCANCODE_KP_3, KMOD_NONE, scan(81)},
        {"keypad 0", SDLK_KP_0, SDL_SCANCODE_KP_0, KMOD_NONE, scan(82)},
        {"keypad point", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KMOD_NONE, scan(83)},
        // Some layouts report the keypad's navigation names; where the key sits decides.
        {"keypad 8 named Up", SDLK_UP, SDL_SCANCODE_KP_8, KMOD_NONE, scan(72)},
    };
    for (const KeyDownCase& test : cases) {
        SCOPED_TRACE(test.name);
        const SDL_Event event = keyDown(test.sym, test.scancode, test.mod);
        const auto key = keyFromKeyDown(event.key);
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(describe(*key), describe(test.expected));
        const MappedInput input = mapKeyboardEvent(event);
        ASSERT_EQ(input.keys.size(), 1u);
        EXPECT_EQ(input.keys[0], test.expected);
        EXPECT_EQ(input.refusedCharacters, 0);
    }
}

TEST(KeyMappingTest, KeyDownsThatTypeTextOrToggleFullscreenGiveNoKey) {
    const KeyDownCase cases[] = {
        {"letter a", SDLK_a, SDL_SCANCODE_A, KMOD_NONE, {}},
        {"Shift+H", SDLK_h, SDL_SCANCODE_H, KMOD_LSHIFT, {}},
        {"digit 2", SDLK_2, SDL_SCANCODE_2, KMOD_NONE, {}},
        {"space", SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE, {}},
        {"question mark", SDLK_SLASH, SDL_SCANCODE_SLASH, KMOD_LSHIFT, {}},
        {"Ctrl+a", SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL, {}},
        {"keypad 8 with NumLock on", SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NUM, {}},
        {"keypad point with NumLock on", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KMOD_NUM, {}},
        {"keypad 5", SDLK_KP_5, SDL_SCANCODE_KP_5, KMOD_NONE, {}},
        {"Shift alone", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, {}},
        {"F11", SDLK_F11, SDL_SCANCODE_F11, KMOD_NONE, {}},
        {"F12", SDLK_F12, SDL_SCANCODE_F12, KMOD_NONE, {}},
        {"Alt+Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, {}},
    };
    for (const KeyDownCase& test : cases) {
        SCOPED_TRACE(test.name);
        const MappedInput input = mapKeyboardEvent(keyDown(test.sym, test.scancode, test.mod));
        EXPECT_TRUE(input.keys.empty()) << describe(input.keys.empty() ? Key{} : input.keys[0]);
        EXPECT_EQ(input.refusedCharacters, 0);
    }
}

TEST(KeyMappingTest, FullscreenToggles) {
    struct Case {
        const char* name;
        SDL_Keycode sym;
        Uint16 mod;
        bool toggles;
    } const cases[] = {
        {"F11", SDLK_F11, KMOD_NONE, true},
        {"Shift+F11", SDLK_F11, KMOD_LSHIFT, true},
        {"left Alt+Enter", SDLK_RETURN, KMOD_LALT, true},
        {"right Alt+Enter", SDLK_RETURN, KMOD_RALT, true},
        {"Alt+keypad Enter", SDLK_KP_ENTER, KMOD_LALT | KMOD_NUM, true},
        {"Enter", SDLK_RETURN, KMOD_NONE, false},
        {"Ctrl+Enter", SDLK_RETURN, KMOD_LCTRL, false},
        {"Alt+F10", SDLK_F10, KMOD_LALT, false},
        {"F10", SDLK_F10, KMOD_NONE, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(isFullscreenToggle(keyDown(test.sym, SDL_GetScancodeFromKey(test.sym), test.mod).key),
                  test.toggles);
    }
}

TEST(KeyMappingTest, TextGivesCodePage437Bytes) {
    struct Case {
        const char* name;
        const char* utf8;
        std::vector<Key> expected;
    } const cases[] = {
        {"letter", "a", {"a"}},
        {"shifted letter", "A", {"A"}},
        {"Shift+H shares its code with Up's scan code but is a character", "H", {"H"}},
        {"digit from the keypad with NumLock on", "8", {"8"}},
        {"space", " ", {" "}},
        {"tilde", "~", {"~"}},
        {"several characters at once", "x?M", {"x", "?", "M"}},
        {"e acute", "\u00E9", {"\x82"}},
        {"u umlaut", "\u00FC", {"\x81"}},
        {"n tilde", "\u00F1", {"\xA4"}},
        {"pound sign", "\u00A3", {"\x9C"}},
        {"capital E acute", "\u00C9", {"\x90"}},
        {"sharp s", "\u00DF", {"\xE1"}},
        {"box drawing", "\u2550", {"\xCD"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const MappedInput input = mapKeyboardEvent(textInput(test.utf8));
        EXPECT_EQ(input.keys, test.expected);
        EXPECT_EQ(input.refusedCharacters, 0);
    }
}

TEST(KeyMappingTest, CharactersWithoutAGlyphAreRefused) {
    struct Case {
        const char* name;
        const char* utf8;
        std::vector<Key> expected;
        int refused;
    } const cases[] = {
        {"CJK ideograph", "\u4E00", {}, 1},
        {"emoji", "\U0001F600", {}, 1},
        {"refused between accepted ones", "a\u4E00b", {"a", "b"}, 1},
        // These have glyphs only in the control-code slots: as keys they would act as Enter and Esc.
        {"eighth note on the Enter slot", "\u266A", {}, 1},
        {"left arrow on the Esc slot", "\u2190", {}, 1},
        {"truncated sequence", "\xC3", {}, 1},
        {"stray continuation byte then a letter", "\x80z", {"z"}, 1},
        {"overlong slash", "\xC0\xAF", {}, 1},
        {"surrogate", "\xED\xA0\x80", {}, 1},
        {"delete character", "\x7F", {}, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const MappedInput input = keysFromText(test.utf8);
        EXPECT_EQ(input.keys, test.expected);
        EXPECT_EQ(input.refusedCharacters, test.refused);
    }
}

TEST(KeyMappingTest, EventsOtherThanKeysGiveNothing) {
    SDL_Event keyUp = keyDown(SDLK_RETURN, SDL_SCANCODE_RETURN);
    keyUp.type = SDL_KEYUP;
    keyUp.key.state = SDL_RELEASED;
    SDL_Event mouse{};
    mouse.type = SDL_MOUSEBUTTONDOWN;
    SDL_Event editing{};
    editing.type = SDL_TEXTEDITING;
    std::strcpy(editing.edit.text, "e");
    for (const SDL_Event& event : {keyUp, mouse, editing}) {
        const MappedInput input = mapKeyboardEvent(event);
        EXPECT_TRUE(input.keys.empty()) << "event type " << event.type;
        EXPECT_EQ(input.refusedCharacters, 0);
    }
}

} // namespace
} // namespace delvaro::sdl
