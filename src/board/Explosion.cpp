// The explosion's sprites and its animation.
#include "board/Explosion.h"

#include "platform/NumberText.h"

#include <array>

namespace delvaro {

namespace {

struct BlastLine {
    int x1, y1, x2, y2;
    Colour colour;
};

// Short coloured lines about the blast centre (100, 100), in drawing order.
constexpr std::array<BlastLine, 13> kBlastPicture{{
    {100, 100, 100, 117, Colour::LightGrey},
    {100, 100, 100, 83, Colour::Red},
    {100, 102, 120, 105, Colour::White},
    {100, 100, 80, 98, Colour::Green},
    {100, 103, 118, 117, Colour::Cyan},
    {100, 100, 110, 90, Colour::LightGrey},
    {100, 97, 90, 120, Colour::DarkGrey},
    {100, 100, 90, 90, Colour::LightBlue},
    {80, 80, 70, 70, Colour::LightGreen},
    {115, 115, 129, 129, Colour::LightCyan},
    {108, 97, 135, 77, Colour::LightRed},
    {85, 125, 70, 140, Colour::Magenta},
    {100, 130, 100, 140, Colour::LightGrey},
}};

// The first two sprites hold only the first five lines.
constexpr std::size_t kLinesInSmallSprites = 5;

constexpr int kPasses = 6;

struct SpriteFlicker {
    const Sprite BlastSprites::*sprite;
    int offset;
    int pairs;
};
constexpr std::array<SpriteFlicker, 3> kFlickers{{
    {&BlastSprites::blastSmall, 8, 10},
    {&BlastSprites::blastMedium, 15, 7},
    {&BlastSprites::blastLarge, 30, 5},
}};

// Every put of a pass and the pause that ends it share the pass's time; the pause takes the time of
// this many puts, standing for the short busy wait between passes.
constexpr int kPauseInPuts = 12;
constexpr int kPutsPerPass = 1 + 2 * (10 + 7 + 5);
constexpr double kSecondsPerPut = kExplosionSeconds / (kPasses * (kPutsPerPass + kPauseInPuts));

void drawBlastLines(Screen& screen, std::size_t first, std::size_t last) {
    for (std::size_t line = first; line < last; ++line) {
        const BlastLine& l = kBlastPicture[line];
        screen.drawLine(l.x1, l.y1, l.x2, l.y2, l.colour, LineKind::Line);
    }
}

} // namespace

void makeBlastSprites(Screen& screen, BlastSprites& sprites) {
    screen.clearScreen();
    drawBlastLines(screen, 0, kLinesInSmallSprites);
    sprites.blastSmall = screen.captureSprite(92, 92, 108, 108);
    sprites.blastMedium = screen.captureSprite(85, 85, 120, 117);
    drawBlastLines(screen, kLinesInSmallSprites, kBlastPicture.size());
    sprites.blastLarge = screen.captureSprite(70, 70, 135, 140);
}

void playExplosion(Console& console, const BlastSprites& sprites, float blastX, float blastY) {
    Screen& screen = console.screen();
    const int centreX = roundHalfEven(blastX);
    const int centreY = roundHalfEven(blastY);
    for (int pass = 0; pass < kPasses; ++pass) {
        screen.drawCircle(centreX, centreY, 2, Colour::LightGrey);
        console.pause(kSecondsPerPut);
        for (const SpriteFlicker& flicker : kFlickers) {
            const Sprite& sprite = sprites.*flicker.sprite;
            for (int pair = 0; pair < flicker.pairs; ++pair) {
                screen.putSprite(centreX - flicker.offset, centreY - flicker.offset, sprite, PutAction::Or);
                console.pause(kSecondsPerPut);
                screen.putSprite(centreX - flicker.offset, centreY - flicker.offset, sprite, PutAction::Xor);
                console.pause(kSecondsPerPut);
            }
        }
        console.pause(kSecondsPerPut * kPauseInPuts);
    }
}

} // namespace delvaro
