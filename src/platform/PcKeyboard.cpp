// The PC's keyboard as a table: for every key, what it gives alone, with Shift, with Ctrl and with Alt.
// Codes are written once, in the tables below; the rows for every key are built from them.
#include "platform/PcKeyboard.h"

#include "platform/Glyphs.h"

#include <array>
#include <string_view>

namespace delvaro {

namespace {

// One entry of the table: what a key gives with one set of shift keys.
struct Code {
    enum class Kind : std::uint8_t { None, Text, Character, Extended, AltDigit };
    Kind kind = Kind::None;
    std::uint8_t value = 0;
};

constexpr Code none() {
    return {};
}
constexpr Code text() {
    return {Code::Kind::Text, 0};
}
constexpr Code character(std::uint8_t value) {
    return {Code::Kind::Character, value};
}
constexpr Code extended(std::uint8_t value) {
    return {Code::Kind::Extended, value};
}
constexpr Code altDigit(std::uint8_t digit) {
    return {Code::Kind::AltDigit, digit};
}
// Ctrl with a letter or one of @ [ \ ] ^ _ gives the ASCII control character of that character.
constexpr Code control(char sign) {
    return character(static_cast<std::uint8_t>(sign & 0x1F));
}

constexpr std::uint8_t kEscape = 27;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kDelete = 127;
constexpr std::uint8_t kSpace = 32;

struct Row {
    Code plain;
    Code shifted;
    Code ctrl;
    Code alt;
    // The keypad's digits and point: they type their character when NumLock and Shift differ.
    bool numLockTypes = false;
    PcKeyCharacters characters;
};

constexpr std::size_t indexOf(PcKey key) {
    return static_cast<std::size_t>(key);
}
constexpr PcKey keyAt(PcKey first, std::size_t offset) {
    return static_cast<PcKey>(indexOf(first) + offset);
}

// The letters by the rows of the keyboard: a letter's Alt code is the scan code of its key, which counts
// along each row from the row's first key.
struct LetterRow {
    std::string_view letters;
    std::uint8_t firstScanCode;
};
constexpr LetterRow kLetterRows[] = {{"QWERTYUIOP", 16}, {"ASDFGHJKL", 30}, {"ZXCVBNM", 44}};

// The keys of the top row, 1 to =: their characters, Ctrl code and Alt code.
struct TopRowKey {
    PcKey key;
    char plain;
    char shifted;
    Code ctrl;
};
constexpr std::uint8_t kFirstTopRowAltCode = 120; // Alt+1; Alt+2 ... Alt+= follow
// Ctrl+2 is Ctrl+@, character 0, which as a key is character 0 and the key's scan code.
constexpr std::uint8_t kDigit2ScanCode = 3;
constexpr TopRowKey kTopRow[] = {
    {PcKey::Digit1, '1', '!', none()},      {PcKey::Digit2, '2', '@', extended(kDigit2ScanCode)},
    {PcKey::Digit3, '3', '#', none()},      {PcKey::Digit4, '4', '$', none()},
    {PcKey::Digit5, '5', '%', none()},      {PcKey::Digit6, '6', '^', control('^')},
    {PcKey::Digit7, '7', '&', none()},      {PcKey::Digit8, '8', '*', none()},
    {PcKey::Digit9, '9', '(', none()},      {PcKey::Digit0, '0', ')', none()},
    {PcKey::Minus, '-', '_', control('_')}, {PcKey::Equals, '=', '+', none()},
};

// The other keys that type signs.
struct SignKey {
    PcKey key;
    char plain;
    char shifted;
    Code ctrl;
    Code alt;
};
constexpr SignKey kSignKeys[] = {
    {PcKey::LeftBracket, '[', '{', control('['), extended(26)},
    {PcKey::RightBracket, ']', '}', control(']'), extended(27)},
    {PcKey::Semicolon, ';', ':', none(), extended(39)},
    {PcKey::Apostrophe, '\'', '"', none(), extended(40)},
    {PcKey::Grave, '`', '~', none(), extended(41)},
    {PcKey::Backslash, '\\', '|', control('\\'), extended(43)},
    {PcKey::Comma, ',', '<', none(), extended(51)},
    {PcKey::Period, '.', '>', none(), extended(52)},
    {PcKey::Slash, '/', '?', none(), extended(53)},
    {PcKey::Key102, '\\', '|', none(), none()},
    {PcKey::Space, ' ', ' ', character(kSpace), character(kSpace)},
    {PcKey::KeypadDivide, '/', '/', extended(149), extended(164)},
    {PcKey::KeypadMultiply, '*', '*', extended(150), extended(55)},
    {PcKey::KeypadMinus, '-', '-', extended(142), extended(74)},
    {PcKey::KeypadPlus, '+', '+', extended(144), extended(78)},
};

// The keys that type control characters.
struct ControlKey {
    PcKey key;
    Code plain;
    Code shifted;
    Code ctrl;
    Code alt;
};
constexpr ControlKey kControlKeys[] = {
    {PcKey::Escape, character(kEscape), character(kEscape), character(kEscape), extended(1)},
    {PcKey::Backspace, character(kBackspace), character(kBackspace), character(kDelete), extended(14)},
    {PcKey::Tab, character(kTab), extended(15), extended(148), extended(165)},
    {PcKey::Enter, character(kEnter), character(kEnter), character(kLineFeed), extended(28)},
    {PcKey::KeypadEnter, character(kEnter), character(kEnter), character(kLineFeed), extended(166)},
    {PcKey::PrintScreen, none(), none(), extended(114), none()},
};

// The function keys: each set of shift keys counts up from its own first code.
struct FunctionKeys {
    PcKey first;
    int count;
    std::uint8_t plain, shifted, ctrl, alt;
};
constexpr FunctionKeys kFunctionKeys[] = {
    {PcKey::F1, 10, 59, 84, 94, 104},
    {PcKey::F11, 2, 133, 135, 137, 139},
};

// The cursor keys, which the block between the letters and the keypad and the keypad with NumLock off
// share. The keypad's keys give no Alt code: with Alt they type a character by its number.
struct CursorKey {
    PcKey key;
    PcKey keypadKey;
    char keypadCharacter;
    std::uint8_t plain, ctrl, alt;
};
constexpr CursorKey kCursorKeys[] = {
    {PcKey::Home, PcKey::Keypad7, '7', 71, 119, 151},
    {PcKey::Up, PcKey::Keypad8, '8', 72, 141, 152},
    {PcKey::PageUp, PcKey::Keypad9, '9', 73, 132, 153},
    {PcKey::Left, PcKey::Keypad4, '4', 75, 115, 155},
    {PcKey::Right, PcKey::Keypad6, '6', 77, 116, 157},
    {PcKey::End, PcKey::Keypad1, '1', 79, 117, 159},
    {PcKey::Down, PcKey::Keypad2, '2', 80, 145, 160},
    {PcKey::PageDown, PcKey::Keypad3, '3', 81, 118, 161},
    {PcKey::Insert, PcKey::Keypad0, '0', 82, 146, 162},
    {PcKey::Delete, PcKey::KeypadPeriod, '.', 83, 147, 163},
};
// The keypad's 5, which has no cursor key of its own.
constexpr std::uint8_t kKeypad5Plain = 76;
constexpr std::uint8_t kKeypad5Ctrl = 143;

constexpr Code keypadAltCode(char keypadCharacter) {
    if (keypadCharacter >= '0' && keypadCharacter <= '9') {
        return altDigit(static_cast<std::uint8_t>(keypadCharacter - '0'));
    }
    return none();
}

using Table = std::array<Row, kPcKeyCount>;

constexpr Table buildTable() {
    Table table{};
    for (const LetterRow& row : kLetterRows) {
        for (std::size_t position = 0; position < row.letters.size(); ++position) {
            const char letter = row.letters[position];
            const auto lower = static_cast<char>(letter - 'A' + 'a');
            table[indexOf(keyAt(PcKey::A, static_cast<std::size_t>(letter - 'A')))] =
                Row{text(),          text(),
                    control(letter), extended(static_cast<std::uint8_t>(row.firstScanCode + position)),
                    false,           {lower, letter}};
        }
    }
    for (std::size_t position = 0; position < std::size(kTopRow); ++position) {
        const TopRowKey& key = kTopRow[position];
        table[indexOf(key.key)] =
            Row{text(),   text(),
                key.ctrl, extended(static_cast<std::uint8_t>(kFirstTopRowAltCode + position)),
                false,    {key.plain, key.shifted}};
    }
    for (const SignKey& key : kSignKeys) {
        table[indexOf(key.key)] = Row{text(), text(), key.ctrl, key.alt, false, {key.plain, key.shifted}};
    }
    for (const ControlKey& key : kControlKeys) {
        table[indexOf(key.key)] = Row{key.plain, key.shifted, key.ctrl, key.alt, false, {}};
    }
    for (const FunctionKeys& keys : kFunctionKeys) {
        for (int offset = 0; offset < keys.count; ++offset) {
            const auto step = static_cast<std::uint8_t>(offset);
            table[indexOf(keyAt(keys.first, static_cast<std::size_t>(offset)))] =
                Row{extended(static_cast<std::uint8_t>(keys.plain + step)),
                    extended(static_cast<std::uint8_t>(keys.shifted + step)),
                    extended(static_cast<std::uint8_t>(keys.ctrl + step)),
                    extended(static_cast<std::uint8_t>(keys.alt + step)),
                    false,
                    {}};
        }
    }
    for (const CursorKey& key : kCursorKeys) {
        table[indexOf(key.key)] =
            Row{extended(key.plain), extended(key.plain), extended(key.ctrl), extended(key.alt), false, {}};
        table[indexOf(key.keypadKey)] = Row{extended(key.plain),
                                            extended(key.plain),
                                            extended(key.ctrl),
                                            keypadAltCode(key.keypadCharacter),
                                            true,
                                            {key.keypadCharacter, 0}};
    }
    table[indexOf(PcKey::Keypad5)] = Row{extended(kKeypad5Plain),
                                         extended(kKeypad5Plain),
                                         extended(kKeypad5Ctrl),
                                         altDigit(5),
                                         true,
                                         {'5', 0}};
    return table;
}

constexpr Table kTable = buildTable();

// Every key has a row: only the letter keys type letters, and every other key has a code alone, Shift
// or NumLock aside.
constexpr bool everyKeyHasARow() {
    for (const Row& row : kTable) {
        if (row.plain.kind == Code::Kind::None && row.ctrl.kind == Code::Kind::None) return false;
    }
    return true;
}
static_assert(everyKeyHasARow());

PcKeystroke keystrokeOf(Code code) {
    PcKeystroke stroke;
    switch (code.kind) {
    case Code::Kind::None:
        break;
    case Code::Kind::Text:
        stroke.kind = PcKeystroke::Kind::Text;
        break;
    case Code::Kind::Character:
        stroke.kind = PcKeystroke::Kind::KeyCode;
        stroke.key = Key(1, static_cast<char>(code.value));
        break;
    case Code::Kind::Extended:
        stroke.kind = PcKeystroke::Kind::KeyCode;
        stroke.key = Key{'\0', static_cast<char>(code.value)};
        break;
    case Code::Kind::AltDigit:
        stroke.kind = PcKeystroke::Kind::AltDigit;
        stroke.digit = code.value;
        break;
    }
    return stroke;
}

// One code point from the front of the text, or none for a malformed sequence (which is then skipped
// byte by byte). Overlong forms, surrogates and values past U+10FFFF are malformed.
std::optional<char32_t> takeCodePoint(std::string_view& text) {
    const auto lead = static_cast<unsigned char>(text.front());
    std::size_t length = 0;
    char32_t codePoint = 0;
    char32_t smallest = 0;
    if (lead < 0x80) {
        text.remove_prefix(1);
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1Fu;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0Fu;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07u;
        smallest = 0x10000;
    } else {
        text.remove_prefix(1);
        return std::nullopt;
    }
    if (text.size() < length) {
        text.remove_prefix(1);
        return std::nullopt;
    }
    for (std::size_t index = 1; index < length; ++index) {
        const auto continuation = static_cast<unsigned char>(text[index]);
        if ((continuation & 0xC0) != 0x80) {
            text.remove_prefix(1);
            return std::nullopt;
        }
        codePoint = (codePoint << 6) | (continuation & 0x3Fu);
    }
    text.remove_prefix(length);
    if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return std::nullopt;
    }
    return codePoint;
}

} // namespace

PcKeystroke pcKeystroke(PcKey key, PcShiftState shifts) {
    const Row& row = kTable[indexOf(key)];
    if (shifts.alt) return keystrokeOf(row.alt);
    if (shifts.ctrl) return keystrokeOf(row.ctrl);
    if (row.numLockTypes && shifts.numLock != shifts.shift) return keystrokeOf(text());
    return keystrokeOf(shifts.shift ? row.shifted : row.plain);
}

PcKeyCharacters pcKeyCharacters(PcKey key) {
    return kTable[indexOf(key)].characters;
}

std::optional<PcKey> pcKeyForCharacter(char32_t character) {
    if (character >= 'A' && character <= 'Z') return keyAt(PcKey::A, character - 'A');
    if (character < ' ' || character >= 0x7F) return std::nullopt;
    for (int index = 0; index < kPcKeyCount; ++index) {
        const auto key = static_cast<PcKey>(index);
        if (key == PcKey::Key102) continue;
        if (kTable[indexOf(key)].numLockTypes) continue;
        if (kTable[indexOf(key)].characters.plain == static_cast<char>(character)) return key;
    }
    return std::nullopt;
}

PcTypedText pcTypedText(std::string_view utf8) {
    PcTypedText typed;
    while (!utf8.empty()) {
        const auto codePoint = takeCodePoint(utf8);
        if (!codePoint) {
            ++typed.refusedCharacters;
            continue;
        }
        // Printable ASCII is its own byte; anything else must be in the font's table, and not on one of
        // the control-code glyphs.
        std::optional<std::uint8_t> byte;
        if (*codePoint >= 0x20 && *codePoint < 0x7F) {
            byte = static_cast<std::uint8_t>(*codePoint);
        } else if (*codePoint >= 0x80) {
            byte = codePage437FromUnicode(*codePoint);
        }
        if (!byte || *byte < 0x20) {
            ++typed.refusedCharacters;
            continue;
        }
        typed.keys.push_back(Key(1, static_cast<char>(*byte)));
    }
    return typed;
}

std::optional<char32_t> onlyCharacterOf(std::string_view utf8) {
    if (utf8.empty()) return std::nullopt;
    const auto codePoint = takeCodePoint(utf8);
    if (!utf8.empty()) return std::nullopt;
    return codePoint;
}

void AltKeypadEntry::addDigit(int digit) {
    code_ = static_cast<std::uint8_t>(code_ * 10 + digit);
}

void AltKeypadEntry::clear() {
    code_ = 0;
}

std::optional<Key> AltKeypadEntry::release() {
    const std::uint8_t code = code_;
    code_ = 0;
    if (code == 0) return std::nullopt;
    return Key(1, static_cast<char>(code));
}

} // namespace delvaro
