// The program's top level: one fresh program state a game, games in a loop until the player quits.
#include "flow/Program.h"

#include "flow/CellCommands.h"
#include "flow/PlayLoop.h"
#include "flow/StartUp.h"
#include "results/ResultsReview.h"
#include "scores/ScoreUpdate.h"

#include "platform/Failure.h"

namespace delvaro {

void endGame(Game& game, GameEnd end) {
    if (end == GameEnd::Quit) return;
    if (end == GameEnd::Lost) loseGame(game);
    ProgramState& state = game.state;
    const ReviewBoard board{state.geometry, state.minefield, state.cellSprites, state.blastSprites,
                            state.skillLevel};
    reviewResults(game.console, board, state.outcome, state.review);
    updateScoreTable(game.console, state.scoreTable, state.outcome, game.scoreFile);
}

int runProgram(Console& console, const std::filesystem::path& scoreFile) {
    ProgramState state;
    try {
        // A loop, not recursion: a hundred games in a row do not grow the stack.
        for (;;) {
            // Running again resets every program variable; the generator belongs to the console and goes on.
            state = ProgramState{};
            Game game{console, state, scoreFile};
            startUp(game);
            endGame(game, playGame(game));
            if (!askRunAgain(game)) break;
        }
    } catch (const QuitRequested&) {
        // The window was closed or the program was told to stop: end as the quit answer does.
    }
    return 0;
}

} // namespace delvaro
