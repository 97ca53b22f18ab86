// Key-downs give only the keys that type nothing, text events give the characters, so a letter never
// arrives twice and every keyboard layout types what its keys say.
#include "platform/sdl/KeyMapping.h"

#include "platform/Glyphs.h"

#include <cstdint>

namespace delvaro::sdl {

namespace {

Key characterKey(char character) {
    return Key(1, character);
}

Key scanCodeKey(int scanCode) {
    Key key(1, '\0');
    key.push_back(static_cast<char>(scanCode));
    return key;
}

// The PC scan codes of the keypad's keys when NumLock is off: they act as the cursor keys.
std::optional<int> keypadScanCode(SDL_Scancode scancode) {
    switch (scancode) {
    case SDL_SCANCODE_KP_7:
        return 71; // Home
    case SDL_SCANCODE_KP_8:
        return 72; // Up
    case SDL_SCANCODE_KP_9:
        return 73; // PgUp
    case SDL_SCANCODE_KP_4:
        return 75; // Left
    case SDL_SCANCODE_KP_6:
        return 77; // Right
    case SDL_SCANCODE_KP_1:
        return 79; // End
    case SDL_SCANCODE_KP_2:
        return 80; // Down
    case SDL_SCANCODE_KP_3:
        return 81; // PgDn
    case SDL_SCANCODE_KP_0:
        return 82; // Ins
    case SDL_SCANCODE_KP_PERIOD:
        return 83; // Del
    default:
        return std::nullopt;
    }
}

std::optional<int> extendedScanCode(SDL_Keycode keycode) {
    switch (keycode) {
    case SDLK_HOME:
        return 71;
    case SDLK_UP:
        return 72;
    case SDLK_PAGEUP:
        return 73;
    case SDLK_LEFT:
        return 75;
    case SDLK_RIGHT:
        return 77;
    case SDLK_END:
        return 79;
    case SDLK_DOWN:
        return 80;
    case SDLK_PAGEDOWN:
        return 81;
    case SDLK_INSERT:
        return 82;
    case SDLK_DELETE:
        return 83;
    default:
        break;
    }
    if (keycode >= SDLK_F1 && keycode <= SDLK_F10) return 59 + static_cast<int>(keycode - SDLK_F1);
    return std::nullopt;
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

bool isFullscreenToggle(const SDL_KeyboardEvent& key) {
    if (key.keysym.sym == SDLK_F11) return true;
    const bool enter = key.keysym.sym == SDLK_RETURN || key.keysym.sym == SDLK_KP_ENTER;
    return enter && (key.keysym.mod & KMOD_ALT) != 0;
}

std::optional<Key> keyFromKeyDown(const SDL_KeyboardEvent& key) {
    // The keypad is told apart by where the key sits, not by what the layout calls it; with NumLock on
    // its digits and point arrive as text.
    if (const auto keypad = keypadScanCode(key.keysym.scancode)) {
        if ((key.keysym.mod & KMOD_NUM) != 0) return std::nullopt;
        return scanCodeKey(*keypad);
    }
    switch (key.keysym.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return characterKey('\r');
    case SDLK_BACKSPACE:
        return characterKey('\b');
    case SDLK_ESCAPE:
        return characterKey('\x1b');
    case SDLK_TAB:
        return characterKey('\t');
    default:
        break;
    }
    if (const auto scanCode = extendedScanCode(key.keysym.sym)) return scanCodeKey(*scanCode);
    return std::nullopt;
}

MappedInput keysFromText(std::string_view utf8) {
    MappedInput input;
    while (!utf8.empty()) {
        const auto codePoint = takeCodePoint(utf8);
        if (!codePoint) {
            ++input.refusedCharacters;
            continue;
        }
        // Printable ASCII is its own byte; anything else must be in the font's table, and not on one of
        // the control-code glyphs, which would otherwise type Enter, Backspace or Esc.
        std::optional<std::uint8_t> byte;
        if (*codePoint >= 0x20 && *codePoint < 0x7F) {
            byte = static_cast<std::uint8_t>(*codePoint);
        } else if (*codePoint >= 0x80) {
            byte = codePage437FromUnicode(*codePoint);
        }
        if (!byte || *byte < 0x20) {
            ++input.refusedCharacters;
            continue;
        }
        input.keys.push_back(characterKey(static_cast<char>(*byte)));
    }
    return input;
}

MappedInput mapKeyboardEvent(const SDL_Event& event) {
    MappedInput input;
    if (event.type == SDL_KEYDOWN) {
        if (isFullscreenToggle(event.key)) return input;
        if (auto key = keyFromKeyDown(event.key)) input.keys.push_back(std::move(*key));
    } else if (event.type == SDL_TEXTINPUT) {
        input = keysFromText(event.text.text);
    }
    return input;
}

} // namespace delvaro::sdl
