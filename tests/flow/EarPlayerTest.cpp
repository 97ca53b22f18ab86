// Whole games played by a player who only hears the words (support/EarPlayer.h): it wins a Beginner game
// by deduction, and the board it rebuilds from the words alone is the board the screen shows.
#include "flow/Program.h"

#include "board/BoardDrawing.h"
#include "board/Cells.h"

#include "platform/Glyphs.h"

#include "support/EarPlayer.h"
#include "support/HeadlessBackend.h"
#include "support/ScreenText.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace delvaro {
namespace {

using testing::EarPlayer;
using testing::HeadlessBackend;

// The headless backend that also notes how many frames it had shown when each utterance came.
class FrameCountingBackend : public HeadlessBackend {
  public:
    void say(std::string_view words, SpeechKind kind) override {
        HeadlessBackend::say(words, kind);
        framesAtSaid.push_back(presentCount);
    }
    std::vector<int> framesAtSaid;
};

// The character a cell's text position shows for what the words said of it; a covered cell shows its cover,
// no character at all.
std::optional<unsigned char> characterFor(const EarPlayer::Cell& cell) {
    switch (cell.shows) {
    case EarPlayer::Shows::Count:
        return static_cast<unsigned char>('0' + cell.count);
    case EarPlayer::Shows::Marked:
        return 'X';
    case EarPlayer::Shows::Queried:
        return '?';
    case EarPlayer::Shows::Magnetic:
        return 'M';
    default:
        return std::nullopt;
    }
}

// Magnetic Detection's M is drawn over what the cell showed (its blank block is ANDed in): its glyph's
// pixels are all brown, whatever is around them.
bool showsBrownM(const Screen& screen, TextPosition at) {
    const int left = (at.column - 1) * kGlyphWidth;
    const int top = (at.row - 1) * kGlyphHeight;
    // The grid line runs through the text cell's last pixel row.
    for (int y = 0; y < kGlyphHeight - 1; ++y) {
        const auto bits = kGlyphs[static_cast<std::size_t>('M')][static_cast<std::size_t>(y)];
        for (int x = 0; x < kGlyphWidth; ++x) {
            if ((bits & (0x80 >> x)) != 0 &&
                screen.pixel(left + x, top + y) != static_cast<std::uint8_t>(Colour::Brown))
                return false;
        }
    }
    return true;
}

// Whether the cell shows what the words said of it. A cell is seen as drawn, or with the cover sprite
// XORed off it once: the cursor is that XOR, and a command's blank block takes the cursor's square, so a
// cell the cursor left after a command keeps one XOR of the cover over what it shows.
bool cellShows(const Screen& screen, const CellSprites& sprites, BoardCell cell,
               const EarPlayer::Cell& heard) {
    Screen uncovered = screen;
    const PixelPoint corner = spriteCorner(cell);
    uncovered.putSprite(corner.x, corner.y, sprites.coverSprite, PutAction::Xor);
    const TextPosition at = cellTextPosition(cell);
    const Screen* candidates[] = {&screen, &uncovered};
    for (const Screen* candidate : candidates) {
        const auto shown = testing::cellCharacterAt(*candidate, at.row, at.column);
        switch (heard.shows) {
        case EarPlayer::Shows::Covered:
            // The cover sprite, XORed with itself, leaves the text cell blank.
            if (shown == ' ') return true;
            break;
        case EarPlayer::Shows::Magnetic:
            if (showsBrownM(*candidate, at)) return true;
            break;
        default:
            if (shown.has_value() && shown == characterFor(heard)) return true;
        }
    }
    return false;
}

// The first cell of the screen that does not show what the player rebuilt, if any.
std::string firstDifference(const Screen& screen, const CellSprites& sprites, const EarPlayer& player) {
    for (int row = 1; row <= player.rows(); ++row) {
        for (int column = 1; column <= player.columns(); ++column) {
            const BoardCell cell{static_cast<std::int16_t>(row), static_cast<std::int16_t>(column)};
            if (!cellShows(screen, sprites, cell, player.cell(row, column))) {
                return "row " + std::to_string(row) + ", column " + std::to_string(column) +
                       " is not as heard";
            }
        }
    }
    return {};
}

struct EarGame {
    testing::TemporaryDirectory directory;
    FrameCountingBackend backend;
    Console console{backend};
    EarPlayer player;
    CellSprites sprites;
    std::unique_ptr<Screen> shown = std::make_unique<Screen>();
    std::size_t heardUpTo = 0;
    int framesAtKey = 0;
    int lateWords = 0;
    std::vector<std::string> readFaults;
    int reads = 0;
    // What each reading of the board held, for the test to see that every kind of cell was read.
    std::vector<EarPlayer::Shows> kindsRead;

    EarGame() {
        Screen scratch;
        makeCellSprites(scratch, sprites);
        backend.onPresent = [this](const Screen& screen) { *shown = screen; };
        player.onBoardRead = [this](const EarPlayer& heard) { checkReading(heard); };
    }

    // The board rebuilt from the words against the picture shown as the player asked for its last row.
    void checkReading(const EarPlayer& heard) {
        ++reads;
        const std::string difference = firstDifference(*shown, sprites, heard);
        if (!difference.empty()) readFaults.push_back("reading " + std::to_string(reads) + ": " + difference);
        for (int row = 1; row <= heard.rows(); ++row) {
            for (int column = 1; column <= heard.columns(); ++column)
                kindsRead.push_back(heard.cell(row, column).shows);
        }
    }

    // One turn: the words since the last key, every one of them said before the frame that followed the key;
    // then the player's next key, and this again when the game next waits.
    void turn() {
        for (std::size_t at = heardUpTo; at < backend.said.size(); ++at) {
            if (backend.framesAtSaid[at] != framesAtKey) ++lateWords;
        }
        const std::vector<std::string> heard = backend.wordsSince(heardUpTo);
        heardUpTo = backend.said.size();
        const std::string key = player.nextKey(heard);
        if (key.empty()) return;
        framesAtKey = backend.presentCount;
        backend.addKey(key);
        backend.addAction([this] { turn(); });
    }

    void play(TimeOfDay clock) {
        backend.setClock(clock);
        backend.addAction([this] { turn(); });
        runProgram(console, directory.path() / "DELVARO.Dat");
    }
};

TEST(EarPlayer, WinsABeginnerGameByDeductionAndRebuildsTheBoardDrawnFromTheWordsAlone) {
    EarGame game;
    // The clock lays the board: this one's mines can all be found by deduction from the start cell.
    game.play({9, 30, 15, 0});
    const EarPlayer& player = game.player;
    EXPECT_TRUE(player.puzzles().empty()) << player.puzzles().front();
    EXPECT_FALSE(player.gaveUp());
    EXPECT_EQ(player.rows(), 6);
    EXPECT_EQ(player.columns(), 12);
    // The table's row for the game, heard with its headings: won, not lost.
    ASSERT_EQ(player.tableRows().size(), 1u);
    EXPECT_EQ(player.tableRows()[0].substr(0, 27), "1, EAR: 1 win, 0 losses, fo");
    // Read often, and every reading the board the screen showed.
    EXPECT_GE(game.reads, 4);
    EXPECT_TRUE(game.readFaults.empty()) << game.readFaults.front();
    for (const auto kind : {EarPlayer::Shows::Covered, EarPlayer::Shows::Count, EarPlayer::Shows::Marked,
                            EarPlayer::Shows::Queried, EarPlayer::Shows::Magnetic}) {
        EXPECT_NE(std::find(game.kindsRead.begin(), game.kindsRead.end(), kind), game.kindsRead.end());
    }
    // The words for each key were said before the next frame: with the picture they describe.
    EXPECT_EQ(game.lateWords, 0);
}

} // namespace
} // namespace delvaro
