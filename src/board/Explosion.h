// The explosion: a picture of coloured lines cut into three sprites at start-up, flickered over a lost cell.
#pragma once

#include "platform/Console.h"
#include "platform/Screen.h"

namespace delvaro {

struct BlastSprites {
    Sprite blastSmall;  // 17x17, the blast centre at offset (8, 8)
    Sprite blastMedium; // 36x33, the blast centre at offset (15, 15)
    Sprite blastLarge;  // 66x71, the blast centre at offset (30, 30)
};

// How long the whole explosion lasts, whatever the machine: a visible flicker on any display.
inline constexpr double kExplosionSeconds = 1.5;

// Clears the screen, draws the blast picture about (100, 100) and captures the three sprites from it.
// The picture stays on the screen until the board's backdrop covers it.
void makeBlastSprites(Screen& screen, BlastSprites& sprites);

// Six passes of the small circle and the Or/Xor pairs of the three sprites centred on (blastX, blastY),
// each put shown on the screen; keys pressed meanwhile wait in the key buffer.
void playExplosion(Console& console, const BlastSprites& sprites, float blastX, float blastY);

} // namespace delvaro
