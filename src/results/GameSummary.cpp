// The summary line and the points.
#include "results/GameSummary.h"

#include <cmath>

namespace delvaro {

namespace {
constexpr float kWonFactor = 1.7f;
constexpr float kLostFactor = 0.6f;
} // namespace

float pointsFromScore(std::int16_t score, float factor) {
    // A 16-bit integer times a 24-bit significand fits a double exactly.
    return static_cast<float>(std::floor(static_cast<double>(score) * static_cast<double>(factor)));
}

void showGameSummary(Screen& screen, GameOutcome& outcome, float mineCount, float skillLevel) {
    screen.locateText(1, 1);
    screen.printItem(mineCount, Separator::Stay);
    screen.printItem(" Mines. You found", Separator::Stay);
    screen.printItem(outcome.found, Separator::Stay);
    if (outcome.found != static_cast<float>(outcome.score)) {
        screen.printItem("  Score reduced to", Separator::Stay);
        screen.printItem(outcome.score, Separator::Stay);
    }
    if (outcome.found == mineCount) {
        outcome.wonFlag = 1;
        outcome.points = pointsFromScore(outcome.score, kWonFactor);
    }
    if (outcome.lostFlag == 1) outcome.points = pointsFromScore(outcome.score, kLostFactor);
    if (outcome.lostFlag == 0 && outcome.wonFlag == 0) {
        outcome.points = static_cast<float>(static_cast<std::int16_t>(outcome.score - 1));
    }
    outcome.found = static_cast<float>(outcome.score);
    screen.printItem("  Skill level ", Separator::Stay);
    screen.printItem(skillLevel, Separator::Stay);
}

} // namespace delvaro
