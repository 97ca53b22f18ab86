// The game's display: drawing, printing and sprites on 640x480 colour numbers with the 80x30 text grid.
#include "platform/Screen.h"

#include "platform/Glyphs.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace delvaro {

const std::array<std::uint32_t, 16> kPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

namespace {

// Print zones are 14 columns wide and start at columns 1, 15, 29, 43, 57 and 71.
constexpr int kZoneWidth = 14;
// The last row that the text scrolls into; row 30 below it is never moved.
constexpr int kLastScrollingRow = kTextRows - 1;

constexpr std::uint8_t colourNumber(int colour) {
    return static_cast<std::uint8_t>(colour & 0x0F);
}

bool onScreen(long long x, long long y) {
    return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
}

std::size_t pixelIndex(long long x, long long y) {
    return static_cast<std::size_t>(y * kScreenWidth + x);
}

// Wide enough for step * length products of any two int coordinates.
__extension__ using WideInteger = __int128;

// Rounds step * minor / steps (steps > 0) to the nearest integer, halves upward: the offset across the line
// that Bresenham's walk picks at that step.
long long nearestStep(long long step, long long minor, long long steps) {
    // Lines on or near the screen have small operands, whose products fit a long long: the same sum in
    // plain machine arithmetic (the wide division is a library call in a browser's module).
    constexpr long long kNarrow = 1LL << 30;
    if (std::llabs(step) < kNarrow && std::llabs(minor) < kNarrow && steps < kNarrow) {
        const long long twice = 2 * step * minor + steps;
        const long long twoSteps = 2 * steps;
        return twice >= 0 ? twice / twoSteps : -((-twice + twoSteps - 1) / twoSteps);
    }
    const WideInteger twice = 2 * static_cast<WideInteger>(step) * minor + steps;
    const WideInteger twoSteps = 2 * static_cast<WideInteger>(steps);
    const WideInteger offset = twice >= 0 ? twice / twoSteps : -((-twice + twoSteps - 1) / twoSteps);
    return static_cast<long long>(offset);
}

} // namespace

bool samePixels(const Screen::Pixels& one, const Screen::Pixels& other) {
    // Eight pixels a step: the library's comparison goes a byte at a time in a browser's module.
    static_assert(std::tuple_size_v<Screen::Pixels> % sizeof(std::uint64_t) == 0);
    for (std::size_t at = 0; at < one.size(); at += sizeof(std::uint64_t)) {
        std::uint64_t these = 0;
        std::uint64_t those = 0;
        std::memcpy(&these, one.data() + at, sizeof these);
        std::memcpy(&those, other.data() + at, sizeof those);
        if (these != those) return false;
    }
    return true;
}

Screen::Screen() = default;

void Screen::openGraphicsScreen() {
    // Switching to the graphics screen starts it afresh: black, the cursor home and white text.
    clearScreen();
    textColor_ = 15;
}

void Screen::clearScreen() {
    std::memset(pixels_.data(), 0, pixels_.size());
    cursorRow_ = 1;
    cursorColumn_ = 1;
    tellLineEnded();
}

bool Screen::setTextTold(bool told) {
    const bool before = listener_.told;
    listener_.told = told;
    return before;
}

void Screen::tellLine(std::string_view text) {
    if (listener_.listener == nullptr || !listener_.told) return;
    listener_.listener->lineEnded();
    listener_.listener->textPrinted(text);
    listener_.listener->lineEnded();
}

void Screen::tellLineEnded() {
    if (listener_.listener != nullptr && listener_.told) listener_.listener->lineEnded();
}

void Screen::setTextColor(int colour) {
    textColor_ = colourNumber(colour);
}

void Screen::locateText(int row, int column) {
    cursorRow_ = std::clamp(row, 1, kTextRows);
    cursorColumn_ = std::clamp(column, 1, kTextColumns);
    tellLineEnded();
}

void Screen::printItem(std::string_view text, Separator separator) {
    printText(text, separator);
}

void Screen::printItem(std::int16_t value, Separator separator) {
    printText(integerText(value), separator);
}

void Screen::printItem(float value, Separator separator) {
    printText(singleText(value), separator);
}

void Screen::printText(std::string_view text, Separator separator) {
    // An item that does not fit in the rest of the row starts on the next one, unless the row is still empty.
    const auto columnsLeft = static_cast<std::size_t>(kTextColumns + 1 - cursorColumn_);
    if (text.size() > columnsLeft && cursorColumn_ != 1) newLine();
    for (const char character : text) putCharacter(static_cast<std::uint8_t>(character));
    if (listener_.listener != nullptr && listener_.told) listener_.listener->textPrinted(text);

    switch (separator) {
    case Separator::Stay:
        break;
    case Separator::EndLine:
        newLine();
        tellLineEnded();
        break;
    case Separator::NextZone: {
        const int nextZone = 1 + ((cursorColumn_ - 1) / kZoneWidth + 1) * kZoneWidth;
        const int spaces = nextZone - cursorColumn_;
        const int columnsRemaining = kTextColumns + 1 - cursorColumn_;
        if (listener_.listener != nullptr && listener_.told) listener_.listener->textPrinted(" ");
        if (columnsRemaining < spaces + kZoneWidth) {
            newLine();
        } else {
            for (int i = 0; i < spaces; ++i) putCharacter(' ');
        }
        break;
    }
    }
}

void Screen::putCharacter(std::uint8_t character) {
    // A character after column 80 takes the pending move to the next row first.
    if (cursorColumn_ > kTextColumns) newLine();
    paintCharacter(cursorRow_, cursorColumn_, character);
    ++cursorColumn_;
}

void Screen::paintCharacter(int row, int column, std::uint8_t character) {
    if (row < 1 || row > kTextRows || column < 1 || column > kTextColumns) return;
    const auto& glyph = kGlyphs[character];
    const int left = (column - 1) * kGlyphWidth;
    const int top = (row - 1) * kGlyphHeight;
    const auto ink = colourNumber(textColor_);
    for (int glyphRow = 0; glyphRow < kGlyphHeight; ++glyphRow) {
        const unsigned bits = glyph[static_cast<std::size_t>(glyphRow)];
        std::uint8_t* line = &pixels_[pixelIndex(left, top + glyphRow)];
        for (int glyphColumn = 0; glyphColumn < kGlyphWidth; ++glyphColumn) {
            const bool set = ((bits >> (kGlyphWidth - 1 - glyphColumn)) & 1U) != 0;
            line[glyphColumn] = set ? ink : std::uint8_t{0};
        }
    }
}

void Screen::newLine() {
    if (cursorRow_ >= kLastScrollingRow) {
        scrollUp();
        cursorRow_ = kLastScrollingRow;
    } else {
        ++cursorRow_;
    }
    cursorColumn_ = 1;
}

void Screen::scrollUp() {
    // Text rows 2-29 move up to rows 1-28, row 29 becomes black and row 30 stays where it is.
    constexpr std::size_t rowBytes = static_cast<std::size_t>(kScreenWidth * kGlyphHeight);
    constexpr std::size_t movedBytes = rowBytes * static_cast<std::size_t>(kLastScrollingRow - 1);
    std::memmove(pixels_.data(), pixels_.data() + rowBytes, movedBytes);
    std::memset(pixels_.data() + movedBytes, 0, rowBytes);
}

void Screen::setPixel(int x, int y, int colour) {
    if (onScreen(x, y)) pixels_[pixelIndex(x, y)] = colourNumber(colour);
}

void Screen::drawLine(int x1, int y1, int x2, int y2, LineKind kind) {
    drawLine(x1, y1, x2, y2, textColor_, kind);
}

void Screen::drawLine(int x1, int y1, int x2, int y2, int colour, LineKind kind) {
    const auto ink = colourNumber(colour);
    if (kind == LineKind::FilledBox) {
        const int left = std::max(std::min(x1, x2), 0);
        const int right = std::min(std::max(x1, x2), kScreenWidth - 1);
        const int top = std::max(std::min(y1, y2), 0);
        const int bottom = std::min(std::max(y1, y2), kScreenHeight - 1);
        for (int y = top; y <= bottom; ++y) {
            for (int x = left; x <= right; ++x) pixels_[pixelIndex(x, y)] = ink;
        }
        return;
    }

    // Bresenham's line: one pixel for every step along the longer axis, the other axis rounded to the nearest
    // pixel. Each step's pixel is worked out directly, so only the steps that land on the screen are walked.
    const long long dx = static_cast<long long>(x2) - x1;
    const long long dy = static_cast<long long>(y2) - y1;
    const bool alongX = std::llabs(dx) >= std::llabs(dy);
    const long long major = alongX ? dx : dy;
    const long long minor = alongX ? dy : dx;
    const long long majorStart = alongX ? x1 : y1;
    const long long minorStart = alongX ? y1 : x1;
    const long long majorLimit = alongX ? kScreenWidth : kScreenHeight;
    const long long steps = std::llabs(major);
    const long long direction = major < 0 ? -1 : 1;

    // Steps i with 0 <= majorStart + direction * i < majorLimit.
    long long first = 0;
    long long last = steps;
    if (direction > 0) {
        first = std::max(first, -majorStart);
        last = std::min(last, majorLimit - 1 - majorStart);
    } else {
        first = std::max(first, majorStart - (majorLimit - 1));
        last = std::min(last, majorStart);
    }
    for (long long i = first; i <= last; ++i) {
        const long long along = majorStart + direction * i;
        const long long across = minorStart + (steps == 0 ? 0 : nearestStep(i, minor, steps));
        const long long x = alongX ? along : across;
        const long long y = alongX ? across : along;
        if (onScreen(x, y)) pixels_[pixelIndex(x, y)] = ink;
    }
}

void Screen::drawCircle(int centreX, int centreY, int radius, int colour) {
    // Radii beyond the 16-bit pixel range the game works in are not drawn.
    constexpr int kLargestRadius = 32767;
    if (radius < 0 || radius > kLargestRadius) return;
    const long long cx = centreX;
    const long long cy = centreY;
    if (cx + radius < 0 || cx - radius >= kScreenWidth || cy + radius < 0 || cy - radius >= kScreenHeight)
        return;

    const auto ink = colourNumber(colour);
    const auto plot = [&](long long x, long long y) {
        if (onScreen(x, y)) pixels_[pixelIndex(x, y)] = ink;
    };
    // The midpoint circle: one octant walked from the top, mirrored into the other seven, so the outline is
    // exactly as wide as it is high.
    long long x = 0;
    long long y = radius;
    long long decision = 1 - radius;
    while (x <= y) {
        plot(cx + x, cy + y);
        plot(cx - x, cy + y);
        plot(cx + x, cy - y);
        plot(cx - x, cy - y);
        plot(cx + y, cy + x);
        plot(cx - y, cy + x);
        plot(cx + y, cy - x);
        plot(cx - y, cy - x);
        ++x;
        if (decision < 0) {
            decision += 2 * x + 1;
        } else {
            --y;
            decision += 2 * (x - y) + 1;
        }
    }
}

Sprite Screen::captureSprite(int x1, int y1, int x2, int y2) const {
    // The game captures only rectangles on the screen; any part beyond the edges is left out of the sprite.
    const int left = std::max(std::min(x1, x2), 0);
    const int right = std::min(std::max(x1, x2), kScreenWidth - 1);
    const int top = std::max(std::min(y1, y2), 0);
    const int bottom = std::min(std::max(y1, y2), kScreenHeight - 1);
    Sprite sprite;
    if (left > right || top > bottom) return sprite;
    sprite.width = right - left + 1;
    sprite.height = bottom - top + 1;
    // Sized once and filled by copies, which cannot fail: a growing insert a row would be a call that
    // may throw, each one a trip out of the browser's module and back.
    sprite.pixels.resize(static_cast<std::size_t>(sprite.width * sprite.height));
    auto into = sprite.pixels.begin();
    for (int y = top; y <= bottom; ++y) {
        const auto row = pixels_.begin() + static_cast<std::ptrdiff_t>(pixelIndex(left, y));
        into = std::copy(row, row + sprite.width, into);
    }
    return sprite;
}

void Screen::putSprite(int x, int y, const Sprite& sprite, PutAction action) {
    if (sprite.width <= 0 || sprite.height <= 0) return;
    const auto width = static_cast<long long>(sprite.width);
    const auto height = static_cast<long long>(sprite.height);
    if (sprite.pixels.size() < static_cast<std::size_t>(width * height)) return;

    // Only the part of the sprite that lands on the screen is combined.
    const long long firstColumn = std::max(0LL, -static_cast<long long>(x));
    const long long lastColumn = std::min(width - 1, kScreenWidth - 1 - static_cast<long long>(x));
    const long long firstRow = std::max(0LL, -static_cast<long long>(y));
    const long long lastRow = std::min(height - 1, kScreenHeight - 1 - static_cast<long long>(y));
    for (long long row = firstRow; row <= lastRow; ++row) {
        for (long long column = firstColumn; column <= lastColumn; ++column) {
            const std::uint8_t s = sprite.pixels[static_cast<std::size_t>(row * width + column)];
            std::uint8_t& p = pixels_[pixelIndex(x + column, y + row)];
            int combined = s;
            switch (action) {
            case PutAction::Copy:
                combined = s;
                break;
            case PutAction::And:
                combined = p & s;
                break;
            case PutAction::Or:
                combined = p | s;
                break;
            case PutAction::Xor:
                combined = p ^ s;
                break;
            }
            p = colourNumber(combined);
        }
    }
}

} // namespace delvaro
