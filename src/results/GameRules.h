// The rules that decide what a lost or finished game earned: the marked mines, won or not, the points, and
// the figures of the summary line. Plain functions of the board and the game's values.
#pragma once

#include "minefield/Minefield.h"
#include "outcome/GameOutcome.h"

#include <cstdint>
#include <optional>

namespace delvaro {

// The cells that hold a mine and whose state is Marked.
float countMarkedMines(const Minefield& field);

// The whole part of score x factor, where the factor is a single and the product is formed exactly.
float pointsFromScore(std::int16_t score, float factor);

struct GameVerdict {
    // 1 when every mine was marked, lost or not.
    float wonFlag = 0;
    float points = 0;

    bool operator==(const GameVerdict&) const = default;
};

// Won when the marked mines are all the mines: points score x 1.7. Lost on a mine: score x 0.6, whether won
// or not. Neither: score - 1. The whole parts go toward minus infinity.
GameVerdict judgeGame(float markedMines, float mineCount, std::int16_t score, float lostFlag);

// What the summary line says, in its order.
struct SummaryFigures {
    float mineCount = 0;
    // The marked mines.
    float found = 0;
    // The score, there only when it differs from found.
    std::optional<std::int16_t> reducedScore;
    float skillLevel = 0;

    bool operator==(const SummaryFigures&) const = default;
};

SummaryFigures summaryFigures(float markedMines, float mineCount, std::int16_t score, float skillLevel);

// The outcome as the score table takes it: the verdict, and found set to the score (not the marked mines).
GameOutcome settledOutcome(const GameOutcome& played, float markedMines, float mineCount);

} // namespace delvaro
