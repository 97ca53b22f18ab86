// The reference images' rules: a screen that differs fails and is written beside the reference for a person
// to look at; DELVARO_UPDATE_REFERENCES writes every screen so, and replaces only the references it names.
#include "support/PngImage.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace delvaro::testing {
namespace {

namespace fs = std::filesystem;

// A black screen with one pixel in the colour given.
Screen screenWithDot(int colour) {
    Screen screen;
    screen.setPixel(100, 50, colour);
    return screen;
}

std::optional<int> dotColour(const fs::path& file) {
    const auto pixels = readScreenPng(file);
    if (!pixels) return std::nullopt;
    return (*pixels)[50 * kScreenWidth + 100];
}

class ReferenceImageTest : public ::testing::Test {
  protected:
    TemporaryDirectory folder;
    fs::path reference = folder.path() / "board.png";
    fs::path actual = folder.path() / "board-actual.png";

    // The reference on disk shows the dot in colour 4.
    void SetUp() override { writeScreenPng(screenWithDot(4).pixels(), reference); }
};

TEST_F(ReferenceImageTest, WithoutUpdatingAMatchPassesAndAMismatchFailsWithTheScreenBesideIt) {
    // A stale picture of an earlier failure goes when the screen matches again.
    writeScreenPng(screenWithDot(9).pixels(), actual);
    EXPECT_EQ(compareWithReference(screenWithDot(4), "board", folder.path(), nullptr), "");
    EXPECT_FALSE(fs::exists(actual));

    EXPECT_NE(compareWithReference(screenWithDot(2), "board", folder.path(), nullptr), "");
    EXPECT_EQ(dotColour(actual), 2);
    EXPECT_EQ(dotColour(reference), 4) << "a failed comparison changed the reference";
}

TEST_F(ReferenceImageTest, UpdatingWritesEveryScreenBesideItsReferenceAndReplacesOnlyTheNamedOnes) {
    struct Case {
        const char* update;
        int screenColour;
        bool passes;
        int referenceAfter;
        std::optional<int> actualAfter;
    } const cases[] = {
        // Set without naming this reference: every screen is written beside it, none replaces it.
        {"1", 2, false, 4, 2},
        {"1", 4, true, 4, 4},
        {"other", 2, false, 4, 2},
        {"boar,board-actual,boards", 2, false, 4, 2},
        // Named, alone or in a list: the screen becomes the reference.
        {"board", 2, true, 2, std::nullopt},
        {"startup-help,board,other", 2, true, 2, std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.update);
        SetUp();
        fs::remove(actual);
        const std::string result =
            compareWithReference(screenWithDot(test.screenColour), "board", folder.path(), test.update);
        EXPECT_EQ(result.empty(), test.passes) << result;
        EXPECT_EQ(dotColour(reference), test.referenceAfter);
        EXPECT_EQ(dotColour(actual), test.actualAfter);
    }
}

TEST_F(ReferenceImageTest, AMissingReferenceFailsUnlessNamed) {
    fs::remove(reference);
    EXPECT_NE(compareWithReference(screenWithDot(5), "board", folder.path(), nullptr), "");
    EXPECT_FALSE(fs::exists(reference));
    EXPECT_EQ(dotColour(actual), 5);
    EXPECT_NE(compareWithReference(screenWithDot(5), "board", folder.path(), "1"), "");
    EXPECT_FALSE(fs::exists(reference));

    EXPECT_EQ(compareWithReference(screenWithDot(5), "board", folder.path(), "board"), "");
    EXPECT_EQ(dotColour(reference), 5);
    EXPECT_FALSE(fs::exists(actual));
}

} // namespace
} // namespace delvaro::testing
