// The blast sprites, the colours the explosion cuts out of the board, and the animation's pacing.
#include "board/Explosion.h"

#include "support/HeadlessBackend.h"

#include <gtest/gtest.h>

namespace delvaro {
namespace {

std::uint8_t spritePixel(const Sprite& sprite, int x, int y) {
    return sprite.pixels[static_cast<std::size_t>(y * sprite.width + x)];
}

TEST(BlastSprites, SizesAndTheirCentres) {
    Screen screen;
    BlastSprites sprites;
    makeBlastSprites(screen, sprites);
    EXPECT_EQ(std::pair(sprites.blastSmall.width, sprites.blastSmall.height), std::pair(17, 17));
    EXPECT_EQ(std::pair(sprites.blastMedium.width, sprites.blastMedium.height), std::pair(36, 33));
    EXPECT_EQ(std::pair(sprites.blastLarge.width, sprites.blastLarge.height), std::pair(66, 71));
    // Line 4 is the last of the first five through the centre, line 8 the last of all.
    EXPECT_EQ(spritePixel(sprites.blastSmall, 8, 8), 2);
    EXPECT_EQ(spritePixel(sprites.blastMedium, 15, 15), 2);
    EXPECT_EQ(spritePixel(sprites.blastLarge, 30, 30), 9);
    // The small and medium sprites hold the first five lines only: line 13 (x 100, y 130-140) is in the
    // large one alone, and the picture stays on the screen.
    EXPECT_EQ(spritePixel(sprites.blastLarge, 30, 65), 7);
    EXPECT_EQ(screen.pixel(100, 135), 7);
    EXPECT_EQ(screen.pixel(100, 90), 4);
}

TEST(Explosion, CutsTheSpriteColoursOutOfTheBoard) {
    testing::HeadlessBackend backend;
    Console console(backend);
    Screen& screen = console.screen();
    BlastSprites sprites;
    makeBlastSprites(screen, sprites);
    // A field of grey covers with the blast centred at (300, 200).
    screen.drawLine(0, 0, kScreenWidth - 1, kScreenHeight - 1, 7, LineKind::FilledBox);
    playExplosion(console, sprites, 300, 200);

    EXPECT_EQ(screen.pixel(300, 190), 3) << "colour 4 over a cover leaves 3";
    EXPECT_EQ(screen.pixel(300, 210), 0) << "colour 7 over a cover leaves 0";
    EXPECT_EQ(screen.pixel(260, 200), 7) << "outside every sprite";
    // Where only the large sprite reaches, every pixel is the cover's 7 without the sprite's bits.
    for (int y = 0; y < sprites.blastLarge.height; ++y) {
        for (int x = 0; x < sprites.blastLarge.width; ++x) {
            const int screenX = 270 + x;
            const int screenY = 170 + y;
            const bool inMedium = screenX >= 285 && screenX <= 320 && screenY >= 185 && screenY <= 217;
            if (inMedium) continue;
            const int expected = 7 & ~spritePixel(sprites.blastLarge, x, y);
            ASSERT_EQ(screen.pixel(screenX, screenY), expected) << "(" << screenX << ", " << screenY << ")";
        }
    }
}

TEST(Explosion, ShowsEveryPutAndLastsAboutOneAndAHalfSeconds) {
    testing::HeadlessBackend backend;
    Console console(backend);
    BlastSprites sprites;
    makeBlastSprites(console.screen(), sprites);
    console.keys().push("x");
    playExplosion(console, sprites, 36, 39);
    // Six passes of a circle and 22 Or/Xor pairs, each shown.
    EXPECT_GE(backend.presentCount, 6 * (1 + 44));
    EXPECT_NEAR(backend.pausedSeconds, 1.5, 1e-6);
    // A key pressed before or during the explosion waits for the game.
    EXPECT_EQ(console.readKey(), "x");
}

} // namespace
} // namespace delvaro
