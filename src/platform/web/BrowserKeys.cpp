// KeyboardEvent.key names what the key types on the player's layout, so every layout types what its keys
// say; the physical key only matters to the PC's scan codes, which the named keys carry.
#include "platform/web/BrowserKeys.h"

#include "platform/Glyphs.h"

#include <array>
#include <cstdint>

namespace delvaro::web {

namespace {

struct NamedKey {
    std::string_view name;
    Key key;
};

Key scanCodeKey(int scanCode) {
    return Key{'\0', static_cast<char>(scanCode)};
}

// The keys without a character that the game knows, by their KeyboardEvent.key names.
const std::array<NamedKey, 24>& namedKeys() {
    static const std::array<NamedKey, 24> keys{{
        {"Enter", Key(1, '\r')},     {"Backspace", Key(1, '\b')},    {"Escape", Key(1, '\x1b')},
        {"Tab", Key(1, '\t')},       {"Home", scanCodeKey(71)},      {"ArrowUp", scanCodeKey(72)},
        {"PageUp", scanCodeKey(73)}, {"ArrowLeft", scanCodeKey(75)}, {"ArrowRight", scanCodeKey(77)},
        {"End", scanCodeKey(79)},    {"ArrowDown", scanCodeKey(80)}, {"PageDown", scanCodeKey(81)},
        {"Insert", scanCodeKey(82)}, {"Delete", scanCodeKey(83)},    {"F1", scanCodeKey(59)},
        {"F2", scanCodeKey(60)},     {"F3", scanCodeKey(61)},        {"F4", scanCodeKey(62)},
        {"F5", scanCodeKey(63)},     {"F6", scanCodeKey(64)},        {"F7", scanCodeKey(65)},
        {"F8", scanCodeKey(66)},     {"F9", scanCodeKey(67)},        {"F10", scanCodeKey(68)},
    }};
    return keys;
}

// The one code point a key's text holds, or none when it holds more (a named key such as "Shift") or none.
// The browser's strings are well-formed, so the lead byte tells the length.
std::optional<char32_t> singleCodePoint(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const auto lead = static_cast<unsigned char>(text.front());
    const std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
    if (text.size() != length) return std::nullopt;
    if (length == 1) return lead;
    char32_t codePoint = lead & (0x7Fu >> length);
    for (std::size_t index = 1; index < length; ++index) {
        const auto continuation = static_cast<unsigned char>(text[index]);
        if ((continuation & 0xC0) != 0x80) return std::nullopt;
        codePoint = (codePoint << 6) | (continuation & 0x3Fu);
    }
    return codePoint;
}

// A typed character as the game's byte: printable ASCII as itself, anything else through the font's table,
// never onto the control-code glyphs, which would otherwise type Enter, Backspace or Esc.
std::optional<Key> typedCharacter(char32_t codePoint) {
    std::optional<std::uint8_t> byte;
    if (codePoint >= 0x20 && codePoint < 0x7F) {
        byte = static_cast<std::uint8_t>(codePoint);
    } else if (codePoint >= 0x80) {
        byte = codePage437FromUnicode(codePoint);
    }
    if (!byte || *byte < 0x20) return std::nullopt;
    return Key(1, static_cast<char>(*byte));
}

} // namespace

BrowserKey mapBrowserKey(std::string_view key, unsigned modifiers) {
    const bool altGraph = (modifiers & kAltGraph) != 0;
    // AltGr arrives on some systems as Ctrl and Alt together; its characters are typing, not shortcuts.
    const bool control = !altGraph && (modifiers & kControlKey) != 0;
    const bool alt = !altGraph && (modifiers & kAltKey) != 0;
    const bool meta = (modifiers & kMetaKey) != 0;

    if (!control && !meta && (key == "F11" || (alt && key == "Enter")))
        return {KeyVerdict::FullscreenToggle, {}};
    if (control || meta) return {};

    const std::optional<char32_t> character = singleCodePoint(key);
    if (character) {
        // Alt with a key of the keyboard's own letters is the browser's (its menus); characters beyond
        // ASCII typed with Alt come from the Option layer of a Mac's layout, and are typing.
        if (alt && *character < 0x80) return {};
        // Control characters never come as a key's text; a refused character still belongs to the game,
        // which answers it with the bell.
        if (*character < 0x20 || *character == 0x7F) return {};
        return {KeyVerdict::Taken, typedCharacter(*character)};
    }
    if (alt) return {};
    for (const NamedKey& named : namedKeys()) {
        if (named.name == key) return {KeyVerdict::Taken, named.key};
    }
    return {};
}

} // namespace delvaro::web
