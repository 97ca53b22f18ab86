// The summary line: the mines, the marked ones, the score when it differs, and the skill level.
#include "results/GameSummary.h"

#include "platform/TextLayout.h"

namespace delvaro {

void showGameSummary(Screen& screen, const SummaryFigures& figures) {
    screen.locateText(kSummaryAt);
    screen.printItem(figures.mineCount, Separator::Stay);
    screen.printItem(" Mines. You found", Separator::Stay);
    screen.printItem(figures.found, Separator::Stay);
    if (figures.reducedScore) {
        screen.printItem("  Score reduced to", Separator::Stay);
        screen.printItem(*figures.reducedScore, Separator::Stay);
    }
    screen.printItem("  Skill level ", Separator::Stay);
    screen.printItem(figures.skillLevel, Separator::Stay);
}

} // namespace delvaro
