// Key mapping from synthetic SDL events, in the order the window sends them: keys without text and keys
// with Alt or Ctrl to the PC form, text to code-page-437 bytes, AltGr told from Alt, Alt and the keypad.
#include "platform/sdl/KeyMapping.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace delvaro::sdl {
namespace {

// Two characters, not a string literal: a literal read as a C string would end at its leading zero
// and lose the code. Codes go up to 165 in these tables, so the cast can make a negative char
// where char is signed; the bytes still compare equal, since the mapper's keys hold chars too.
Key scan(int code) {
    return Key{'\0', static_cast<char>(code)};
}

// A printable form of a key for failure messages: "0+72" for Up, "13" for Enter.
std::string describe(const Key& key) {
    std::string text;
    for (char character : key) {
        // Through unsigned char first, or a code above 127 would print as a negative number where
        // char is signed: scan(134) must read "0+134", not "0+-122". The text is empty only before
        // the first byte, so the plus sign stands between bytes and never in front.
        text += (text.empty() ? "" : "+") + std::to_string(static_cast<unsigned char>(character));
    }
    return text;
}

// The modifiers travel in the event itself; these tests never set SDL's global modifier state. A
// modifier key's own event carries its own bit as well, as the left Alt's key-down does with
// KMOD_LALT. The fields not set here stay zero, so the event is a first press and not an
// auto-repeat.
SDL_Event keyDown(SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod = KMOD_NONE) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = sym;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = mod;
    return event;
}

// Built from the key-down so that the two name the same key; type and state are changed together
// to stay consistent. The modifiers are those still held after the release: KMOD_NONE for the last
// Alt let go, KMOD_RALT for the left Alt let go while the right one is down.
SDL_Event keyUp(SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod = KMOD_NONE) {
    SDL_Event event = keyDown(sym, scancode, mod);
    event.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    return event;
}

SDL_Event textInput(const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // The copy stops one byte short of the array, and the zeroed event supplies the terminator. A
    // longer text would be cut there, perhaps in the middle of a UTF-8 sequence, so keep the test
    // texts to a few characters.
    std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
    return event;
}

// The keys a fresh mapper gives for these events, one after the other.
MappedInput mapAll(const std::vector<SDL_Event>& events) {
    // One mapper for the whole list, because what an event gives can depend on those before it: a
    // text is dropped after Alt's key, and keypad digits add up until Alt is let go. A new one for
    // each call keeps a half-typed number or an awaited text from leaking into the next case.
    KeyboardMapper mapper;
    MappedInput all;
    for (const SDL_Event& event : events) {
        MappedInput input = mapper.take(event);
        // Keys are appended in the order the mapper gives them, whichever event released them. A
        // key that is held back and given at a later event therefore still counts, but one that is
        // due only after the last event does not show.
        all.keys.insert(all.keys.end(), input.keys.begin(), input.keys.end());
        all.refusedCharacters += input.refusedCharacters;
    }
    return all;
}

// For events that must give their whole result alone. The mapper has seen nothing before and sees
// nothing after, so a key that waits for a following event needs mapAll with the full sequence.
MappedInput mapOne(const SDL_Event& event) {
    return mapAll({event});
}

// Spaces part the keys and plus signs the bytes within one, so key boundaries show in the
// comparison: scan(33) then "g" is "0+33 103", while one key of bytes 0 and 33 is "0+33" and two
// keys of one byte each would be "0 33". No keys give an empty text.
std::string describeAll(const std::vector<Key>& keys) {
    std::string text;
    for (const Key& key : keys) text += (text.empty() ? "" : " ") + describe(key);
    return text;
}

// One key as X11 sends it under SDL 2: its key-down with the shift keys held, then the text it typed, if
// any (with Alt held X still types the key's character; Ctrl's control characters SDL drops), then its
// key-up. The shift keys' own events come around these; they give nothing and are left out.
std::vector<SDL_Event> press(SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod, const char* text = nullptr) {
    // Two events without text, three with it. The text has to stand between the key-down and the
    // key-up: the key-down tells the mapper what to do with the text, and the key-up shows that no
    // more text belongs to that key. A null text means that no text event is sent at all, which
    // differs from sending an empty one.
    std::vector<SDL_Event> events{keyDown(sym, scancode, mod)};
    if (text != nullptr) events.push_back(textInput(text));
    events.push_back(keyUp(sym, scancode, mod));
    return events;
}

// Flattens the parts in the order given. Single events go in as a braced list of their own, so an
// Alt key-down can stand before several full presses and its key-up after them, which press alone
// cannot express.
std::vector<SDL_Event> joined(std::initializer_list<std::vector<SDL_Event>> parts) {
    std::vector<SDL_Event> events;
    for (const auto& part : parts) events.insert(events.end(), part.begin(), part.end());
    return events;
}

// One press of one key, with the keycode and the scancode given apart because they can disagree:
// the layout or a remapping names the key, while the scancode tells where it sits. Tables of keys
// that must give nothing leave the expected key empty.
struct KeyDownCase {
    const char* name;
    SDL_Keycode sym;
    SDL_Scancode scancode;
    Uint16 mod;
    Key expected;
};

TEST(KeyMappingTest, KeysWithoutTextGiveTheirPcForm) {
    // NumLock and Shift together decide the keypad. With neither, keypad 8 is Up, 0 and 72; with
    // both, Shift undoes NumLock and it is Up again. NumLock alone makes it a digit that comes as
    // text, so that case is in the next test. The row with Esc on the Caps Lock place shows the
    // keycode winning over the place, the opposite of the keypad row named Up.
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
        // The enhanced keyboard's keypad 5 with NumLock off.
        {"keypad 5", SDLK_KP_5, SDL_SCANCODE_KP_5, KMOD_NONE, scan(76)},
        {"keypad 8 with Shift and NumLock on", SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_LSHIFT | KMOD_NUM,
         scan(72)},
        {"F12", SDLK_F12, SDL_SCANCODE_F12, KMOD_NONE, scan(134)},
        {"Caps Lock made into Esc", SDLK_ESCAPE, SDL_SCANCODE_CAPSLOCK, KMOD_NONE, "\x1b"},
    };
    for (const KeyDownCase& test : cases) {
        SCOPED_TRACE(test.name);
        // The key-down gives the key; its key-up nothing more.
        const MappedInput input = mapAll(press(test.sym, test.scancode, test.mod));
        // An assertion that stops the test, since the next line reads the first key and there must
        // be one. The size also catches a key given twice, once at the key-down and again at the
        // key-up.
        ASSERT_EQ(input.keys.size(), 1u) << describeAll(input.keys);
        EXPECT_EQ(describe(input.keys[0]), describe(test.expected));
        EXPECT_EQ(input.refusedCharacters, 0);
    }
}

TEST(KeyMappingTest, KeyDownsThatTypeTextOrToggleFullscreenGiveNoKey) {
    // The presses here carry no text event, so they show what the key-down alone does. If a
    // letter's key-down gave a key, the letter would arrive twice once its text followed. F11 and
    // Alt with Enter must stay silent for another reason: they switch the window's mode, and the
    // game would otherwise take an Enter the player did not mean for it.
    const KeyDownCase cases[] = {
        {"letter a", SDLK_a, SDL_SCANCODE_A, KMOD_NONE, {}},
        {"Shift+H", SDLK_h, SDL_SCANCODE_H, KMOD_LSHIFT, {}},
        {"digit 2", SDLK_2, SDL_SCANCODE_2, KMOD_NONE, {}},
        {"space", SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE, {}},
        {"question mark", SDLK_SLASH, SDL_SCANCODE_SLASH, KMOD_LSHIFT, {}},
        {"keypad 8 with NumLock on", SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NUM, {}},
        {"keypad point with NumLock on", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KMOD_NUM, {}},
        {"Shift alone", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, {}},
        {"Alt alone", SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT, {}},
        {"AltGr alone", SDLK_RALT, SDL_SCANCODE_RALT, KMOD_RALT, {}},
        {"Ctrl alone", SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL, {}},
        {"NumLock", SDLK_NUMLOCKCLEAR, SDL_SCANCODE_NUMLOCKCLEAR, KMOD_NONE, {}},
        {"F11", SDLK_F11, SDL_SCANCODE_F11, KMOD_NONE, {}},
        {"Alt+F11", SDLK_F11, SDL_SCANCODE_F11, KMOD_LALT, {}},
        {"Alt+Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, {}},
        {"Alt+keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_LALT, {}},
        {"a key the PC did not have", SDLK_AUDIOMUTE, SDL_SCANCODE_AUDIOMUTE, KMOD_NONE, {}},
    };
    for (const KeyDownCase& test : cases) {
        SCOPED_TRACE(test.name);
        const MappedInput input = mapAll(press(test.sym, test.scancode, test.mod));
        EXPECT_TRUE(input.keys.empty()) << describe(input.keys.empty() ? Key{} : input.keys[0]);
        EXPECT_EQ(input.refusedCharacters, 0);
    }
}

// F11 toggles with or without Shift, and either Enter key does with either Alt. NumLock, often
// left on, must not get in the way, so the modifiers cannot be compared for equality with Alt
// alone. Ctrl in place of Alt does not count, and neither does Alt with a neighbouring function
// key.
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
    // Each character becomes a key of its own, one byte long, however many bytes its UTF-8 form
    // has: U+00E9 comes as two bytes, C3 A9, and leaves as the single byte 82 hex. The length is
    // also what tells "H", the byte 72, from Up, which is a zero and then 72. Text with no
    // key-down before it is typed as it is.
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
        const MappedInput input = mapOne(textInput(test.utf8));
        EXPECT_EQ(input.keys, test.expected);
        EXPECT_EQ(input.refusedCharacters, 0);
    }
}

TEST(KeyMappingTest, CharactersWithoutAGlyphAreRefused) {
    // A malformed sequence is refused once as a whole and not byte by byte: the two bytes of the
    // overlong slash count as 1, and so do the three of the surrogate. Reading then goes on, so
    // the letters around a refused character still arrive. In "\x80z" the z ends the hex escape; a
    // letter from a to f there would be taken as one more hex digit.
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
        // Calls the text conversion directly, with no mapper between, so neither Alt nor an
        // earlier key can have a part in what is refused.
        const MappedInput input = keysFromText(test.utf8);
        EXPECT_EQ(input.keys, test.expected);
        EXPECT_EQ(input.refusedCharacters, test.refused);
    }
}

TEST(KeyMappingTest, KeyUpsAndEventsOtherThanKeysGiveNothing) {
    SDL_Event mouse{};
    mouse.type = SDL_MOUSEBUTTONDOWN;
    SDL_Event editing{};
    editing.type = SDL_TEXTEDITING;
    std::strcpy(editing.edit.text, "e");
    // The Enter key-up comes with no key-down before it, as when the key was pressed in another
    // window. Editing text is an input method's unfinished composition; the finished text comes as
    // a text input event, so taking both would type it twice. These cases have no names, hence the
    // event type in the failure message.
    for (const SDL_Event& event : {keyUp(SDLK_RETURN, SDL_SCANCODE_RETURN), mouse, editing}) {
        const MappedInput input = mapOne(event);
        EXPECT_TRUE(input.keys.empty()) << "event type " << event.type;
        EXPECT_EQ(input.refusedCharacters, 0);
    }
}

// Unlike KeyDownCase this holds the full list of events, so a case can place texts, modifier keys
// and several presses in an exact order and expect any number of keys, or none.
struct SequenceCase {
    const char* name;
    std::vector<SDL_Event> events;
    std::vector<Key> expected;
};

// Each case gets its own mapper through mapAll. The zero for refused characters is part of the
// rule: a text that is dropped because Alt or Ctrl was held is not a character without a glyph and
// must not be counted as one. The trace names the case, as a failure is reported at a line in this
// function and not in the table.
void expectSequences(const std::vector<SequenceCase>& cases) {
    for (const SequenceCase& test : cases) {
        SCOPED_TRACE(test.name);
        const MappedInput input = mapAll(test.events);
        EXPECT_EQ(describeAll(input.keys), describeAll(test.expected));
        EXPECT_EQ(input.refusedCharacters, 0);
    }
}

// Alt with a key is character 0 and the key's Alt code, never the letter X types with it: so during play
// Alt+F, Alt+Q, Alt+X and Alt+M do nothing, and at a prompt nothing is typed.
TEST(KeyMappingTest, AltWithAKeyGivesItsAltCodeAndNotItsText) {
    // In Alt+F the key-down gives 0 and 33, the "f" after it is swallowed, and the key-up gives
    // nothing. Shift, Caps Lock and Ctrl leave the code unchanged. Alt+Space has both a key-down
    // and a text but must give one blank. A key with no Alt code gives nothing, and its text is
    // still dropped. In the last case the swallowing must end with the "f", or the "g" of the next
    // press would be lost.
    expectSequences({
        {"Alt+F", press(SDLK_f, SDL_SCANCODE_F, KMOD_LALT, "f"), {scan(33)}},
        {"Alt+Q", press(SDLK_q, SDL_SCANCODE_Q, KMOD_LALT, "q"), {scan(16)}},
        {"Alt+P", press(SDLK_p, SDL_SCANCODE_P, KMOD_LALT, "p"), {scan(25)}},
        {"Alt+A", press(SDLK_a, SDL_SCANCODE_A, KMOD_LALT, "a"), {scan(30)}},
        {"Alt+L", press(SDLK_l, SDL_SCANCODE_L, KMOD_LALT, "l"), {scan(38)}},
        {"Alt+Z", press(SDLK_z, SDL_SCANCODE_Z, KMOD_LALT, "z"), {scan(44)}},
        {"Alt+X", press(SDLK_x, SDL_SCANCODE_X, KMOD_LALT, "x"), {scan(45)}},
        {"Alt+M", press(SDLK_m, SDL_SCANCODE_M, KMOD_LALT, "m"), {scan(50)}},
        {"Alt+Shift+F", press(SDLK_f, SDL_SCANCODE_F, KMOD_LALT | KMOD_LSHIFT, "F"), {scan(33)}},
        {"Alt+F with Caps Lock", press(SDLK_f, SDL_SCANCODE_F, KMOD_LALT | KMOD_CAPS, "F"), {scan(33)}},
        {"Ctrl+Alt+F", press(SDLK_f, SDL_SCANCODE_F, KMOD_LALT | KMOD_LCTRL), {scan(33)}},
        {"Alt+1", press(SDLK_1, SDL_SCANCODE_1, KMOD_LALT, "1"), {scan(120)}},
        {"Alt+0", press(SDLK_0, SDL_SCANCODE_0, KMOD_LALT, "0"), {scan(129)}},
        {"Alt+-", press(SDLK_MINUS, SDL_SCANCODE_MINUS, KMOD_LALT, "-"), {scan(130)}},
        {"Alt+=", press(SDLK_EQUALS, SDL_SCANCODE_EQUALS, KMOD_LALT, "="), {scan(131)}},
        {"Alt+;", press(SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, KMOD_LALT, ";"), {scan(39)}},
        {"Alt+/", press(SDLK_SLASH, SDL_SCANCODE_SLASH, KMOD_LALT, "/"), {scan(53)}},
        {"Alt+F1", press(SDLK_F1, SDL_SCANCODE_F1, KMOD_LALT), {scan(104)}},
        {"Alt+F10", press(SDLK_F10, SDL_SCANCODE_F10, KMOD_LALT), {scan(113)}},
        {"Alt+F12", press(SDLK_F12, SDL_SCANCODE_F12, KMOD_LALT), {scan(140)}},
        {"Alt+Up", press(SDLK_UP, SDL_SCANCODE_UP, KMOD_LALT), {scan(152)}},
        {"Alt+Left", press(SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_LALT), {scan(155)}},
        {"Alt+Right", press(SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_LALT), {scan(157)}},
        {"Alt+Down", press(SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_LALT), {scan(160)}},
        {"Alt+Home", press(SDLK_HOME, SDL_SCANCODE_HOME, KMOD_LALT), {scan(151)}},
        {"Alt+Backspace", press(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_LALT), {scan(14)}},
        {"Alt+Tab", press(SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LALT), {scan(165)}},
        {"Alt+Esc", press(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_LALT), {scan(1)}},
        {"Alt+keypad -", press(SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, KMOD_LALT | KMOD_NUM, "-"), {scan(74)}},
        {"Alt+Space is a blank, once", press(SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_LALT, " "), {" "}},
        {"Alt with the 102nd key gives nothing",
         press(SDLK_LESS, SDL_SCANCODE_NONUSBACKSLASH, KMOD_LALT, "<"),
         {}},
        {"the text after Alt's key is dropped once: the next letter types",
         joined(
             {press(SDLK_f, SDL_SCANCODE_F, KMOD_LALT, "f"), press(SDLK_g, SDL_SCANCODE_G, KMOD_NONE, "g")}),
         {scan(33), "g"}},
    });
}

TEST(KeyMappingTest, CtrlGivesControlCharactersAndCtrlCodes) {
    // A letter gives its place in the alphabet: A is 1, F is 6, Z is 26, or 1a hex. So M, the
    // 13th, is the same byte as Enter, and H, the 8th, the same as Backspace. Letters have no text
    // here because SDL drops control characters, but digits and signs do send theirs: Ctrl+6 must
    // give 1e hex without a "6" after it, and Ctrl+1, which has no code, must give nothing at all.
    expectSequences({
        {"Ctrl+Left", press(SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_LCTRL), {scan(115)}},
        {"Ctrl+Right", press(SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_RCTRL), {scan(116)}},
        {"Ctrl+Up", press(SDLK_UP, SDL_SCANCODE_UP, KMOD_LCTRL), {scan(141)}},
        {"Ctrl+Down", press(SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_LCTRL), {scan(145)}},
        {"Ctrl+Home", press(SDLK_HOME, SDL_SCANCODE_HOME, KMOD_LCTRL), {scan(119)}},
        {"Ctrl+End", press(SDLK_END, SDL_SCANCODE_END, KMOD_LCTRL), {scan(117)}},
        {"Ctrl+PgUp", press(SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, KMOD_LCTRL), {scan(132)}},
        {"Ctrl+PgDn", press(SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, KMOD_LCTRL), {scan(118)}},
        {"Ctrl+F1", press(SDLK_F1, SDL_SCANCODE_F1, KMOD_LCTRL), {scan(94)}},
        {"Ctrl+F10", press(SDLK_F10, SDL_SCANCODE_F10, KMOD_LCTRL), {scan(103)}},
        {"Ctrl+keypad 4, NumLock on",
         press(SDLK_KP_4, SDL_SCANCODE_KP_4, KMOD_LCTRL | KMOD_NUM),
         {scan(115)}},
        {"Ctrl+Shift+Left", press(SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_LCTRL | KMOD_LSHIFT), {scan(115)}},
        {"Ctrl+Enter is character 10, not Enter",
         press(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LCTRL),
         {"\n"}},
        {"Ctrl+keypad Enter", press(SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_RCTRL | KMOD_NUM), {"\n"}},
        {"Ctrl+A", press(SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL), {"\x01"}},
        {"Ctrl+F", press(SDLK_f, SDL_SCANCODE_F, KMOD_LCTRL), {"\x06"}},
        {"Ctrl+Z", press(SDLK_z, SDL_SCANCODE_Z, KMOD_LCTRL), {"\x1a"}},
        {"Ctrl+Shift+Q", press(SDLK_q, SDL_SCANCODE_Q, KMOD_LCTRL | KMOD_LSHIFT), {"\x11"}},
        {"Ctrl+M is Enter", press(SDLK_m, SDL_SCANCODE_M, KMOD_LCTRL), {"\r"}},
        {"Ctrl+H is Backspace", press(SDLK_h, SDL_SCANCODE_H, KMOD_LCTRL), {"\b"}},
        {"Ctrl+I is Tab", press(SDLK_i, SDL_SCANCODE_I, KMOD_LCTRL), {"\t"}},
        {"Ctrl+[ is Esc", press(SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, KMOD_LCTRL), {"\x1b"}},
        {"Ctrl+\\", press(SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, KMOD_LCTRL), {"\x1c"}},
        {"Ctrl+]", press(SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, KMOD_LCTRL), {"\x1d"}},
        {"Ctrl+6 is Ctrl+^", press(SDLK_6, SDL_SCANCODE_6, KMOD_LCTRL, "6"), {"\x1e"}},
        {"Ctrl+- is Ctrl+_", press(SDLK_MINUS, SDL_SCANCODE_MINUS, KMOD_LCTRL, "-"), {"\x1f"}},
        {"Ctrl+2 is NUL: character 0 and 3", press(SDLK_2, SDL_SCANCODE_2, KMOD_LCTRL, "2"), {scan(3)}},
        {"Ctrl+1 gives nothing, nor its text", press(SDLK_1, SDL_SCANCODE_1, KMOD_LCTRL, "1"), {}},
        {"Ctrl+; gives nothing, nor its text",
         press(SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, KMOD_LCTRL, ";"),
         {}},
        {"Ctrl+Backspace is character 127",
         press(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_LCTRL),
         {"\x7f"}},
        {"Ctrl+Esc is Esc", press(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_LCTRL), {"\x1b"}},
        {"Ctrl+Tab", press(SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LCTRL), {scan(148)}},
        {"Ctrl+Space is a blank", press(SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_LCTRL), {" "}},
        {"Ctrl+Print Screen", press(SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, KMOD_LCTRL), {scan(114)}},
        {"Ctrl+keypad *",
         press(SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, KMOD_LCTRL | KMOD_NUM, "*"),
         {scan(150)}},
    });
}

TEST(KeyMappingTest, ShiftGivesTheShiftedCodesOfKeysWithoutText) {
    // F1 to F10 move up by 25 with Shift, from 59 to 84 and from 68 to 93. F12 keeps its own row:
    // 134 plain, 136 with Shift, 138 with Ctrl, 140 with Alt. The arrows have no shifted code. On
    // the keypad Shift reverses NumLock: with NumLock off, 8 comes as text, and its key-down must
    // not give Up as well.
    expectSequences({
        {"Shift+Up stays Up", press(SDLK_UP, SDL_SCANCODE_UP, KMOD_RSHIFT), {scan(72)}},
        {"Shift+Tab", press(SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LSHIFT), {scan(15)}},
        {"Shift+F1", press(SDLK_F1, SDL_SCANCODE_F1, KMOD_LSHIFT), {scan(84)}},
        {"Shift+F10", press(SDLK_F10, SDL_SCANCODE_F10, KMOD_LSHIFT), {scan(93)}},
        {"Shift+F12", press(SDLK_F12, SDL_SCANCODE_F12, KMOD_LSHIFT), {scan(136)}},
        {"Ctrl+F12", press(SDLK_F12, SDL_SCANCODE_F12, KMOD_LCTRL), {scan(138)}},
        {"Shift+Enter is Enter", press(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LSHIFT), {"\r"}},
        {"Shift+letter is its text", press(SDLK_h, SDL_SCANCODE_H, KMOD_LSHIFT, "H"), {"H"}},
        {"Shift+keypad 8, NumLock off, types 8",
         press(SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_LSHIFT, "8"),
         {"8"}},
    });
}

// The right Alt key is AltGr on many layouts: a character of its own on a key (the @ of AltGr+Q on a
// German layout) is typed; where the key gives its own character, or none, the right Alt is Alt.
TEST(KeyMappingTest, AltGrTypesItsCharactersAndTheRightAltIsOtherwiseAlt) {
    // The key-down of right Alt+Q is the same on both layouts, so only the text after it can
    // decide: "@" is typed, while "q", or "Q" with Shift, is the key's own character and makes it
    // Alt+Q, 0 and 16. If no text comes, the key-up or the next key-down settles it. In the last
    // case F must give 33 when G goes down, and the "g" then belongs to G, giving 34. With the
    // left Alt held too there is no doubt, and even "@" is dropped.
    expectSequences({
        {"AltGr+Q on a German layout types @", press(SDLK_q, SDL_SCANCODE_Q, KMOD_RALT, "@"), {"@"}},
        {"AltGr+7 on a German layout types {", press(SDLK_7, SDL_SCANCODE_7, KMOD_RALT, "{"), {"{"}},
        {"AltGr+2 on a German layout types the superscript 2",
         press(SDLK_2, SDL_SCANCODE_2, KMOD_RALT, "\u00B2"),
         {"\xFD"}},
        {"AltGr+Shift+E on some layout types an accented capital",
         press(SDLK_e, SDL_SCANCODE_E, KMOD_RALT | KMOD_LSHIFT, "\u00C9"),
         {"\x90"}},
        {"AltGr as Ctrl and the right Alt types @",
         press(SDLK_q, SDL_SCANCODE_Q, KMOD_RALT | KMOD_LCTRL, "@"),
         {"@"}},
        {"AltGr as the mode key types @", press(SDLK_q, SDL_SCANCODE_Q, KMOD_MODE, "@"), {"@"}},
        {"the mode key with Up is Up", press(SDLK_UP, SDL_SCANCODE_UP, KMOD_MODE), {scan(72)}},
        {"right Alt+Q on a US layout is Alt+Q", press(SDLK_q, SDL_SCANCODE_Q, KMOD_RALT, "q"), {scan(16)}},
        {"right Alt+Shift+Q on a US layout",
         press(SDLK_q, SDL_SCANCODE_Q, KMOD_RALT | KMOD_LSHIFT, "Q"),
         {scan(16)}},
        {"right Alt+Shift+1 on a US layout",
         press(SDLK_1, SDL_SCANCODE_1, KMOD_RALT | KMOD_LSHIFT, "!"),
         {scan(120)}},
        {"right Alt with a key whose layout character is its own",
         press(0xF6, SDL_SCANCODE_SEMICOLON, KMOD_RALT, "\u00F6"),
         {scan(39)}},
        {"right Alt on a key that types nothing with it",
         press(SDLK_f, SDL_SCANCODE_F, KMOD_RALT),
         {scan(33)}},
        {"right Alt with Up", press(SDLK_UP, SDL_SCANCODE_UP, KMOD_RALT), {scan(152)}},
        {"right Alt+F1", press(SDLK_F1, SDL_SCANCODE_F1, KMOD_RALT), {scan(104)}},
        {"both Alt keys are Alt", press(SDLK_q, SDL_SCANCODE_Q, KMOD_LALT | KMOD_RALT, "@"), {scan(16)}},
        {"Alt+Q then AltGr+Q",
         joined(
             {press(SDLK_q, SDL_SCANCODE_Q, KMOD_LALT, "q"), press(SDLK_q, SDL_SCANCODE_Q, KMOD_RALT, "@")}),
         {scan(16), "@"}},
        {"a key with right Alt and no text, then the next key at once",
         {keyDown(SDLK_f, SDL_SCANCODE_F, KMOD_RALT), keyDown(SDLK_g, SDL_SCANCODE_G, KMOD_RALT),
          textInput("g")},
         {scan(33), scan(34)}},
    });
}

// The letters are the layout's: Ctrl+A is Ctrl+A where the layout puts A; the other keys are told by
// their place, except a sign on a letter's place, which is that sign's key.
TEST(KeyMappingTest, LettersAreTheLayoutsOwn) {
    // The keycode is the layout's name for the key, the scancode its place. "a" on the place of Q
    // gives A's code 30, not Q's 16. A comma on the place of M must not be taken for M, since
    // Ctrl+M is 13, the same as Enter; with Alt it gives the comma key's 51. A Cyrillic letter
    // names no Latin one, so the place of F decides and Ctrl gives 6.
    expectSequences({
        {"Alt+A on AZERTY, where US has Q", press(SDLK_a, SDL_SCANCODE_Q, KMOD_LALT, "a"), {scan(30)}},
        {"Ctrl+Z on QWERTZ, where US has Y", press(SDLK_z, SDL_SCANCODE_Y, KMOD_LCTRL), {"\x1a"}},
        {"Ctrl with AZERTY's comma on the place of M is not Enter",
         press(SDLK_COMMA, SDL_SCANCODE_M, KMOD_LCTRL),
         {}},
        {"Alt with AZERTY's comma on the place of M",
         press(SDLK_COMMA, SDL_SCANCODE_M, KMOD_LALT, ","),
         {scan(51)}},
        {"Alt with AZERTY's ampersand on the place of 1",
         press(SDLK_AMPERSAND, SDL_SCANCODE_1, KMOD_LALT, "&"),
         {scan(120)}},
        {"Ctrl with a Cyrillic letter on the place of F",
         press(0x0430, SDL_SCANCODE_F, KMOD_LCTRL),
         {"\x06"}},
        {"Ctrl with German u umlaut on the place of [",
         press(0xFC, SDL_SCANCODE_LEFTBRACKET, KMOD_LCTRL),
         {"\x1b"}},
        {"Alt with the key beside Enter on an ISO keyboard",
         press(SDLK_HASH, SDL_SCANCODE_NONUSHASH, KMOD_LALT, "#"),
         {scan(43)}},
    });
}

// Alt held, the keypad's digits type a character by its code when Alt is let go; NumLock on or off.
TEST(KeyMappingTest, AltAndTheKeypadsDigitsTypeACharacterByItsCode) {
    // The keypad sends its digit as text only with NumLock on. Cases with it off leave the text
    // out, so the number has to be built from the key-downs; with it on, the text must not be
    // typed on top.
    const auto keypad = [](SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod, const char* digit) {
        return press(sym, scancode, mod, (mod & KMOD_NUM) != 0 ? digit : nullptr);
    };
    const auto altDown = keyDown(SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT);
    // Alt's own bit is already gone at its release. An empty modifier state here means that no Alt
    // is held any more, which is the moment the character is due.
    const auto altUp = keyUp(SDLK_LALT, SDL_SCANCODE_LALT, KMOD_NONE);
    const auto rightAltDown = keyDown(SDLK_RALT, SDL_SCANCODE_RALT, KMOD_RALT);
    const auto rightAltUp = keyUp(SDLK_RALT, SDL_SCANCODE_RALT, KMOD_NONE);
    const Uint16 altNum = KMOD_LALT | KMOD_NUM;
    // Each digit multiplies the number by ten and adds itself: 1, 13, 130, which is the byte 82
    // hex. The number is the code page's byte itself, so 5 gives a control character; 256 does not
    // fit in a byte and gives nothing. Any other key clears the number: 9, then F, then 6 and 6
    // leaves 66, "B", and not 966. With both Alts down, letting go of the left one gives nothing
    // yet; 67, "C", comes with the right one.
    expectSequences({
        {"Alt+130 with NumLock on is e acute",
         joined({{altDown},
                 keypad(SDLK_KP_1, SDL_SCANCODE_KP_1, altNum, "1"),
                 keypad(SDLK_KP_3, SDL_SCANCODE_KP_3, altNum, "3"),
                 keypad(SDLK_KP_0, SDL_SCANCODE_KP_0, altNum, "0"),
                 {altUp}}),
         {"\x82"}},
        {"Alt+65 with NumLock off is A",
         joined({{altDown},
                 keypad(SDLK_KP_6, SDL_SCANCODE_KP_6, KMOD_LALT, "6"),
                 keypad(SDLK_KP_5, SDL_SCANCODE_KP_5, KMOD_LALT, "5"),
                 {altUp}}),
         {"A"}},
        {"nothing arrives before Alt is let go",
         joined({{altDown},
                 keypad(SDLK_KP_6, SDL_SCANCODE_KP_6, altNum, "6"),
                 keypad(SDLK_KP_5, SDL_SCANCODE_KP_5, altNum, "5")}),
         {}},
        {"Alt+256 types nothing",
         joined({{altDown},
                 keypad(SDLK_KP_2, SDL_SCANCODE_KP_2, altNum, "2"),
                 keypad(SDLK_KP_5, SDL_SCANCODE_KP_5, altNum, "5"),
                 keypad(SDLK_KP_6, SDL_SCANCODE_KP_6, altNum, "6"),
                 {altUp}}),
         {}},
        {"Alt alone types nothing", {altDown, altUp}, {}},
        {"another key with Alt starts the number again",
         joined({{altDown},
                 keypad(SDLK_KP_9, SDL_SCANCODE_KP_9, altNum, "9"),
                 press(SDLK_f, SDL_SCANCODE_F, KMOD_LALT, "f"),
                 keypad(SDLK_KP_6, SDL_SCANCODE_KP_6, altNum, "6"),
                 keypad(SDLK_KP_6, SDL_SCANCODE_KP_6, altNum, "6"),
                 {altUp}}),
         {scan(33), "B"}},
        {"the keypad's point is no digit: it starts the number again",
         joined({{altDown},
                 keypad(SDLK_KP_6, SDL_SCANCODE_KP_6, altNum, "6"),
                 keypad(SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, altNum, "."),
                 keypad(SDLK_KP_5, SDL_SCANCODE_KP_5, altNum, "5"),
                 {altUp}}),
         {"\x05"}},
        {"with the right Alt too",
         joined({{rightAltDown},
                 keypad(SDLK_KP_6, SDL_SCANCODE_KP_6, KMOD_RALT | KMOD_NUM, "6"),
                 keypad(SDLK_KP_6, SDL_SCANCODE_KP_6, KMOD_RALT | KMOD_NUM, "6"),
                 {rightAltUp}}),
         {"B"}},
        {"the character arrives when the last Alt is let go",
         joined({{altDown, keyDown(SDLK_RALT, SDL_SCANCODE_RALT, KMOD_LALT | KMOD_RALT)},
                 keypad(SDLK_KP_6, SDL_SCANCODE_KP_6, KMOD_LALT | KMOD_RALT | KMOD_NUM, "6"),
                 keypad(SDLK_KP_7, SDL_SCANCODE_KP_7, KMOD_LALT | KMOD_RALT | KMOD_NUM, "7"),
                 {keyUp(SDLK_LALT, SDL_SCANCODE_LALT, KMOD_RALT),
                  keyUp(SDLK_RALT, SDL_SCANCODE_RALT, KMOD_NONE)}}),
         {"C"}},
    });
}

} // namespace
} // namespace delvaro::sdl
