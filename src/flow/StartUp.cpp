// Start-up and skill selection, and the run-again prompt.
#include "flow/StartUp.h"

#include "board/HelpPanel.h"
#include "scores/ScoreFile.h"

#include "platform/Failure.h"
#include "platform/TextLayout.h"

namespace delvaro {

namespace {

// Leaves state.geometry stale, so sizeGrid has to follow. Density works through drawGivesMine: at
// 1.182 a draw of 0.85 gives 1.005, floor 1, a mine, while 0.84 gives 0.993, floor 0, none.
void setDefaultSkill(ProgramState& state) {
    state.skillLevel = 2;
    state.mineDensity = 1.182f;
    state.minefield.boardCols = 24;
    state.minefield.boardRows = 9;
}

void sizeGrid(ProgramState& state) {
    state.geometry = BoardGeometry::forBoard(state.minefield.boardRows, state.minefield.boardCols);
}

void drawWholeBoard(Game& game) {
    ProgramState& state = game.state;
    drawBoard(game.screen(), state.geometry, state.cellSprites, state.minefield.boardRows,
              state.minefield.boardCols);
}

} // namespace

void applySkillLevel(ProgramState& state) {
    // The order matters: the first test is what sends 0 (and an empty answer) to Novice.
    if (state.skillLevel == 0) state.skillLevel = 2;
    // The tests compare a float, so fractions and negatives land somewhere too: 2.5 gets this
    // board and -1 the small one, and skillLevel keeps the number typed. 13 by 36 is also the most
    // the Minefield grids can hold.
    if (state.skillLevel > 2) {
        state.mineDensity = 1.31f;
        state.minefield.boardCols = 36;
        state.minefield.boardRows = 13;
    }
    if (state.skillLevel < 2) {
        state.mineDensity = 1.13f;
        state.minefield.boardCols = 12;
        state.minefield.boardRows = 6;
    }
    if (state.skillLevel == 2) setDefaultSkill(state);
    sizeGrid(state);
}

void startUp(Game& game) {
    ProgramState& state = game.state;
    Screen& screen = game.screen();
    screen.clearScreen();

    // The board is drawn with the cursor on cell (1, 1); play moves it to the start cell.
    placeCursorOn(state, {1, 1});

    screen.openGraphicsScreen();
    screen.clearScreen();
    // runProgram resets the whole state before each game, so the table has to be read from the
    // file again here.
    runStep("loadScoreTable", [&] { loadScoreTable(state.scoreTable, game.scoreFile); });
    screen.clearScreen();

    // A fresh state has 0 rows and 0 columns; the first board needs a size before any answer
    // exists.
    setDefaultSkill(state);
    sizeGrid(state);
    makeBlastSprites(screen, state.blastSprites);
    drawWholeBoard(game);
    showHelp(game.console);

    screen.locateText(kSkillChoicesAt);
    screen.printItem("(1)Beginner, (2)Novice, (3)Expert", Separator::EndLine);
    screen.locateText(kSkillPromptAt);
    game.console.showPrompt(Prompt::SkillLevel);
    state.skillLevel = game.console.inputNumber("Enter a number");
    game.console.showPrompt(Prompt::None);
    applySkillLevel(state);

    // A 6 by 12 board would not cover the 9 by 24 one drawn before the prompt.
    screen.clearScreen();
    drawWholeBoard(game);
}

// The whole answer must match: "run" or an empty line returns false and ends runProgram's loop, as
// q does.
bool askRunAgain(Game& game) {
    game.console.showPrompt(Prompt::RunAgain);
    game.state.keyPressed = game.console.inputLine("   Enter [R] to run again or [Q] to quit");
    game.console.showPrompt(Prompt::None);
    const std::string& answer = game.state.keyPressed;
    if (answer == "q" || answer == "Q") return false;
    return answer == "r" || answer == "R";
}

} // namespace delvaro
