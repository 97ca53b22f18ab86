// KeyboardEvent.code says where a key sits and KeyboardEvent.key what the player's layout makes of it; the
// PC's keyboard (PcKeyboard.h) says what the key gives with the shift keys held, and a typed character
// comes from KeyboardEvent.key, so every layout types what its keys say.
#include "platform/web/BrowserKeys.h"

#include <array>
#include <charconv>

namespace delvaro::web {

namespace {

struct NamedPlace {
    std::string_view name;
    PcKey key;
};

PcKey offsetKey(PcKey first, int offset) {
    return static_cast<PcKey>(static_cast<int>(first) + offset);
}

bool isLetter(PcKey key) {
    return static_cast<int>(key) <= static_cast<int>(PcKey::Z);
}

// The number after a prefix ("F11" is 11 after "F"), if the name is the prefix and digits alone.
std::optional<int> numberAfter(std::string_view name, std::string_view prefix) {
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return std::nullopt;
    const std::string_view digits = name.substr(prefix.size());
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return number;
}

template <std::size_t Count>
std::optional<PcKey> lookUp(const std::array<NamedPlace, Count>& places, std::string_view name) {
    for (const NamedPlace& place : places) {
        if (place.name == name) return place.key;
    }
    return std::nullopt;
}

// The key of a digit in a row of keys that runs 1 ... 9, 0, as the top row does; the keypad's digits are
// listed in the same order.
std::optional<PcKey> digitKey(std::optional<int> digit, PcKey one, PcKey zero) {
    if (!digit || *digit > 9) return std::nullopt;
    return *digit == 0 ? zero : offsetKey(one, *digit - 1);
}

// The keys without a character, by the names the browser gives them both as KeyboardEvent.key and
// KeyboardEvent.code.
std::optional<PcKey> namedKey(std::string_view name) {
    static constexpr std::array<NamedPlace, 15> kNamed{{
        {"Enter", PcKey::Enter},
        {"Escape", PcKey::Escape},
        {"Backspace", PcKey::Backspace},
        {"Tab", PcKey::Tab},
        {"PrintScreen", PcKey::PrintScreen},
        {"Insert", PcKey::Insert},
        {"Home", PcKey::Home},
        {"PageUp", PcKey::PageUp},
        {"Delete", PcKey::Delete},
        {"End", PcKey::End},
        {"PageDown", PcKey::PageDown},
        {"ArrowUp", PcKey::Up},
        {"ArrowLeft", PcKey::Left},
        {"ArrowDown", PcKey::Down},
        {"ArrowRight", PcKey::Right},
    }};
    if (const auto named = lookUp(kNamed, name)) return named;
    if (const auto number = numberAfter(name, "F"); number && *number >= 1 && *number <= 12) {
        return offsetKey(PcKey::F1, *number - 1);
    }
    return std::nullopt;
}

// The keypad's keys, by KeyboardEvent.code.
std::optional<PcKey> keypadKeyAt(std::string_view code) {
    static constexpr std::array<NamedPlace, 6> kKeypad{{
        {"NumpadDivide", PcKey::KeypadDivide},
        {"NumpadMultiply", PcKey::KeypadMultiply},
        {"NumpadSubtract", PcKey::KeypadMinus},
        {"NumpadAdd", PcKey::KeypadPlus},
        {"NumpadEnter", PcKey::KeypadEnter},
        {"NumpadDecimal", PcKey::KeypadPeriod},
    }};
    if (const auto key = lookUp(kKeypad, code)) return key;
    return digitKey(numberAfter(code, "Numpad"), PcKey::Keypad1, PcKey::Keypad0);
}

// The keys of the main block that type characters, by KeyboardEvent.code.
std::optional<PcKey> typingKeyAt(std::string_view code) {
    static constexpr std::array<NamedPlace, 13> kSigns{{
        {"Minus", PcKey::Minus},
        {"Equal", PcKey::Equals},
        {"BracketLeft", PcKey::LeftBracket},
        {"BracketRight", PcKey::RightBracket},
        {"Backslash", PcKey::Backslash},
        {"Semicolon", PcKey::Semicolon},
        {"Quote", PcKey::Apostrophe},
        {"Backquote", PcKey::Grave},
        {"Comma", PcKey::Comma},
        {"Period", PcKey::Period},
        {"Slash", PcKey::Slash},
        {"IntlBackslash", PcKey::Key102},
        {"Space", PcKey::Space},
    }};
    if (const auto key = lookUp(kSigns, code)) return key;
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
        return offsetKey(PcKey::A, code[3] - 'A');
    }
    return digitKey(numberAfter(code, "Digit"), PcKey::Digit1, PcKey::Digit0);
}

// The key of the main block that types a character on the PC's US layout, without Shift or with it.
std::optional<PcKey> keyTypingCharacter(char32_t character) {
    if (const auto plain = pcKeyForCharacter(character)) return plain;
    if (character < ' ' || character >= 0x7F) return std::nullopt;
    for (int index = static_cast<int>(PcKey::Digit1); index < static_cast<int>(PcKey::Key102); ++index) {
        const auto key = static_cast<PcKey>(index);
        if (pcKeyCharacters(key).shifted == static_cast<char>(character)) return key;
    }
    return std::nullopt;
}

PcShiftState shiftsOf(unsigned modifiers) {
    // AltGr arrives on some systems as Ctrl and Alt together besides its own state; it types the
    // layout's third characters, and neither its Ctrl nor its Alt is the PC's.
    const bool altGraph = (modifiers & kAltGraph) != 0;
    PcShiftState shifts;
    shifts.shift = (modifiers & kShiftKey) != 0;
    shifts.ctrl = !altGraph && (modifiers & kControlKey) != 0;
    shifts.alt = !altGraph && (modifiers & kAltKey) != 0;
    return shifts;
}

bool isFullscreenToggle(PcKey key, PcShiftState shifts) {
    return key == PcKey::F11 || (shifts.alt && (key == PcKey::Enter || key == PcKey::KeypadEnter));
}

// The browser's own shortcuts that stay its own: closing, opening and switching tabs and windows and
// quitting, which browsers never let a page take; the address bar, the page's only way out by keyboard;
// zoom, which a player may need to see the page at all; and the developer tools.
bool isBrowserShortcut(PcKey key, PcShiftState shifts) {
    if (shifts.alt) return key == PcKey::F4;
    if (!shifts.ctrl) return key == PcKey::F12;
    switch (key) {
    case PcKey::W:
    case PcKey::T:
    case PcKey::N:
    case PcKey::Q:
    case PcKey::Tab:
    case PcKey::PageUp:
    case PcKey::PageDown:
    case PcKey::F4:
    case PcKey::L:
    case PcKey::Minus:
    case PcKey::Equals:
    case PcKey::Digit0:
    case PcKey::KeypadMinus:
    case PcKey::KeypadPlus:
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<PcKey> pcKeyOf(std::string_view code, std::string_view key) {
    // The keypad is told apart by where the key sits, not by what the layout calls it.
    if (const auto keypad = keypadKeyAt(code)) return keypad;
    if (const auto named = namedKey(key)) return named;
    // A key the browser cannot name is the one at its place.
    if (key == "Unidentified") {
        if (const auto named = namedKey(code)) return named;
    }
    const auto character = onlyCharacterOf(key);
    if (character && *character >= 'a' && *character <= 'z')
        return offsetKey(PcKey::A, static_cast<int>(*character - 'a'));
    if (character && *character >= 'A' && *character <= 'Z')
        return offsetKey(PcKey::A, static_cast<int>(*character - 'A'));
    // Any other key is the one at its place; but where a layout puts a sign on a letter's place (the comma
    // of AZERTY), it is the key of that sign, so that Ctrl with it is not Ctrl with a letter.
    const auto atPosition = typingKeyAt(code);
    if (character && (!atPosition || isLetter(*atPosition))) {
        if (const auto ofCharacter = keyTypingCharacter(*character)) return ofCharacter;
    }
    return atPosition;
}

BrowserKey BrowserKeyboard::keyDown(const BrowserKeyEvent& event) {
    // Meta's shortcuts (⌘ on a Mac, the Windows key elsewhere) belong to the system and the browser; the
    // PC had no such key.
    if ((event.modifiers & kMetaKey) != 0) return {};
    PcShiftState shifts = shiftsOf(event.modifiers);
    // The keypad types its digits when the key's text is one: the browser has applied NumLock already.
    const bool typesCharacter = onlyCharacterOf(event.key).has_value();
    shifts.numLock = typesCharacter != shifts.shift;
    const auto key = pcKeyOf(event.code, event.key);
    PcKeystroke stroke;
    if (key) {
        if (isFullscreenToggle(*key, shifts)) return {KeyVerdict::FullscreenToggle, {}, false};
        if (isBrowserShortcut(*key, shifts)) return {};
        stroke = pcKeystroke(*key, shifts);
    } else if (typesCharacter && !shifts.alt && !shifts.ctrl) {
        // A key with no place the PC had (an on-screen keyboard's, a layout's extra key) that types a
        // character types it, as the text of such a key does in the window.
        stroke.kind = PcKeystroke::Kind::Text;
    } else {
        return {};
    }

    BrowserKey taken{KeyVerdict::Taken, {}, false};
    switch (stroke.kind) {
    case PcKeystroke::Kind::None:
        break;
    case PcKeystroke::Kind::KeyCode:
        taken.key = stroke.key;
        break;
    case PcKeystroke::Kind::AltDigit:
        altEntry_.addDigit(stroke.digit);
        return taken;
    case PcKeystroke::Kind::Text: {
        // A dead key, a key still being composed or one the browser cannot name types nothing yet.
        if (!typesCharacter) return {};
        PcTypedText typed = pcTypedText(event.key);
        if (typed.keys.empty()) {
            taken.refused = true;
        } else {
            taken.key = std::move(typed.keys.front());
        }
        break;
    }
    }
    if (shifts.alt) altEntry_.clear();
    return taken;
}

BrowserKey BrowserKeyboard::keyUp(const BrowserKeyEvent& event) {
    if (event.key != "Alt" || (event.modifiers & kAltKey) != 0) return {};
    auto typed = altEntry_.release();
    if (!typed) return {};
    return {KeyVerdict::Taken, std::move(typed), false};
}

} // namespace delvaro::web
