// The help panel: its lines, its prompt and its clearing.
#include "board/HelpPanel.h"

namespace delvaro {

// Prints the help lines one per row, holds them at a number prompt until Enter, then blanks the
// panel with a filled black box.
void showHelp(Console& console) {
    Screen& screen = console.screen();
    int row = kFirstHelpRow;
    for (std::string_view line : kHelpLines) {
        screen.locateText(row++, kHelpColumn);
        screen.printItem(line, Separator::EndLine);
    }
    screen.locateText(row, kHelpColumn);
    // The prompt showing at the call is kept and put back after the pause.
    const Prompt before = console.prompt();
    console.showPrompt(Prompt::PressEnter);
    console.inputNumber("Press Enter to clear Help.");
    console.showPrompt(before);
    clearHelpPanel(screen);
}

void clearHelpPanel(Screen& screen) {
    screen.drawLine(kHelpPanelLeft, kHelpPanelTop, kHelpPanelRight, kHelpPanelBottom, Colour::Black,
                    LineKind::FilledBox);
}

} // namespace delvaro
