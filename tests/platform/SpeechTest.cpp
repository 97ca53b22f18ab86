// The game's speech: printed lines in words, typed characters, the repeat key, through the headless backend.
#include "platform/Speech.h"
#include "platform/Console.h"
#include "platform/Glyphs.h"

#include "support/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace delvaro {
namespace {

using testing::HeadlessBackend;
using testing::Utterance;

constexpr SpeechKind kQueued = SpeechKind::Queued;
constexpr SpeechKind kInterrupting = SpeechKind::Interrupting;

// Going by the cases, a dash is read as minus when a figure or a decimal point follows it and no
// figure stands before it: "Score-1" and "to-1" have one, "3-4" and "- -x" do not. Words come back
// without blanks at either end, so a line of blanks gives an empty string.
TEST(SpokenLine, BlanksRunTogetherAndTheScreensBytesBecomeUnicode) {
    const struct {
        std::string printed;
        std::string words;
    } cases[] = {
        {"", ""},
        {"         ", ""},
        {"Score 3 ", "Score 3"},
        // A sign is said as a figure's, a word of its own; a dash between figures or words is not one.
        {"Score-1 ", "Score minus 1"},
        {"  Score reduced to-1 ", "Score reduced to minus 1"},
        {" 1  BOB   -20000  -.5 ", "1 BOB minus 20000 minus .5"},
        {"3-4 well-known - -x", "3-4 well-known - -x"},
        {"-1", "minus 1"},
        // A voice skips a lone mark in brackets; the help's [?] is heard by its name.
        {"or [?] for further", "or question mark for further"},
        {"[?][X]", "question mark[X]"},
        {" 11  Mines. You found 2   Skill level  1 ", "11 Mines. You found 2 Skill level 1"},
        {"a\tb", "a b"},
        {"\x81"
         "ber",
         "\xC3\xBC"
         "ber"},
        {"\xE1", "\xC3\x9F"},
        {"\x9E", "\xE2\x82\xA7"},
        // Every byte three bytes long in UTF-8, with blanks between: the most the words can grow.
        {"  \xC4\xC4  \xDB ", "\xE2\x94\x80\xE2\x94\x80 \xE2\x96\x88"},
    };
    for (const auto& entry : cases) EXPECT_EQ(spokenLine(entry.printed), entry.words) << entry.printed;
}

// The inverse of the font's own Unicode table: each upper byte's code point is the font's for that byte.
TEST(SpokenLine, TheUpperHalfAgreesWithTheFontsUnicodeTable) {
    // The counter is an int because an eight-bit one could never pass 0xFF, and the loop would not
    // end.
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const std::string utf8 = utf8FromCodePage437(std::string(1, static_cast<char>(byte)));
        // Code points from 0x80 up take at least two bytes in UTF-8. Stopping here also keeps the
        // read of utf8[1] below within the string.
        ASSERT_GE(utf8.size(), 2u);
        const auto lead = static_cast<unsigned char>(utf8[0]);
        char32_t codePoint = 0;
        // Two bytes carry 5 and 6 bits of the code point: 0x81 gives C3 BC, so (0x03 << 6) | 0x3C
        // = 0xFC.
        if (utf8.size() == 2) {
            codePoint =
                static_cast<char32_t>(((lead & 0x1F) << 6) | (static_cast<unsigned char>(utf8[1]) & 0x3F));
        } else {
            // Three bytes carry 4, 6 and 6 bits: 0xC4 gives E2 94 80, so 0x2000 | 0x500 | 0 =
            // 0x2500.
            ASSERT_EQ(utf8.size(), 3u);
            codePoint = static_cast<char32_t>(((lead & 0x0F) << 12) |
                                              ((static_cast<unsigned char>(utf8[1]) & 0x3F) << 6) |
                                              (static_cast<unsigned char>(utf8[2]) & 0x3F));
        }
        EXPECT_EQ(codePage437FromUnicode(codePoint), static_cast<std::uint8_t>(byte)) << "byte " << byte;
    }
}

// Letters keep their case, and a byte above the ASCII range comes back as UTF-8, as 0x82 does
// here.
TEST(CharacterWords, LettersAndDigitsAsTheyAreMarksByName) {
    const struct {
        char typed;
        std::string words;
    } cases[] = {
        {'a', "a"},    {'Z', "Z"},           {'7', "7"},     {' ', "space"},
        {'.', "dot"},  {',', "comma"},       {'"', "quote"}, {'?', "question mark"},
        {'-', "dash"}, {'\x82', "\xC3\xA9"},
    };
    for (const auto& entry : cases) EXPECT_EQ(characterWords(entry.typed), entry.words) << entry.typed;
}

// The console is built on the backend, so the backend must be declared first: members are made in
// this order and destroyed in reverse. GoogleTest makes a new fixture for each test, so nothing
// said in one is seen in another.
class SpeechTest : public ::testing::Test {
  protected:
    HeadlessBackend backend;
    Console console{backend};
    Screen& screen = console.screen();
};

TEST_F(SpeechTest, APrintedLineIsSaidWhenItEndsAsItWasPrinted) {
    screen.locateText(1, 65);
    screen.printItem("Score", Separator::Stay);
    // Neither item holds a blank, so the one heard in "Score 3" comes from the way a number is
    // printed.
    screen.printItem(std::int16_t{3}, Separator::EndLine);
    // A line left open ends where the text cursor is moved, and where the game next waits.
    screen.printItem("Press [H]", Separator::Stay);
    screen.printItem(" for Help", Separator::Stay);
    // Moving the cursor ends the open line, so both pieces above are heard as one utterance.
    screen.locateText(30, 6);
    screen.printItem("1", Separator::NextZone);
    screen.printItem("JO", Separator::NextZone);
    screen.printItem(2.0f, Separator::Stay);
    // No key is waiting, so the read comes back empty, but it still ends the open line; without it
    // "1 JO 2" would not be among the words said.
    EXPECT_TRUE(console.readKey().empty());
    const std::vector<Utterance> expected = {
        {"Score 3", kQueued}, {"Press [H] for Help", kQueued}, {"1 JO 2", kQueued}};
    EXPECT_EQ(backend.said, expected);
}

TEST_F(SpeechTest, TextPrintedUntoldAndCopiesOfTheScreenSayNothing) {
    // The call returns the setting it replaces, so a caller can put it back afterwards.
    const bool before = screen.setTextTold(false);
    EXPECT_TRUE(before);
    screen.printItem("X", Separator::EndLine);
    screen.setTextTold(true);
    // Telling is on again when the copy is made, so the copy's silence comes from its being a
    // copy.
    Screen copy = screen;
    copy.printItem("copy", Separator::EndLine);
    // This is the told screen itself: a line of blanks has no words, so there is nothing to say.
    screen.printItem("   ", Separator::EndLine);
    screen.clearScreen();
    EXPECT_TRUE(backend.said.empty());
}

TEST_F(SpeechTest, ThePromptThenEachTypedCharacterAsEchoed) {
    // With false the line is not entered yet, so these keys, the backspace and the dot all go into
    // one answer.
    backend.type("ab", false);
    backend.addKey("\b");
    backend.type(".");
    EXPECT_EQ(console.inputLine("Name"), "a.");
    const std::vector<Utterance> expected = {{"Name?", kQueued},
                                             {"a", kInterrupting},
                                             {"b", kInterrupting},
                                             {"b erased", kInterrupting},
                                             {"dot", kInterrupting}};
    EXPECT_EQ(backend.said, expected);
    // Echoes of typed characters do not replace the last words, so a repeat still gives the
    // prompt.
    EXPECT_EQ(console.speech().lastWords(), "Name?");
}

TEST_F(SpeechTest, EscapeErasesTheLineInOneWordAndRedoFromStartIsSaid) {
    backend.type("xy", false);
    backend.addKey("\x1b");
    // This answer is not a number, so the prompt is asked again and the next line typed is the one
    // returned.
    backend.type("x");
    backend.type("4");
    EXPECT_EQ(console.inputNumber("Enter a number"), 4.0f);
    const std::vector<std::string> expected = {
        "Enter a number?", "x", "y", "line erased", "x", "Redo from start", "Enter a number?", "4"};
    EXPECT_EQ(backend.wordsSince(0), expected);
}

// Each entered answer lets the next words interrupt once: "Redo from start" cuts in after "x" and
// the prompt after it queues; "(1)Beginner" cuts in after "4" and the line after it queues.
TEST_F(SpeechTest, AnAnswerCutsOffWhatIsStillBeingSaidOnceThenWordsQueueAgain) {
    backend.type("x");
    backend.type("4");
    EXPECT_EQ(console.inputNumber("Enter a number"), 4.0f);
    screen.printItem("(1)Beginner", Separator::EndLine);
    screen.printItem("Enter a number", Separator::EndLine);
    const std::vector<Utterance> expected = {
        {"Enter a number?", kQueued}, {"x", kInterrupting}, {"Redo from start", kInterrupting},
        {"Enter a number?", kQueued}, {"4", kInterrupting}, {"(1)Beginner", kInterrupting},
        {"Enter a number", kQueued}};
    EXPECT_EQ(backend.said, expected);
}

TEST_F(SpeechTest, TheRepeatKeyAtAPromptSaysItAgainAndTypesNothing) {
    backend.addKey(std::string(kRepeatKey));
    backend.type("7");
    // The 7 comes back alone, so the repeat key left nothing in the answer.
    EXPECT_EQ(console.inputNumber("Enter a number"), 7.0f);
    const std::vector<Utterance> expected = {
        {"Enter a number?", kQueued}, {"Enter a number?", kInterrupting}, {"7", kInterrupting}};
    EXPECT_EQ(backend.said, expected);
}

TEST_F(SpeechTest, RepeatSaysTheLastWordsThenThePlaceAsItIsNow) {
    Speech& speech = console.speech();
    speech.say("Marked", kInterrupting);
    speech.sayPlace("Row 1, column 2: covered", kInterrupting);
    speech.sayTyped('q');
    // Counted here so that the comparison below covers just what the repeat adds.
    const std::size_t before = backend.said.size();
    // Neither the place nor the typed character became the last words, so "Marked" is repeated.
    // The place is the text passed now, not the one said earlier, and it queues so as not to cut
    // off "Marked".
    speech.repeat("Row 1, column 2: marked");
    const std::vector<Utterance> expected = {{"Marked", kInterrupting}, {"Row 1, column 2: marked", kQueued}};
    EXPECT_EQ(std::vector<Utterance>(backend.said.begin() + static_cast<long>(before), backend.said.end()),
              expected);
}

// With no last words to go first, the place is the first thing said, so it interrupts instead of
// queueing.
TEST_F(SpeechTest, RepeatWithNothingSaidYetSaysOnlyThePlace) {
    console.speech().repeat("Row 4, column 7: covered");
    const std::vector<Utterance> expected = {{"Row 4, column 7: covered", kInterrupting}};
    EXPECT_EQ(backend.said, expected);
}

} // namespace
} // namespace delvaro
