// The program's top level: one fresh program state a game, games in a loop until the player quits.
#include "flow/Program.h"

#include "flow/Game.h"

#include "platform/Failure.h"

#include <memory>

namespace delvaro {

int runProgram(Console& console, const std::filesystem::path& scoreFile) {
    // A loop, not recursion: a hundred games in a row do not grow the stack.
    auto state = std::make_unique<ProgramState>();
    try {
        for (;;) {
            // Running again resets every program variable; the generator belongs to the console and goes on.
            *state = ProgramState{};
            Game game{console, *state, scoreFile};
            // A failure outside any step has nothing to end: it is reported and the game goes on to the
            // run-again prompt.
            runStep("game", [&] {
                startUp(game);
                playGame(game);
            });
            if (!askRunAgain(game)) break;
        }
    } catch (const QuitRequested&) {
        // The window was closed or the program was told to stop: end as the quit answer does.
    }
    return 0;
}

} // namespace delvaro
