// The replay file's lines: each record's text, keys and bytes as written, and the files that are refused
// with the line and the reason.
#include "platform/replay/ReplayFormat.h"

#include <gtest/gtest.h>

#include <vector>

namespace delvaro::replay {
namespace {

// Keys with a character 0 are built with an explicit length, since a plain literal would end at
// the zero. The blank has to be escaped because blanks separate the keys on a record's line.
TEST(ReplayFormat, KeysAreWrittenByteByBytePrintableAsThemselves) {
    // Printable ASCII but \ and " stays; everything else, the blank included, is \x and two digits.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a", "a"},
        {"Q", "Q"},
        {"?", "?"},
        {"\r", "\\x0d"},
        {" ", "\\x20"},
        {"\\", "\\x5c"},
        {"\"", "\\x22"},
        {"\x1b", "\\x1b"},
        {"\x7f", "\\x7f"},
        {"\xe9", "\\xe9"},
        {std::string("\0H", 2), "\\x00H"},
        {std::string("\0\x3b", 2), "\\x00;"},
        {std::string("\0\x8d", 2), "\\x00\\x8d"},
    };
    // Both directions are checked on the same pair, so writing and reading cannot drift apart.
    for (const auto& [key, text] : cases) {
        EXPECT_EQ(encodeBytes(key), text);
        EXPECT_EQ(decodeBytes(text), key) << text;
    }
    // Upper-case digits are read too; anything else after a backslash is not this form.
    EXPECT_EQ(decodeBytes("\\x0D"), "\r");
    // An escape cut short, a digit that is not hexadecimal, a C-style escape, a doubled backslash,
    // and a bare blank or quote that should have been escaped: each makes the whole text
    // unreadable, with no partial result.
    for (const char* wrong : {"\\", "\\x", "\\x0", "\\xg0", "\\n", "a b", "\"", "\\\\"}) {
        EXPECT_FALSE(decodeBytes(wrong).has_value()) << wrong;
    }
}

// Fills in what wait, poll and pause records share. A pause's length and the quit mark keep their
// defaults until the caller sets them.
ReplayEvent timed(ReplayEvent::Kind kind, std::int64_t at, std::uint64_t frame, std::vector<Key> keys = {}) {
    ReplayEvent event;
    event.kind = kind;
    event.atMilliseconds = at;
    event.frame = frame;
    event.keys = std::move(keys);
    return event;
}

TEST(ReplayFormat, EachRecordsLine) {
    using Kind = ReplayEvent::Kind;
    ReplayEvent clock;
    clock.kind = Kind::Clock;
    // Hour, minute, second and hundredths, each padded to two digits: 9, 5, 3, 7 is written
    // 09:05:03.07.
    clock.time = {9, 5, 3, 7};
    // Begins with a zero digit, to show that a picture's number is padded to 16 digits.
    ReplayEvent pause = timed(Kind::Pause, 20, 0x0123456789abcdefu);
    // The length is written ahead of the time, so this record reads "pause 50000 20" and then the
    // picture.
    pause.pauseMicroseconds = microsecondsOf(0.05);
    ReplayEvent quitting = timed(Kind::Wait, 99, 1, {"x"});
    // Quit is written after the keys, as the last word of the line.
    quitting.quit = true;
    // The last of these is given no kind below: an event as constructed is already the end of a
    // replay.
    ReplayEvent saveBegin, saveEnd, end;
    saveBegin.kind = Kind::SaveBegin;
    saveEnd.kind = Kind::SaveEnd;
    const std::vector<std::pair<ReplayEvent, std::string>> cases = {
        {clock, "clock 09:05:03.07\n"},
        {timed(Kind::Wait, 1500, 0xff, {"x", std::string("\0K", 2)}),
         "wait 1500 00000000000000ff x \\x00K\n"},
        {timed(Kind::Wait, 0, 0xffffffffffffffffu), "wait 0 ffffffffffffffff\n"},
        {pause, "pause 50000 20 0123456789abcdef\n"},
        {timed(Kind::Poll, 7, 2, {"\r"}), "poll 7 0000000000000002 \\x0d\n"},
        {quitting, "wait 99 0000000000000001 x quit\n"},
        {saveBegin, "save begin\n"},
        {saveEnd, "save end\n"},
        {end, "end\n"},
    };
    for (const auto& [event, line] : cases) {
        EXPECT_EQ(eventLine(event), line);
        // And read back as the same event.
        const ReplayRead read = parseReplay("DELVARO replay 1\nscores missing\n" + line);
        ASSERT_TRUE(read.replay.has_value()) << line << read.problem.what;
        ASSERT_EQ(read.replay->events.size(), 1u);
        EXPECT_EQ(read.replay->events[0], event) << line;
        // Checked on its own, as the event built by hand never sets its line.
        EXPECT_EQ(read.replay->events[0].line, 3);
    }
}

TEST(ReplayFormat, TheHeaderHoldsTheScoreFileALineOfItADataLine) {
    // The note becomes a line of its own after the first; with an empty note, as in the next case,
    // that line is left out.
    EXPECT_EQ(replayHeader({ScoresAtStart::State::Missing, ""}, "by me"),
              "DELVARO replay 1\n# by me\nscores missing\n");
    EXPECT_EQ(replayHeader({ScoresAtStart::State::Unreadable, ""}, ""),
              "DELVARO replay 1\nscores unreadable\n");
    // 29 bytes, 23 bytes and a last one without a line feed make the 53 announced. Each line feed
    // closes a data line, and the lone byte at the end still gets one. Inside the quotes a blank
    // stands as itself, unlike in a key.
    const std::string table = "\"ANN LEE\",1,0,12,95,20,2105\r\n\"BOB\",0,1,0,30,.001,0\r\n\x1a";
    EXPECT_EQ(replayHeader({ScoresAtStart::State::Present, table}, ""),
              "DELVARO replay 1\n"
              "scores 53\n"
              "data \"\\x22ANN LEE\\x22,1,0,12,95,20,2105\\x0d\\x0a\"\n"
              "data \"\\x22BOB\\x22,0,1,0,30,.001,0\\x0d\\x0a\"\n"
              "data \"\\x1a\"\n");
    // A line longer than 64 bytes takes more than one data line.
    const std::string longLine(100, 'A');
    // 100 bytes are split into 64 and 36, while the count announced stays that of the whole file.
    EXPECT_EQ(replayHeader({ScoresAtStart::State::Present, longLine}, ""),
              "DELVARO replay 1\nscores 100\ndata \"" + std::string(64, 'A') + "\"\ndata \"" +
                  std::string(36, 'A') + "\"\n");

    // The third case puts a zero byte and an empty line into the score file, to show that neither
    // ends the reading early.
    for (const std::string& bytes : {table, longLine, std::string("\0\n\n", 3)}) {
        const ReplayRead read =
            parseReplay(replayHeader({ScoresAtStart::State::Present, bytes}, "") + "end\n");
        ASSERT_TRUE(read.replay.has_value()) << read.problem.what;
        EXPECT_EQ(read.replay->scores.bytes, bytes);
        EXPECT_TRUE(read.replay->complete);
    }
}

TEST(ReplayFormat, NotesBlankLinesAndCarriageReturnsAreSkipped) {
    // Skipped lines still count, so a problem is reported at the line an editor shows: the wait is
    // the sixth, after two notes and a blank line. Several blanks or a tab separate fields as well
    // as one blank does.
    const ReplayRead read = parseReplay("DELVARO replay 1\r\n# a note\n\nscores missing\r\n  # another\n"
                                        "wait  12\t00000000000000aa   1 \\x0d\r\nend\n\n# done\n");
    ASSERT_TRUE(read.replay.has_value()) << read.problem.what;
    ASSERT_EQ(read.replay->events.size(), 2u);
    // The carriage return here is the escaped key; the bare one at the end of the line was
    // dropped.
    EXPECT_EQ(read.replay->events[0].keys, (std::vector<Key>{"1", "\r"}));
    EXPECT_EQ(read.replay->events[0].line, 6);
    EXPECT_TRUE(read.replay->complete);
}

TEST(ReplayFormat, AReplayWithoutItsEndWasCutShortAndItsUnfinishedLastLineIsLeftOut) {
    const ReplayRead read =
        parseReplay("DELVARO replay 1\nscores missing\nclock 10:00:00.00\nwait 5 00000000000000");
    ASSERT_TRUE(read.replay.has_value()) << read.problem.what;
    EXPECT_FALSE(read.replay->complete);
    EXPECT_EQ(read.replay->events.size(), 1u);
    // The last line that counted is the clock's, not the one left out.
    EXPECT_EQ(read.replay->lastLine, 3);
}

// One text that must be refused, with the line, counted from 1, and the full wording of the
// reason.
struct Refused {
    std::string text;
    int line;
    std::string what;
};

TEST(ReplayFormat, FilesItRefusesWithTheLineAndWhy) {
    const std::string head = "DELVARO replay 1\nscores missing\n";
    // Begins with the blank that separates it from the time, and has the full 16 digits.
    const std::string frame = " 00000000000000aa";
    const std::vector<Refused> cases = {
        {"", 1, "empty, not a DELVARO replay"},
        {"DELVARO replay 1", 1, "not a DELVARO replay"},
        {"\"ANN\",1,0,12,95,20,2105\r\n", 1, "not a DELVARO replay"},
        {"DELVARO replay\n", 1, "not a DELVARO replay"},
        {"DELVARO replay one\n", 1, "not a DELVARO replay"},
        {"DELVARO replay 2\nscores missing\n", 1, "a replay of version 2, and this game plays version 1"},
        {"DELVARO replay 1\n", 2, "the replay ends before the score file at its start"},
        {"DELVARO replay 1\nwait 1" + frame + "\n", 2,
         "the score file at the start (scores missing, scores unreadable or scores N) is missing"},
        {"DELVARO replay 1\nscores many\n", 2, "\"many\" is no byte count of the score file"},
        {"DELVARO replay 1\nscores 10\ndata \"abc\"\n", 4,
         "the replay ends inside the score file's bytes (3 of 10)"},
        {"DELVARO replay 1\nscores 2\ndata \"abc\"\n", 3,
         "the data lines hold more than the 2 bytes announced"},
        {"DELVARO replay 1\nscores 2\ndata abc\n", 3,
         "a data line (data \"...\") of the score file's bytes was expected"},
        {"DELVARO replay 1\nscores 2\ndata \"\\q\"\n", 3,
         "the data line's bytes are not written as a replay writes them"},
        {head + "jump 1\n", 3, "\"jump\" is not a record of a replay"},
        {head + "clock 25:00:00.00\n", 3, "a clock reading is written HH:MM:SS.CC, a time of day"},
        {head + "clock 10:00:00\n", 3, "a clock reading is written HH:MM:SS.CC, a time of day"},
        {head + "clock 10:0a:00.00\n", 3, "a clock reading is written HH:MM:SS.CC, a time of day"},
        {head + "wait 1\n", 3, "wait needs the time it ended and the picture it showed"},
        {head + "wait -1" + frame + "\n", 3, "\"-1\" is not a time in milliseconds"},
        {head + "wait 1 00000000000000AA\n", 3,
         "\"00000000000000AA\" is not a picture's 16 hexadecimal digits"},
        {head + "wait 1 00aa\n", 3, "\"00aa\" is not a picture's 16 hexadecimal digits"},
        {head + "wait 1" + frame + " ab\n", 3,
         "\"ab\" is not a key (one character, or character 0 and a scan code)"},
        {head + "wait 1" + frame + " \\x01H\n", 3,
         "\"\\x01H\" is not a key (one character, or character 0 and a scan code)"},
        {head + "wait 1" + frame + " quit x\n", 3,
         "\"quit\" is not a key (one character, or character 0 and a scan code)"},
        {head + "wait 1" + frame + " 1 2 3 4 5 6 7 8 9 a b c d e f g\n", 3,
         "more keys at once than the game's key buffer holds (15)"},
        {head + "pause 1" + frame + "\n", 3, "pause needs the time it ended and the picture it showed"},
        {head + "pause -1 1" + frame + "\n", 3, "a pause needs its length in microseconds"},
        {head + "pause 0.05 1" + frame + "\n", 3, "a pause needs its length in microseconds"},

        {head + "save\n", 3, "save is followed by begin or end"},
        {head + "end now\n", 3, "end takes nothing after it"},
        {head + "wait 10" + frame + "\nwait 9" + frame + "\n", 4, "the time goes back"},
        {head + "end\nwait 10" + frame + "\n", 4, "the replay goes on after its end"},
    };
    for (const Refused& refused : cases) {
        const ReplayRead read = parseReplay(refused.text);
        // A refusal gives no replay at all, not even the records read before the problem.
        EXPECT_FALSE(read.replay.has_value()) << refused.text;
        EXPECT_EQ(read.problem.line, refused.line) << refused.text;
        EXPECT_EQ(read.problem.what, refused.what) << refused.text;
    }
}

// The 64-bit FNV-1a hash, written out here from its definition: offset basis 14695981039346656037, and for
// each byte an exclusive or, then a product with the prime 1099511628211.
std::uint64_t fnv1a(const Screen::Pixels& pixels) {
    std::uint64_t hash = 14695981039346656037u;
    // The exclusive or comes before the product; the other order is plain FNV-1 and gives other
    // numbers. The product is meant to wrap at 64 bits, which unsigned arithmetic does by
    // definition.
    for (std::uint8_t byte : pixels) hash = (hash ^ byte) * 1099511628211u;
    return hash;
}

TEST(ReplayFormat, APauseIsHeldToTheNearestMicrosecond) {
    EXPECT_EQ(microsecondsOf(0), 0);
    EXPECT_EQ(microsecondsOf(0.05), 50000);
    // Cutting off the fraction would give 4385.
    EXPECT_EQ(microsecondsOf(1.0 / 228), 4386); // 4385.96 microseconds
    // 1.4 microseconds goes down to 1, so the rounding is to the nearest and not always upwards.
    EXPECT_EQ(microsecondsOf(0.0000014), 1);
    EXPECT_EQ(microsecondsOf(2.5), 2500000);
}

TEST(ReplayFormat, APicturesFrameIsTheFnv1aHashOfItsColourNumbers) {
    // The braces set every pixel to 0, so the first hash is that of a picture all in one colour
    // number.
    Screen::Pixels pixels{};
    EXPECT_EQ(frameHash(pixels), fnv1a(pixels));
    pixels[0] = 15;
    const std::uint64_t oneCorner = frameHash(pixels);
    EXPECT_EQ(oneCorner, fnv1a(pixels));
    // Put back first, so that the two pictures differ only in where the single 15 stands. A plain
    // sum of the pixels would be equal for both; the hash must not be.
    pixels[0] = 0;
    pixels[pixels.size() - 1] = 15;
    EXPECT_NE(frameHash(pixels), oneCorner);
    EXPECT_EQ(frameHash(pixels), fnv1a(pixels));
}

} // namespace
} // namespace delvaro::replay
