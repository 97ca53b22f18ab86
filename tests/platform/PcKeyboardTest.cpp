// The PC's key form: for every key, alone and with Shift, Ctrl and Alt, what the game receives; the
// characters of the US layout; characters typed by their code with Alt and the keypad.
#include "platform/PcKeyboard.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace delvaro {
namespace {

// A keystroke written as the cases below write it: "none", "text" (the layout's character), "13" (one
// character), "0+72" (character 0 and a code), "alt 7" (a keypad digit of a code typed with Alt).
std::string describe(const PcKeystroke& stroke) {
    // The kind decides which field is read: digit for AltDigit, key for KeyCode. Text yields only
    // the word "text", so the tests built on describe do not check which character the layout
    // types; the character tests further down do that.
    switch (stroke.kind) {
    case PcKeystroke::Kind::None:
        return "none";
    case PcKeystroke::Kind::Text:
        return "text";
    case PcKeystroke::Kind::AltDigit:
        return "alt " + std::to_string(stroke.digit);
    case PcKeystroke::Kind::KeyCode:
        break;
    }
    std::string text;
    for (char character : stroke.key) {
        // The cast keeps codes above 127 positive where char is signed: code 148 would otherwise
        // print as -108. The separator goes in only once text has content, so a NUL followed by H
        // becomes "0+72".
        text += (text.empty() ? "" : "+") + std::to_string(static_cast<unsigned char>(character));
    }
    // A key code with no characters would come out as an empty string, which matches no expected
    // value in the tables.
    return text;
}

// Each of these sets at most one modifier and leaves NumLock off, so the keypad expectations in
// the table hold for NumLock off. Designated initializers have to follow the order in which the
// members are declared, which is why the combined cases below list shift, ctrl, alt and then
// numLock.
constexpr PcShiftState kPlain{};
constexpr PcShiftState kShift{.shift = true};
constexpr PcShiftState kCtrl{.ctrl = true};
constexpr PcShiftState kAlt{.alt = true};

// One row of the keyboard table: a key and the four results expected for it, written in the
// notation of describe. The name serves only to identify the row in a failure message.
struct KeyCase {
    const char* name;
    PcKey key;
    const char* plain;
    const char* shifted;
    const char* ctrl;
    const char* alt;
};

// The PC's enhanced keyboard, key by key. Letters and signs type the layout's character alone and with
// Shift; Ctrl with a letter is its control character (A is 1 ... Z is 26); Alt with a key is character 0
// and the key's scan code (the letters' rows count 16-25, 30-38, 44-50), Alt with the top row 120-131;
// the function keys count up from 59 alone, 84 with Shift, 94 with Ctrl, 104 with Alt (F11 and F12 from
// 133, 135, 137, 139); the cursor keys have Ctrl codes of their own and, in their own block, Alt codes.
const KeyCase kKeyboard[] = {
    {"A", PcKey::A, "text", "text", "1", "0+30"},
    {"B", PcKey::B, "text", "text", "2", "0+48"},
    {"C", PcKey::C, "text", "text", "3", "0+46"},
    {"D", PcKey::D, "text", "text", "4", "0+32"},
    {"E", PcKey::E, "text", "text", "5", "0+18"},
    {"F", PcKey::F, "text", "text", "6", "0+33"},
    {"G", PcKey::G, "text", "text", "7", "0+34"},
    {"H", PcKey::H, "text", "text", "8", "0+35"},
    {"I", PcKey::I, "text", "text", "9", "0+23"},
    {"J", PcKey::J, "text", "text", "10", "0+36"},
    {"K", PcKey::K, "text", "text", "11", "0+37"},
    {"L", PcKey::L, "text", "text", "12", "0+38"},
    {"M", PcKey::M, "text", "text", "13", "0+50"},
    {"N", PcKey::N, "text", "text", "14", "0+49"},
    {"O", PcKey::O, "text", "text", "15", "0+24"},
    {"P", PcKey::P, "text", "text", "16", "0+25"},
    {"Q", PcKey::Q, "text", "text", "17", "0+16"},
    {"R", PcKey::R, "text", "text", "18", "0+19"},
    {"S", PcKey::S, "text", "text", "19", "0+31"},
    {"T", PcKey::T, "text", "text", "20", "0+20"},
    {"U", PcKey::U, "text", "text", "21", "0+22"},
    {"V", PcKey::V, "text", "text", "22", "0+47"},
    {"W", PcKey::W, "text", "text", "23", "0+17"},
    {"X", PcKey::X, "text", "text", "24", "0+45"},
    {"Y", PcKey::Y, "text", "text", "25", "0+21"},
    {"Z", PcKey::Z, "text", "text", "26", "0+44"},
    {"1", PcKey::Digit1, "text", "text", "none", "0+120"},
    // Ctrl+2 is Ctrl+@, NUL, which the PC gave as character 0 and the key's scan code 3.
    {"2", PcKey::Digit2, "text", "text", "0+3", "0+121"},
    {"3", PcKey::Digit3, "text", "text", "none", "0+122"},
    {"4", PcKey::Digit4, "text", "text", "none", "0+123"},
    {"5", PcKey::Digit5, "text", "text", "none", "0+124"},
    {"6 (Ctrl+^)", PcKey::Digit6, "text", "text", "30", "0+125"},
    {"7", PcKey::Digit7, "text", "text", "none", "0+126"},
    {"8", PcKey::Digit8, "text", "text", "none", "0+127"},
    {"9", PcKey::Digit9, "text", "text", "none", "0+128"},
    {"0", PcKey::Digit0, "text", "text", "none", "0+129"},
    {"- (Ctrl+_)", PcKey::Minus, "text", "text", "31", "0+130"},
    {"=", PcKey::Equals, "text", "text", "none", "0+131"},
    {"[", PcKey::LeftBracket, "text", "text", "27", "0+26"},
    {"]", PcKey::RightBracket, "text", "text", "29", "0+27"},
    {"\\", PcKey::Backslash, "text", "text", "28", "0+43"},
    {";", PcKey::Semicolon, "text", "text", "none", "0+39"},
    {"'", PcKey::Apostrophe, "text", "text", "none", "0+40"},
    {"`", PcKey::Grave, "text", "text", "none", "0+41"},
    {",", PcKey::Comma, "text", "text", "none", "0+51"},
    {".", PcKey::Period, "text", "text", "none", "0+52"},
    {"/", PcKey::Slash, "text", "text", "none", "0+53"},
    {"102nd key", PcKey::Key102, "text", "text", "none", "none"},
    {"Space", PcKey::Space, "text", "text", "32", "32"},
    {"Esc", PcKey::Escape, "27", "27", "27", "0+1"},
    {"Backspace", PcKey::Backspace, "8", "8", "127", "0+14"},
    {"Tab", PcKey::Tab, "9", "0+15", "0+148", "0+165"},
    {"Enter", PcKey::Enter, "13", "13", "10", "0+28"},
    {"keypad Enter", PcKey::KeypadEnter, "13", "13", "10", "0+166"},
    {"Print Screen", PcKey::PrintScreen, "none", "none", "0+114", "none"},
    {"F1", PcKey::F1, "0+59", "0+84", "0+94", "0+104"},
    {"F2", PcKey::F2, "0+60", "0+85", "0+95", "0+105"},
    {"F3", PcKey::F3, "0+61", "0+86", "0+96", "0+106"},
    {"F4", PcKey::F4, "0+62", "0+87", "0+97", "0+107"},
    {"F5", PcKey::F5, "0+63", "0+88", "0+98", "0+108"},
    {"F6", PcKey::F6, "0+64", "0+89", "0+99", "0+109"},
    {"F7", PcKey::F7, "0+65", "0+90", "0+100", "0+110"},
    {"F8", PcKey::F8, "0+66", "0+91", "0+101", "0+111"},
    {"F9", PcKey::F9, "0+67", "0+92", "0+102", "0+112"},
    {"F10", PcKey::F10, "0+68", "0+93", "0+103", "0+113"},
    {"F11", PcKey::F11, "0+133", "0+135", "0+137", "0+139"},
    {"F12", PcKey::F12, "0+134", "0+136", "0+138", "0+140"},
    {"Insert", PcKey::Insert, "0+82", "0+82", "0+146", "0+162"},
    {"Home", PcKey::Home, "0+71", "0+71", "0+119", "0+151"},
    {"Page Up", PcKey::PageUp, "0+73", "0+73", "0+132", "0+153"},
    {"Delete", PcKey::Delete, "0+83", "0+83", "0+147", "0+163"},
    {"End", PcKey::End, "0+79", "0+79", "0+117", "0+159"},
    {"Page Down", PcKey::PageDown, "0+81", "0+81", "0+118", "0+161"},
    {"Up", PcKey::Up, "0+72", "0+72", "0+141", "0+152"},
    {"Left", PcKey::Left, "0+75", "0+75", "0+115", "0+155"},
    {"Down", PcKey::Down, "0+80", "0+80", "0+145", "0+160"},
    {"Right", PcKey::Right, "0+77", "0+77", "0+116", "0+157"},
    {"keypad /", PcKey::KeypadDivide, "text", "text", "0+149", "0+164"},
    {"keypad *", PcKey::KeypadMultiply, "text", "text", "0+150", "0+55"},
    {"keypad -", PcKey::KeypadMinus, "text", "text", "0+142", "0+74"},
    {"keypad +", PcKey::KeypadPlus, "text", "text", "0+144", "0+78"},
    // NumLock off: the keypad's cursor keys; Shift makes them type their digits; Alt types by number.
    {"keypad 7", PcKey::Keypad7, "0+71", "text", "0+119", "alt 7"},
    {"keypad 8", PcKey::Keypad8, "0+72", "text", "0+141", "alt 8"},
    {"keypad 9", PcKey::Keypad9, "0+73", "text", "0+132", "alt 9"},
    {"keypad 4", PcKey::Keypad4, "0+75", "text", "0+115", "alt 4"},
    {"keypad 5", PcKey::Keypad5, "0+76", "text", "0+143", "alt 5"},
    {"keypad 6", PcKey::Keypad6, "0+77", "text", "0+116", "alt 6"},
    {"keypad 1", PcKey::Keypad1, "0+79", "text", "0+117", "alt 1"},
    {"keypad 2", PcKey::Keypad2, "0+80", "text", "0+145", "alt 2"},
    {"keypad 3", PcKey::Keypad3, "0+81", "text", "0+118", "alt 3"},
    {"keypad 0", PcKey::Keypad0, "0+82", "text", "0+146", "alt 0"},
    {"keypad point", PcKey::KeypadPeriod, "0+83", "text", "0+147", "none"},
};

// Each row is run through pcKeystroke four times, once for each column, and the result is compared
// as text. Combinations of modifiers and NumLock are left to the next two tests.
TEST(PcKeyboard, EveryKeyAloneAndWithShiftCtrlAndAlt) {
    std::set<PcKey> covered;
    for (const KeyCase& test : kKeyboard) {
        SCOPED_TRACE(test.name);
        // A set is used so that a key listed twice counts once; comparing the number of rows
        // instead would let a duplicate hide a key that was left out.
        covered.insert(test.key);
        EXPECT_EQ(describe(pcKeystroke(test.key, kPlain)), test.plain);
        EXPECT_EQ(describe(pcKeystroke(test.key, kShift)), test.shifted);
        EXPECT_EQ(describe(pcKeystroke(test.key, kCtrl)), test.ctrl);
        EXPECT_EQ(describe(pcKeystroke(test.key, kAlt)), test.alt);
    }
    // Ties the table to the key count: when a key is added and counted in kPcKeyCount, this fails
    // until the key has a row of its own.
    EXPECT_EQ(covered.size(), static_cast<std::size_t>(kPcKeyCount)) << "a key without a case";
}

// With several modifiers held, one of them picks the column of the keyboard table and the others
// are ignored. Ctrl+Alt+F gives 0+33, the Alt code of F, and Ctrl+Shift+F gives 6, its control
// character. The last two cases check that NumLock changes nothing outside the keypad.
TEST(PcKeyboard, AltGoesBeforeCtrlAndCtrlBeforeShift) {
    struct Case {
        const char* name;
        PcKey key;
        PcShiftState shifts;
        const char* expected;
    } const cases[] = {
        {"Alt+Shift+F is Alt+F", PcKey::F, {.shift = true, .alt = true}, "0+33"},
        {"Ctrl+Alt+F is Alt+F", PcKey::F, {.ctrl = true, .alt = true}, "0+33"},
        {"Ctrl+Shift+F is Ctrl+F", PcKey::F, {.shift = true, .ctrl = true}, "6"},
        {"Ctrl+Shift+Left is Ctrl+Left", PcKey::Left, {.shift = true, .ctrl = true}, "0+115"},
        {"Alt+Shift+1 is Alt+1", PcKey::Digit1, {.shift = true, .alt = true}, "0+120"},
        {"Ctrl+Alt+Up is Alt+Up", PcKey::Up, {.ctrl = true, .alt = true}, "0+152"},
        {"Shift+F10", PcKey::F10, {.shift = true}, "0+93"},
        {"NumLock leaves the cursor block alone", PcKey::Up, {.numLock = true}, "0+72"},
        {"NumLock leaves the letters to the layout", PcKey::Q, {.numLock = true}, "text"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(describe(pcKeystroke(test.key, test.shifts)), test.expected);
    }
}

// Without Ctrl or Alt, a keypad key types its character when exactly one of NumLock and Shift is
// on, and acts as a cursor key when both or neither are. Ctrl and Alt are decided before that, so
// NumLock makes no difference to them. The 8 stands for the digits and the point for the one key
// here that has no digit, which is why Alt gives "alt 8" for the first and nothing for the second.
TEST(PcKeyboard, NumLockAndShiftTogetherGiveTheKeypadsCursorKeys) {
    struct Case {
        const char* name;
        PcShiftState shifts;
        const char* keypad8;
        const char* keypadPoint;
    } const cases[] = {
        {"NumLock off", {}, "0+72", "0+83"},
        {"NumLock on", {.numLock = true}, "text", "text"},
        {"NumLock on with Shift", {.shift = true, .numLock = true}, "0+72", "0+83"},
        {"NumLock off with Shift", {.shift = true}, "text", "text"},
        {"NumLock on with Ctrl", {.ctrl = true, .numLock = true}, "0+141", "0+147"},
        {"NumLock on with Alt", {.alt = true, .numLock = true}, "alt 8", "none"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(describe(pcKeystroke(PcKey::Keypad8, test.shifts)), test.keypad8);
        EXPECT_EQ(describe(pcKeystroke(PcKey::KeypadPeriod, test.shifts)), test.keypadPoint);
    }
}

// A 0 means that the key has no character in that column. The keypad's 7 and point have theirs in
// plain alone, although with NumLock off it is Shift that makes them type; keypad plus has the
// same sign in both. Keys such as Enter and F1 have neither, since their keystrokes come as key
// codes.
TEST(PcKeyboard, TheUsLayoutsCharactersOfAKey) {
    struct Case {
        PcKey key;
        char plain;
        char shifted;
    } const cases[] = {
        {PcKey::Q, 'q', 'Q'},           {PcKey::M, 'm', 'M'},
        {PcKey::Digit1, '1', '!'},      {PcKey::Digit2, '2', '@'},
        {PcKey::Digit0, '0', ')'},      {PcKey::Minus, '-', '_'},
        {PcKey::Equals, '=', '+'},      {PcKey::LeftBracket, '[', '{'},
        {PcKey::Backslash, '\\', '|'},  {PcKey::Semicolon, ';', ':'},
        {PcKey::Apostrophe, '\'', '"'}, {PcKey::Grave, '`', '~'},
        {PcKey::Slash, '/', '?'},       {PcKey::Space, ' ', ' '},
        {PcKey::Keypad7, '7', 0},       {PcKey::KeypadPeriod, '.', 0},
        {PcKey::KeypadPlus, '+', '+'},  {PcKey::Up, 0, 0},
        {PcKey::Enter, 0, 0},           {PcKey::F1, 0, 0},
    };
    for (const Case& test : cases) {
        // These cases have no name, so the trace shows the key's numeric value to tell which one
        // failed.
        SCOPED_TRACE(static_cast<int>(test.key));
        EXPECT_EQ(pcKeyCharacters(test.key).plain, test.plain);
        EXPECT_EQ(pcKeyCharacters(test.key).shifted, test.shifted);
    }
}

// The reverse lookup answers with the key of the main block where the keypad has the same
// character: '7', '-' and '/' give Digit7, Minus and Slash. Letters are found in either case, but
// a sign that needs Shift, such as '!', gives no key. Control characters give none either, not
// even '\r', although Enter sends it.
TEST(PcKeyboard, TheKeyThatTypesACharacterWithoutShift) {
    struct Case {
        char32_t character;
        std::optional<PcKey> key;
    } const cases[] = {
        {U'a', PcKey::A},      {U'A', PcKey::A},      {U'z', PcKey::Z},        {U'7', PcKey::Digit7},
        {U',', PcKey::Comma},  {U'-', PcKey::Minus},  {U'/', PcKey::Slash},    {U'\\', PcKey::Backslash},
        {U' ', PcKey::Space},  {U'!', std::nullopt},  {U'@', std::nullopt},    {U'\u00E9', std::nullopt},
        {U'\r', std::nullopt}, {U'\0', std::nullopt}, {U'\x7F', std::nullopt},
    };
    for (const Case& test : cases) {
        // The cast is needed because C++20 deletes the stream operator that would print a char32_t
        // to a narrow stream.
        SCOPED_TRACE(static_cast<unsigned>(test.character));
        EXPECT_EQ(pcKeyForCharacter(test.character), test.key);
    }
}

// The digits form a decimal number whose remainder modulo 256 is the character: 3, 2, 1 makes 321,
// and 321 - 256 = 65 is "A". A remainder of 0 gives no key, so 256 ends the same way as typing no
// digits at all. Codes above 127 are built as Key(1, character), a string of one character, just
// as the lower ones are.
TEST(AltKeypadEntry, DigitsTypedWithAltGiveTheirCharacterWhenAltIsLetGo) {
    struct Case {
        const char* name;
        std::vector<int> digits;
        std::optional<Key> typed;
    } const cases[] = {
        {"130 is e acute", {1, 3, 0}, Key(1, '\x82')},
        {"65 is A", {6, 5}, Key("A")},
        {"a leading zero changes nothing", {0, 6, 5}, Key("A")},
        {"the code is taken modulo 256", {3, 2, 1}, Key("A")},
        {"256 is 0, which types nothing", {2, 5, 6}, std::nullopt},
        {"no digit types nothing", {}, std::nullopt},
        {"13 is Enter", {1, 3}, Key("\r")},
        {"255", {2, 5, 5}, Key(1, '\xFF')},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A new entry for each case keeps digits from one case out of the next; the second release
        // below is what checks that the entry empties itself.
        AltKeypadEntry entry;
        for (int digit : test.digits) entry.addDigit(digit);
        EXPECT_EQ(entry.release(), test.typed);
        // Each release starts afresh.
        EXPECT_EQ(entry.release(), std::nullopt);
    }
}

// Covers Alt entry that is given up halfway. If the two nines survived clear, the number would be
// 9966, which is 238 modulo 256, instead of 66, the code of "B".
TEST(AltKeypadEntry, ClearingStartsTheNumberAgain) {
    AltKeypadEntry entry;
    entry.addDigit(9);
    entry.addDigit(9);
    entry.clear();
    entry.addDigit(6);
    entry.addDigit(6);
    EXPECT_EQ(entry.release(), Key("B"));
}

} // namespace
} // namespace delvaro
