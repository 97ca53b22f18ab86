// The rules of a game's result: the marked mines, the verdict, the points and the summary's figures.
#include "results/GameRules.h"

#include <cmath>

namespace delvaro {

namespace {
constexpr float kWonFactor = 1.7f;
constexpr float kLostFactor = 0.6f;
} // namespace

float countMarkedMines(const Minefield& field) {
    float marked = 0;
    for (int row = 1; row <= field.boardRows; ++row) {
        for (int column = 1; column <= field.boardCols; ++column) {
            if (field.mine(row, column) > 0 && field.state(row, column) == CellState::Marked) marked += 1;
        }
    }
    return marked;
}

float pointsFromScore(std::int16_t score, float factor) {
    // A 16-bit integer times a 24-bit significand fits a double exactly.
    return static_cast<float>(std::floor(static_cast<double>(score) * static_cast<double>(factor)));
}

GameVerdict judgeGame(float markedMines, float mineCount, std::int16_t score, float lostFlag) {
    // The three rules run in this order and each overwrites the points: a lost game that had every mine
    // marked counts as won and is paid as lost.
    GameVerdict verdict;
    if (markedMines == mineCount) {
        verdict.wonFlag = 1;
        verdict.points = pointsFromScore(score, kWonFactor);
    }
    if (lostFlag == 1) verdict.points = pointsFromScore(score, kLostFactor);
    if (lostFlag == 0 && verdict.wonFlag == 0) {
        verdict.points = static_cast<float>(static_cast<std::int16_t>(score - 1));
    }
    return verdict;
}

SummaryFigures summaryFigures(float markedMines, float mineCount, std::int16_t score, float skillLevel) {
    SummaryFigures figures{mineCount, markedMines, std::nullopt, skillLevel};
    if (markedMines != static_cast<float>(score)) figures.reducedScore = score;
    return figures;
}

GameOutcome settledOutcome(const GameOutcome& played, float markedMines, float mineCount) {
    GameOutcome outcome = played;
    const GameVerdict verdict = judgeGame(markedMines, mineCount, played.score, played.lostFlag);
    outcome.wonFlag = verdict.wonFlag;
    outcome.points = verdict.points;
    outcome.found = static_cast<float>(played.score);
    return outcome;
}

} // namespace delvaro
