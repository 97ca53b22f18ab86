// Key-downs give the keys that type nothing, text events the characters, so a letter never arrives twice
// and every keyboard layout types what its keys say; with Alt or Ctrl held the key-down decides alone.
#include "platform/sdl/KeyMapping.h"

#include <utility>

namespace delvaro::sdl {

namespace {

PcKey offsetKey(PcKey first, int offset) {
    return static_cast<PcKey>(static_cast<int>(first) + offset);
}

bool isLetter(PcKey key) {
    return static_cast<int>(key) <= static_cast<int>(PcKey::Z);
}

// The PC key at an SDL key's place on the keyboard.
std::optional<PcKey> keyAtPosition(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        return offsetKey(PcKey::A, scancode - SDL_SCANCODE_A);
    }
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
        return offsetKey(PcKey::Digit1, scancode - SDL_SCANCODE_1);
    }
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
        return offsetKey(PcKey::F1, scancode - SDL_SCANCODE_F1);
    }
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) {
        return offsetKey(PcKey::Keypad1, scancode - SDL_SCANCODE_KP_1);
    }
    switch (scancode) {
    case SDL_SCANCODE_RETURN:
        return PcKey::Enter;
    case SDL_SCANCODE_ESCAPE:
        return PcKey::Escape;
    case SDL_SCANCODE_BACKSPACE:
        return PcKey::Backspace;
    case SDL_SCANCODE_TAB:
        return PcKey::Tab;
    case SDL_SCANCODE_SPACE:
        return PcKey::Space;
    case SDL_SCANCODE_MINUS:
        return PcKey::Minus;
    case SDL_SCANCODE_EQUALS:
        return PcKey::Equals;
    case SDL_SCANCODE_LEFTBRACKET:
        return PcKey::LeftBracket;
    case SDL_SCANCODE_RIGHTBRACKET:
        return PcKey::RightBracket;
    // The international keyboard's key beside Enter sends the same scan code as the US backslash.
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH:
        return PcKey::Backslash;
    case SDL_SCANCODE_SEMICOLON:
        return PcKey::Semicolon;
    case SDL_SCANCODE_APOSTROPHE:
        return PcKey::Apostrophe;
    case SDL_SCANCODE_GRAVE:
        return PcKey::Grave;
    case SDL_SCANCODE_COMMA:
        return PcKey::Comma;
    case SDL_SCANCODE_PERIOD:
        return PcKey::Period;
    case SDL_SCANCODE_SLASH:
        return PcKey::Slash;
    case SDL_SCANCODE_NONUSBACKSLASH:
        return PcKey::Key102;
    case SDL_SCANCODE_PRINTSCREEN:
        return PcKey::PrintScreen;
    case SDL_SCANCODE_INSERT:
        return PcKey::Insert;
    case SDL_SCANCODE_HOME:
        return PcKey::Home;
    case SDL_SCANCODE_PAGEUP:
        return PcKey::PageUp;
    case SDL_SCANCODE_DELETE:
        return PcKey::Delete;
    case SDL_SCANCODE_END:
        return PcKey::End;
    case SDL_SCANCODE_PAGEDOWN:
        return PcKey::PageDown;
    case SDL_SCANCODE_UP:
        return PcKey::Up;
    case SDL_SCANCODE_LEFT:
        return PcKey::Left;
    case SDL_SCANCODE_DOWN:
        return PcKey::Down;
    case SDL_SCANCODE_RIGHT:
        return PcKey::Right;
    case SDL_SCANCODE_KP_DIVIDE:
        return PcKey::KeypadDivide;
    case SDL_SCANCODE_KP_MULTIPLY:
        return PcKey::KeypadMultiply;
    case SDL_SCANCODE_KP_MINUS:
        return PcKey::KeypadMinus;
    case SDL_SCANCODE_KP_PLUS:
        return PcKey::KeypadPlus;
    case SDL_SCANCODE_KP_ENTER:
        return PcKey::KeypadEnter;
    case SDL_SCANCODE_KP_0:
        return PcKey::Keypad0;
    case SDL_SCANCODE_KP_PERIOD:
        return PcKey::KeypadPeriod;
    default:
        return std::nullopt;
    }
}

bool isKeypad(SDL_Scancode scancode) {
    return scancode >= SDL_SCANCODE_KP_DIVIDE && scancode <= SDL_SCANCODE_KP_PERIOD;
}

// The shift keys, the locks and the GUI keys give nothing of their own. Told by what the layout makes of
// them: a Caps Lock made into Esc is Esc.
bool isShiftOrLockKey(const SDL_Keysym& keysym) {
    return (keysym.sym >= SDLK_LCTRL && keysym.sym <= SDLK_RGUI) || keysym.sym == SDLK_MODE ||
           keysym.sym == SDLK_CAPSLOCK || keysym.sym == SDLK_NUMLOCKCLEAR || keysym.sym == SDLK_SCROLLLOCK;
}

bool isAltKey(const SDL_Keysym& keysym) {
    return keysym.sym == SDLK_LALT || keysym.sym == SDLK_RALT;
}

} // namespace

bool isFullscreenToggle(const SDL_KeyboardEvent& key) {
    if (key.keysym.sym == SDLK_F11) return true;
    const bool enter = key.keysym.sym == SDLK_RETURN || key.keysym.sym == SDLK_KP_ENTER;
    return enter && (key.keysym.mod & KMOD_ALT) != 0;
}

std::optional<PcKey> pcKeyOf(const SDL_Keysym& keysym) {
    if (isShiftOrLockKey(keysym)) return std::nullopt;
    // The keypad is told apart by where the key sits, not by what the layout calls it.
    if (isKeypad(keysym.scancode)) return keyAtPosition(keysym.scancode);
    switch (keysym.sym) {
    case SDLK_RETURN:
        return PcKey::Enter;
    case SDLK_ESCAPE:
        return PcKey::Escape;
    case SDLK_BACKSPACE:
        return PcKey::Backspace;
    case SDLK_TAB:
        return PcKey::Tab;
    case SDLK_DELETE:
        return PcKey::Delete;
    default:
        break;
    }
    if (keysym.sym >= SDLK_a && keysym.sym <= SDLK_z) return offsetKey(PcKey::A, keysym.sym - SDLK_a);
    // Keys without a character are named after the place SDL gives them.
    if ((keysym.sym & SDLK_SCANCODE_MASK) != 0) {
        return keyAtPosition(static_cast<SDL_Scancode>(keysym.sym & ~SDLK_SCANCODE_MASK));
    }
    // Any other key is the one at its place; but where a layout puts a sign on a letter's place (the comma
    // of AZERTY), it is the key of that sign, so that Ctrl with it is not Ctrl with a letter.
    const auto atPosition = keyAtPosition(keysym.scancode);
    if (!atPosition || isLetter(*atPosition)) {
        if (const auto ofCharacter = pcKeyForCharacter(static_cast<char32_t>(keysym.sym))) return ofCharacter;
    }
    return atPosition;
}

MappedInput keysFromText(std::string_view utf8) {
    PcTypedText typed = pcTypedText(utf8);
    return {std::move(typed.keys), typed.refusedCharacters};
}

MappedInput KeyboardMapper::take(const SDL_Event& event) {
    MappedInput input;
    switch (event.type) {
    case SDL_KEYDOWN:
        takeKeyDown(event.key, input);
        break;
    case SDL_KEYUP:
        takeKeyUp(event.key, input);
        break;
    case SDL_TEXTINPUT:
        takeText(event.text.text, input);
        break;
    default:
        break;
    }
    return input;
}

void KeyboardMapper::takeKeyDown(const SDL_KeyboardEvent& event, MappedInput& input) {
    // A shift key pressed (or repeating while held) comes between nothing: it never has text of its own.
    if (isShiftOrLockKey(event.keysym)) return;
    settleRightAlt(input);
    dropText_ = false;
    if (isFullscreenToggle(event)) return;

    const Uint16 mod = event.keysym.mod;
    const bool leftAlt = (mod & KMOD_LALT) != 0;
    const bool rightAlt = (mod & KMOD_RALT) != 0 && (mod & KMOD_MODE) == 0;
    PcShiftState shifts;
    shifts.shift = (mod & KMOD_SHIFT) != 0;
    shifts.ctrl = (mod & KMOD_CTRL) != 0;
    shifts.alt = leftAlt || rightAlt;
    shifts.numLock = (mod & KMOD_NUM) != 0;
    // Whatever the key, its text with Alt or Ctrl held is not the game's: the key-down says it all.
    dropText_ = shifts.alt || shifts.ctrl;

    const auto key = pcKeyOf(event.keysym);
    if (!key) return;
    const PcKeystroke stroke = pcKeystroke(*key, shifts);
    if (rightAlt && !leftAlt) {
        PcShiftState unshifted = shifts;
        unshifted.alt = false;
        unshifted.ctrl = false;
        if (pcKeystroke(*key, unshifted).kind == PcKeystroke::Kind::Text) {
            rightAltKey_ = RightAltKey{stroke, *key, event.keysym.sym};
            return;
        }
    }
    give(stroke, shifts.alt, input);
}

void KeyboardMapper::takeKeyUp(const SDL_KeyboardEvent& event, MappedInput& input) {
    settleRightAlt(input);
    dropText_ = false;
    if (isAltKey(event.keysym) && (event.keysym.mod & KMOD_ALT) == 0) {
        if (auto typed = altEntry_.release()) input.keys.push_back(std::move(*typed));
    }
}

void KeyboardMapper::takeText(std::string_view utf8, MappedInput& input) {
    if (rightAltKey_) {
        const RightAltKey held = *rightAltKey_;
        rightAltKey_.reset();
        dropText_ = false;
        // The key's own character, in either case, means the right Alt is Alt; any other is AltGr's.
        const auto typed = onlyCharacterOf(utf8);
        const PcKeyCharacters own = pcKeyCharacters(held.key);
        const bool ownCharacter =
            typed &&
            (*typed == static_cast<char32_t>(held.keycode) ||
             (*typed >= 'A' && *typed <= 'Z' && *typed - 'A' + 'a' == static_cast<char32_t>(held.keycode)) ||
             (own.plain != 0 && *typed == static_cast<char32_t>(own.plain)) ||
             (own.shifted != 0 && *typed == static_cast<char32_t>(own.shifted)));
        if (ownCharacter) {
            give(held.withAlt, true, input);
        } else {
            input = keysFromText(utf8);
        }
        return;
    }
    if (dropText_) {
        dropText_ = false;
        return;
    }
    input = keysFromText(utf8);
}

void KeyboardMapper::give(const PcKeystroke& stroke, bool withAlt, MappedInput& input) {
    switch (stroke.kind) {
    case PcKeystroke::Kind::KeyCode:
        input.keys.push_back(stroke.key);
        break;
    case PcKeystroke::Kind::AltDigit:
        altEntry_.addDigit(stroke.digit);
        return;
    case PcKeystroke::Kind::None:
    case PcKeystroke::Kind::Text:
        break;
    }
    if (withAlt) altEntry_.clear();
}

void KeyboardMapper::settleRightAlt(MappedInput& input) {
    if (!rightAltKey_) return;
    // No text came with the key: the right Alt was Alt.
    give(rightAltKey_->withAlt, true, input);
    rightAltKey_.reset();
}

} // namespace delvaro::sdl
