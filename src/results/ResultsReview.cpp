// The results review and its two views.
#include "results/ResultsReview.h"

#include "results/GameSummary.h"

#include "platform/NumberText.h"

#include <optional>

namespace delvaro {

namespace {

constexpr char kMineGlyph = 15;
constexpr int kPromptRow = 28;
constexpr std::string_view kFirstPrompt = "Press Enter to toggle between your results & actual. [X] to Exit";
constexpr std::string_view kContinuePrompt =
    "Press Enter to toggle between your results & actual. [X] to Continue";

struct CellPlace {
    int centreX;
    int centreY;
    int textRow;
    int textColumn;
};

CellPlace placeOf(const BoardGeometry& geometry, int row, int column) {
    return {geometry.boardX0 + 16 * (column - 1), roundHalfEven(geometry.boardY0) + 16 * (row - 1), row + 2,
            2 * column + 3};
}

// A mark drawn the player's way: a blanked cell, one character, then the grey square XORed over it.
void drawMarkedSquare(Screen& screen, const CellSprites& sprites, const CellPlace& place, PutAction blankPut,
                      int colour, std::string_view character) {
    screen.putSprite(place.centreX - 7, place.centreY - 7, sprites.blankSprite, blankPut);
    screen.setTextColor(colour);
    screen.printItem(character, Separator::EndLine);
    screen.setTextColor(15);
    screen.putSprite(place.centreX - 7, place.centreY - 7, sprites.coverSprite, PutAction::Xor);
}

} // namespace

void drawActualView(Screen& screen, const ReviewBoard& board, GameOutcome& outcome) {
    const Minefield& field = board.minefield;
    screen.clearScreen();
    outcome.found = 0;
    outcome.wonFlag = 0;
    drawBackdrop(screen, board.geometry);
    for (int row = 1; row <= field.boardRows; ++row) {
        for (int column = 1; column <= field.boardCols; ++column) {
            const CellPlace place = placeOf(board.geometry, row, column);
            screen.locateText(place.textRow, place.textColumn);
            if (field.mine(row, column) > 0) {
                screen.setTextColor(4);
                if (field.state(row, column) == CellState::Marked) {
                    screen.setTextColor(2);
                    outcome.found += 1;
                }
                if (field.state(row, column) == CellState::Queried) screen.setTextColor(14);
                screen.printItem(std::string_view(&kMineGlyph, 1), Separator::Stay);
                screen.setTextColor(15);
            } else {
                screen.printItem(" ", Separator::Stay);
            }
        }
        screen.printItem("", Separator::EndLine);
    }
    showGameSummary(screen, outcome, field.mineCount, board.skillLevel);
    drawGrid(screen, board.geometry, field.boardRows, field.boardCols);
}

void drawPlayerView(Screen& screen, const ReviewBoard& board) {
    const Minefield& field = board.minefield;
    const CellSprites& sprites = board.cellSprites;
    drawBackdrop(screen, board.geometry);
    std::optional<CellPlace> exploded;
    for (int row = 1; row <= field.boardRows; ++row) {
        for (int column = 1; column <= field.boardCols; ++column) {
            const CellPlace place = placeOf(board.geometry, row, column);
            screen.locateText(place.textRow, place.textColumn);
            const float state = field.state(row, column);
            if (state == CellState::Marked) {
                drawMarkedSquare(screen, sprites, place, PutAction::Copy, 3, "X");
            } else if (state == CellState::Queried) {
                drawMarkedSquare(screen, sprites, place, PutAction::Copy, 14, "?");
            } else if (state == CellState::Exploded) {
                screen.putSprite(place.centreX - 7, place.centreY - 7, sprites.coverSprite, PutAction::Copy);
                screen.drawCircle(place.centreX - 1, place.centreY, 3, 0);
                screen.drawCircle(place.centreX - 1, place.centreY, 6, 0);
                exploded = place;
            } else if (state == CellState::Covered) {
                drawMarkedSquare(screen, sprites, place, PutAction::Copy, 14, " ");
            } else if (state < 9) {
                const char digit = static_cast<char>('0' + static_cast<int>(state) % 10);
                drawMarkedSquare(screen, sprites, place, PutAction::And, 6, std::string_view(&digit, 1));
            }
        }
    }
    drawGrid(screen, board.geometry, field.boardRows, field.boardCols);
    if (exploded) {
        screen.putSprite(exploded->centreX - 16, exploded->centreY - 16, board.blastSprites.blastMedium,
                         PutAction::Xor);
    }
}

void reviewResults(Console& console, const ReviewBoard& board, GameOutcome& outcome, ReviewState& review,
                   float& pauseReply) {
    Screen& screen = console.screen();
    screen.locateText(kPromptRow, 1);
    screen.printItem(kFirstPrompt, Separator::Stay);
    pauseReply = console.inputNumber("");
    drawActualView(screen, board, outcome);
    for (;;) {
        while (review.reviewKey.empty()) review.reviewKey = console.waitKey();
        review.reviewToggle = review.reviewToggle == 0 ? 1.0f : 0.0f;
        if (review.reviewKey == "x" || review.reviewKey == "X") return;
        if (review.reviewToggle == 1) {
            drawPlayerView(screen, board);
        } else {
            drawActualView(screen, board, outcome);
        }
        review.reviewKey.clear();
        screen.locateText(kPromptRow, 1);
        screen.printItem(kContinuePrompt, Separator::Stay);
    }
}

} // namespace delvaro
