// The help panel: its lines and prompt, and that clearing touches exactly its rectangle.
#include "board/HelpPanel.h"

#include "support/HeadlessBackend.h"
#include "support/ScreenText.h"

#include <gtest/gtest.h>

namespace delvaro {
namespace {

// A screen where every pixel differs from its neighbours, so any stray write shows.
void fillWithPattern(Screen& screen) {
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) screen.setPixel(x, y, (x + 3 * y) % 15 + 1);
    }
}

bool inPanel(int x, int y) {
    return x >= 0 && x <= 635 && y >= 248 && y <= 440;
}

TEST(HelpPanel, ShowsItsLinesAndPromptThenClearsExactlyItsRectangle) {
    testing::HeadlessBackend backend;
    Console console(backend);
    Screen& screen = console.screen();
    fillWithPattern(screen);
    const Screen::Pixels before = screen.pixels();

    std::vector<std::string> rowsShown;
    int promptColumnEnd = 0;
    backend.onPresent = [&](const Screen& shown) {
        if (!rowsShown.empty()) return;
        for (std::size_t line = 0; line < kHelpLines.size(); ++line) {
            rowsShown.push_back(testing::textAt(shown, 18 + static_cast<int>(line), 5,
                                                static_cast<int>(kHelpLines[line].size())));
        }
        rowsShown.push_back(testing::textAt(shown, 26, 5, 28));
        promptColumnEnd = shown.cursorColumn() - 1;
    };
    backend.pressEnter();
    showHelp(console);

    ASSERT_EQ(rowsShown.size(), 9u);
    for (std::size_t line = 0; line < kHelpLines.size(); ++line) {
        EXPECT_EQ(rowsShown[line], kHelpLines[line]) << "row " << 18 + line;
    }
    EXPECT_EQ(rowsShown[8], "Press Enter to clear Help.? ");
    EXPECT_EQ(promptColumnEnd, 32);
    EXPECT_TRUE(backend.scriptFinished()) << "Enter alone clears the help";

    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const auto expected = inPanel(x, y) ? 0 : before[static_cast<std::size_t>(y * kScreenWidth + x)];
            ASSERT_EQ(screen.pixel(x, y), expected) << "(" << x << ", " << y << ")";
        }
    }
}

TEST(HelpPanel, ARejectedReplyAsksAgainBelowAndOnlyThenClears) {
    testing::HeadlessBackend backend;
    Console console(backend);
    Screen& screen = console.screen();
    screen.openGraphicsScreen();
    backend.type("abc");
    backend.type("7");
    showHelp(console);
    EXPECT_TRUE(backend.scriptFinished()) << "the second answer, a number, clears the help";
    EXPECT_FALSE(backend.ranOutOfKeys);
    // "Redo from start" stood on row 27 inside the panel and is gone; the second prompt on row 28 is
    // cut by the panel's lower edge at pixel row 440, so its bottom rows stay.
    EXPECT_EQ(testing::rowText(screen, 27), "");
    bool somethingBelowThePanel = false;
    for (int y = 441; y < 448; ++y) {
        for (int x = 0; x < 8 * 30; ++x) somethingBelowThePanel |= screen.pixel(x, y) != 0;
    }
    EXPECT_TRUE(somethingBelowThePanel);
}

} // namespace
} // namespace delvaro
