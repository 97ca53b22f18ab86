// The results review and its two views.
#include "results/ResultsReview.h"

#include "results/GameRules.h"
#include "results/GameSummary.h"
#include "results/ReviewWords.h"

#include "board/Cells.h"

#include "platform/TextLayout.h"

#include <optional>

namespace delvaro {

namespace {

constexpr std::string_view kFirstPrompt = "Press Enter to toggle between your results & actual. [X] to Exit";
constexpr std::string_view kContinuePrompt =
    "Press Enter to toggle between your results & actual. [X] to Continue";

// Each view is heard as it is shown, cutting off the one before: its name, then (the real layout's summary
// line is printed in between) what it shows.
void sayActualView(Speech& speech, const Minefield& field) {
    speech.say(mineLayoutWords(field), SpeechKind::Queued);
    for (int row = 1; row <= field.boardRows; ++row) {
        const std::string words = mineRowWords(field, row);
        if (!words.empty()) speech.say(words, SpeechKind::Queued);
    }
}

void showActualView(Console& console, const ReviewBoard& board, const GameOutcome& outcome) {
    console.speech().say(kActualViewWords, SpeechKind::Interrupting);
    drawActualView(console.screen(), board, outcome);
    sayActualView(console.speech(), board.minefield);
}

void showPlayerView(Console& console, const ReviewBoard& board) {
    console.speech().say(kPlayerViewWords, SpeechKind::Interrupting);
    drawPlayerView(console.screen(), board);
    console.speech().say(playerBoardWords(board.minefield), SpeechKind::Queued);
    for (int row = 1; row <= board.minefield.boardRows; ++row) {
        console.speech().say(playerRowWords(board.minefield, row), SpeechKind::Queued);
    }
}

} // namespace

void drawActualView(Screen& screen, const ReviewBoard& board, const GameOutcome& outcome) {
    const Minefield& field = board.minefield;
    screen.clearScreen();
    drawBackdrop(screen, board.geometry);
    // The mines are heard in the review's own words (ReviewWords.h), not as lines of glyphs.
    const bool told = screen.setTextTold(false);
    for (std::int16_t row = 1; row <= field.boardRows; ++row) {
        for (std::int16_t column = 1; column <= field.boardCols; ++column) {
            screen.locateText(cellTextPosition({row, column}));
            if (field.mine(row, column) > 0) {
                screen.setTextColor(mineColour(field.state(row, column)));
                screen.printItem(std::string_view(&kMineGlyph, 1), Separator::Stay);
                screen.setTextColor(Colour::White);
            } else {
                screen.printItem(" ", Separator::Stay);
            }
        }
        screen.printItem("", Separator::EndLine);
    }
    screen.setTextTold(told);
    showGameSummary(
        screen, summaryFigures(countMarkedMines(field), field.mineCount, outcome.score, board.skillLevel));
    drawGrid(screen, board.geometry, field.boardRows, field.boardCols);
}

void drawPlayerView(Screen& screen, const ReviewBoard& board) {
    const Minefield& field = board.minefield;
    const CellSprites& sprites = board.cellSprites;
    drawBackdrop(screen, board.geometry);
    std::optional<BoardCell> exploded;
    for (std::int16_t row = 1; row <= field.boardRows; ++row) {
        for (std::int16_t column = 1; column <= field.boardCols; ++column) {
            const BoardCell cell{row, column};
            const float state = field.state(row, column);
            if (const std::optional<CellLook> look = reviewedLook(state)) {
                paintCellUnderCover(screen, sprites, cell, *look);
            } else if (state == CellState::Exploded) {
                paintExplodedCell(screen, sprites, cell);
                exploded = cell;
            }
        }
    }
    drawGrid(screen, board.geometry, field.boardRows, field.boardCols);
    if (exploded) {
        // The medium blast's centre lies 15 pixels in, so it falls on (centre x - 1, centre y - 1).
        const PixelPoint centre = cellCentre(*exploded);
        screen.putSprite(centre.x - 16, centre.y - 16, board.blastSprites.blastMedium, PutAction::Xor);
    }
}

void reviewResults(Console& console, const ReviewBoard& board, GameOutcome& outcome, ReviewState& review) {
    Screen& screen = console.screen();
    screen.locateText(kReviewPromptAt);
    screen.printItem(kFirstPrompt, Separator::Stay);
    // A pause: only a line the number input accepts goes on (x is refused), and the number is not used.
    console.showPrompt(Prompt::PressEnter);
    console.inputNumber("");
    // The board no longer changes, so what the game earned is settled once, as the real layout is first
    // shown.
    outcome = settledOutcome(outcome, countMarkedMines(board.minefield), board.minefield.mineCount);
    showActualView(console, board, outcome);
    console.showPrompt(Prompt::ReviewViews);
    for (;;) {
        while (review.reviewKey.empty()) review.reviewKey = console.waitKey();
        // Every key here changes the view or leaves it: what the view was still saying is cut off.
        console.speech().cutOffNext();
        review.reviewToggle = review.reviewToggle == 0 ? 1.0f : 0.0f;
        if (review.reviewKey == "x" || review.reviewKey == "X") {
            console.showPrompt(Prompt::None);
            return;
        }
        if (review.reviewToggle == 1) {
            showPlayerView(console, board);
        } else {
            showActualView(console, board, outcome);
        }
        review.reviewKey.clear();
        screen.locateText(kReviewPromptAt);
        screen.printItem(kContinuePrompt, Separator::Stay);
    }
}

} // namespace delvaro
