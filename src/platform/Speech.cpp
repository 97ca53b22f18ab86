// The game's speech: printed lines gathered and said as they end, the game's own words, the repeat key.
#include "platform/Speech.h"

#include "platform/WordWriter.h"

#include <array>
#include <cstddef>

namespace delvaro {

namespace {

// The upper half of code page 437, as Unicode code points.
constexpr std::array<char32_t, 128> kUpperHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Writes the code point's UTF-8 bytes at out, which has room for three, and returns how many it wrote.
// The conversions below write into strings sized once, byte by byte through this: in the browser a call
// that may throw (each append) costs a trip out of the module and back, and a line's speech makes many.
std::size_t writeUtf8(char* out, char32_t codePoint) noexcept {
    if (codePoint < 0x80) {
        out[0] = static_cast<char>(codePoint);
        return 1;
    }
    if (codePoint < 0x800) {
        out[0] = static_cast<char>(0xC0 | (codePoint >> 6));
        out[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (codePoint >> 12));
    out[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 3;
}

// Every code point of code page 437 is below U+10000, so three bytes each.
constexpr std::size_t kMostUtf8Bytes = 3;

struct CharacterName {
    char character;
    std::string_view name;
};

// Names of the punctuation a player can type, so that a lone mark is heard and not skipped.
constexpr std::array<CharacterName, 33> kCharacterNames = {{
    {' ', "space"},        {'!', "exclamation mark"},
    {'"', "quote"},        {'#', "number sign"},
    {'$', "dollar"},       {'%', "percent"},
    {'&', "ampersand"},    {'\'', "apostrophe"},
    {'(', "left paren"},   {')', "right paren"},
    {'*', "star"},         {'+', "plus"},
    {',', "comma"},        {'-', "dash"},
    {'.', "dot"},          {'/', "slash"},
    {':', "colon"},        {';', "semicolon"},
    {'<', "less than"},    {'=', "equals"},
    {'>', "greater than"}, {'?', "question mark"},
    {'@', "at"},           {'[', "left bracket"},
    {'\\', "backslash"},   {']', "right bracket"},
    {'^', "caret"},        {'_', "underscore"},
    {'`', "grave"},        {'{', "left brace"},
    {'|', "bar"},          {'}', "right brace"},
    {'~', "tilde"},
}};

} // namespace

std::string utf8FromCodePage437(std::string_view text) {
    std::string out(text.size() * kMostUtf8Bytes, '\0');
    std::size_t length = 0;
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        if (byte < 0x20 || byte == 0x7F) {
            out[length++] = ' ';
        } else if (byte < 0x80) {
            out[length++] = character;
        } else {
            length += writeUtf8(&out[length], kUpperHalf[byte - 0x80]);
        }
    }
    out.resize(length);
    return out;
}

std::string spokenLine(std::string_view codePage437Text) {
    std::string words = utf8FromCodePage437(codePage437Text);
    // Squeezed in place: the words never grow longer than the text they come from.
    std::size_t length = 0;
    bool blankPending = false;
    for (const char character : words) {
        if (character == ' ') {
            blankPending = length > 0;
            continue;
        }
        if (blankPending) words[length++] = ' ';
        blankPending = false;
        words[length++] = character;
    }
    words.resize(length);
    if (words.find('-') == std::string::npos && words.find("[?]") == std::string::npos) return words;
    return figureWords(words);
}

std::string figureWords(std::string_view text) {
    const auto isDigit = [](char character) { return character >= '0' && character <= '9'; };
    std::size_t marks = 0;
    for (const char character : text) marks += character == '-' || character == '[' ? 1 : 0;
    // "-" becomes " minus " and "[?]" "question mark": neither grows by more than 10 bytes.
    WordWriter words(text.size() + 10 * marks);
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char character = text[at];
        if (text.substr(at, 3) == "[?]") {
            words.add("question mark");
            at += 2;
            continue;
        }
        const bool beforeFigure = at + 1 < text.size() && (isDigit(text[at + 1]) || text[at + 1] == '.');
        const bool afterFigure = at > 0 && isDigit(text[at - 1]);
        if (character != '-' || !beforeFigure || afterFigure) {
            words.add(character);
            continue;
        }
        if (at > 0 && text[at - 1] != ' ') words.add(' ');
        words.add("minus ");
    }
    return words.take();
}

std::string characterWords(char typed) {
    for (const CharacterName& entry : kCharacterNames) {
        if (entry.character == typed) return std::string(entry.name);
    }
    return utf8FromCodePage437(std::string_view(&typed, 1));
}

void Speech::textPrinted(std::string_view text) {
    printedLine_ += text;
}

void Speech::lineEnded() {
    const std::string words = spokenLine(printedLine_);
    printedLine_.clear();
    if (words.empty()) return;
    lastWords_ = words;
    deliver(words, SpeechKind::Queued);
}

void Speech::say(std::string_view words, SpeechKind kind) {
    lineEnded();
    lastWords_ = std::string(words);
    deliver(lastWords_, kind);
}

void Speech::sayPlace(std::string_view words, SpeechKind kind) {
    lineEnded();
    deliver(std::string(words), kind);
}

void Speech::sayOnce(std::string_view words, SpeechKind kind) {
    for (const std::string& said : saidOnce_) {
        if (said == words) return;
    }
    saidOnce_.emplace_back(words);
    say(words, kind);
}

void Speech::sayTyped(char typed) {
    deliver(characterWords(typed), SpeechKind::Interrupting);
}

void Speech::sayErased(char erased) {
    deliver(characterWords(erased) + " erased", SpeechKind::Interrupting);
}

void Speech::sayLineErased() {
    deliver("line erased", SpeechKind::Interrupting);
}

void Speech::repeat(std::string_view placeNow) {
    lineEnded();
    SpeechKind kind = SpeechKind::Interrupting;
    if (!lastWords_.empty()) {
        deliver(lastWords_, kind);
        kind = SpeechKind::Queued;
    }
    if (!placeNow.empty()) deliver(std::string(placeNow), kind);
}

void Speech::deliver(const std::string& words, SpeechKind kind) {
    if (words.empty()) return;
    if (cutOffNext_) kind = SpeechKind::Interrupting;
    cutOffNext_ = false;
    backend_.say(words, kind);
}

} // namespace delvaro
