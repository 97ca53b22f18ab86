// Whole sessions recorded through the recording backend around the headless one, on a clock the test sets,
// and played back through the playback backend on another clock: every picture, the bells, the pace and
// the score file as they were; and replays changed by hand, refused at the line that no longer fits.
#include "flow/Program.h"
#include "minefield/Minefield.h"
#include "platform/Failure.h"
#include "platform/FileService.h"
#include "platform/replay/PlaybackBackend.h"
#include "platform/replay/RecordingBackend.h"

#include "SessionScript.h"

#include "support/FieldBuilder.h"
#include "support/HeadlessBackend.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>

namespace delvaro::replay {
namespace {

using testing::HeadlessBackend;
using testing::TemporaryDirectory;

const std::string kBobsRow = "\"BOB\",0,1,0,30,.001,0\r\n";

std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// The pictures a backend showed, each picture once however many times it was shown in a row: a playback
// shows a picture again while it waits for the recorded moment.
struct Pictures {
    std::vector<Screen::Pixels> shown;
    void take(const Screen& screen) {
        if (shown.empty() || shown.back() != screen.pixels()) shown.push_back(screen.pixels());
    }
};

struct Recorded {
    std::string replay;
    Pictures pictures;
    int bells = 0;
    double seconds = 0;
    std::string scoresAfter;
    std::vector<testing::Utterance> said;
};

Recorded record(const std::function<void(HeadlessBackend&)>& script, const std::string& scoresBefore) {
    TemporaryDirectory folder;
    const std::filesystem::path scoreFile = folder.path() / "DELVARO.Dat";
    if (!scoresBefore.empty()) writeFile(scoreFile, scoresBefore);
    Recorded recorded;
    HeadlessBackend live;
    live.onPresent = [&](const Screen& screen) { recorded.pictures.take(screen); };
    script(live);
    const std::filesystem::path replayFile = folder.path() / "session.replay";
    {
        RecordingBackend recorder(live, createReplayFile(replayFile),
                                  readScoresAtStart(scoreFile, 1024 * 1024), "a test",
                                  [&] { return live.pausedSeconds; });
        Console console(recorder);
        EXPECT_EQ(runProgram(console, scoreFile), 0);
        recorder.finish();
        EXPECT_FALSE(recorder.failure().has_value());
    }
    recorded.replay = fileBytes(replayFile);
    recorded.bells = live.bellCount;
    recorded.said = live.said;
    recorded.seconds = live.pausedSeconds;
    recorded.scoresAfter = fileBytes(scoreFile);
    return recorded;
}

struct Played {
    enum class End { Held, Stopped, WindowClosed, CutShort, Mismatch, Refused } end = End::Held;
    ReplayProblem problem;
    Pictures pictures;
    int bells = 0;
    double seconds = 0;
    std::string scoresAtEnd;
    std::filesystem::path playbackFolder;
    std::vector<testing::Utterance> said;
};

Played play(const std::string& text, double speed = 1,
            const std::function<void(HeadlessBackend&)>& viewerKeys = {}) {
    Played played;
    const ReplayRead read = parseReplay(text);
    if (!read.replay) {
        played.end = Played::End::Refused;
        played.problem = read.problem;
        return played;
    }
    PlaybackScores scores(read.replay->scores, "DELVARO.Dat");
    played.playbackFolder = scores.scoreFile().parent_path();
    HeadlessBackend viewer;
    // Another time of day: the replay's clock readings are the ones the game sees.
    viewer.setClock({3, 17, 0, 0});
    if (viewerKeys) viewerKeys(viewer);
    viewer.onPresent = [&](const Screen& screen) { played.pictures.take(screen); };
    PlaybackBackend playback(viewer, *read.replay, speed, [&] { return viewer.pausedSeconds; });
    bool endedHeld = false;
    playback.onEnded = [&](const std::optional<ReplayProblem>& cutShort) {
        endedHeld = true;
        if (cutShort) played.problem = *cutShort;
    };
    Console console(playback);
    try {
        runProgram(console, scores.scoreFile());
        playback.finishGame();
        playback.holdLastPicture();
        EXPECT_TRUE(endedHeld);
    } catch (const PlaybackStopped& stopped) {
        switch (stopped.why) {
        case PlaybackStopped::Why::ViewerStopped:
            played.end = Played::End::Stopped;
            break;
        case PlaybackStopped::Why::WindowClosed:
            played.end = Played::End::WindowClosed;
            break;
        case PlaybackStopped::Why::CutShort:
            played.end = Played::End::CutShort;
            EXPECT_TRUE(endedHeld);
            break;
        }
    } catch (const ReplayMismatch& mismatch) {
        played.end = Played::End::Mismatch;
        played.problem = {mismatch.line(), mismatch.what()};
    }
    played.bells = viewer.bellCount;
    played.said = viewer.said;
    played.seconds = viewer.pausedSeconds;
    played.scoresAtEnd = fileBytes(scores.scoreFile());
    return played;
}

class ReplaySession : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        session_ =
            new Recorded(record([](HeadlessBackend& backend) { testing::scriptSession(backend); }, kBobsRow));
    }
    static void TearDownTestSuite() {
        delete session_;
        session_ = nullptr;
    }
    static const Recorded& session() { return *session_; }

    static std::vector<std::string> lines() {
        std::vector<std::string> result;
        std::istringstream in(session().replay);
        for (std::string line; std::getline(in, line);) result.push_back(line);
        return result;
    }
    static std::string joined(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        return text;
    }
    // The index of the first line that starts so, from `from` on.
    static std::size_t lineStarting(const std::vector<std::string>& lines, std::string_view start,
                                    std::size_t from = 0) {
        for (std::size_t index = from; index < lines.size(); ++index) {
            if (lines[index].starts_with(start)) return index;
        }
        ADD_FAILURE() << "no line starts with " << start;
        return lines.size();
    }

  private:
    static inline Recorded* session_ = nullptr;
};

TEST_F(ReplaySession, TheRecordingHoldsTheScoreFileAndEveryInputInOrder) {
    const std::vector<std::string> text = lines();
    ASSERT_GE(text.size(), 10u);
    EXPECT_EQ(text[0], "DELVARO replay 1");
    EXPECT_EQ(text[1], "# a test");
    EXPECT_EQ(text[2], "scores 23");
    EXPECT_EQ(text[3], "data \"\\x22BOB\\x22,0,1,0,30,.001,0\\x0d\\x0a\"");
    // Start-up's help, then the skill answer typed: a wait for each key, the first at the moment 0.
    EXPECT_TRUE(text[4].starts_with("wait 0 ")) << text[4];
    EXPECT_TRUE(text[4].ends_with(" \\x0d")) << text[4];
    EXPECT_TRUE(text[5].ends_with(" 1")) << text[5];
    EXPECT_TRUE(text[6].ends_with(" \\x0d")) << text[6];
    // The field's seed and the game's start, read from the clock the test set.
    EXPECT_EQ(text[7], "clock 10:00:00.00");
    EXPECT_EQ(text[8], "clock 10:00:00.00");
    // Magnetic Detection's key, and the loss's clock reading and its explosion's pauses later on.
    EXPECT_TRUE(text[9].ends_with(" m")) << text[9];
    const std::size_t loss = lineStarting(text, "clock 10:00:30.00");
    EXPECT_TRUE(text[loss + 1].starts_with("pause ")) << text[loss + 1];
    EXPECT_EQ(text.back(), "end");
    // One game was given a name, so the table was saved once, inside the backend's bracket.
    EXPECT_EQ(std::count(text.begin(), text.end(), "save begin"), 1);
    EXPECT_EQ(std::count(text.begin(), text.end(), "save end"), 1);
    // The table was saved once, without BOB: the game's score step wrote it.
    EXPECT_EQ(session().scoresAfter.find("BOB"), std::string::npos);
    EXPECT_NE(session().scoresAfter.find("\"ANN\""), std::string::npos);
    EXPECT_GE(session().bells, 1);
}

TEST_F(ReplaySession, PlayedBackOnAnotherClockEveryPictureBellAndTheScoreFileAreAsRecorded) {
    const Played played = play(session().replay);
    EXPECT_EQ(played.end, Played::End::Held) << played.problem.what;
    ASSERT_GT(session().pictures.shown.size(), 60u);
    ASSERT_EQ(played.pictures.shown.size(), session().pictures.shown.size());
    for (std::size_t index = 0; index < played.pictures.shown.size(); ++index) {
        ASSERT_TRUE(played.pictures.shown[index] == session().pictures.shown[index]) << "picture " << index;
    }
    EXPECT_EQ(played.bells, session().bells);
    // The game saved to the playback's own copy, which ends as the recorded session's file did.
    EXPECT_EQ(played.scoresAtEnd, session().scoresAfter);
    // And that copy's folder is gone with the playback.
    EXPECT_FALSE(std::filesystem::exists(played.playbackFolder));
}

TEST(ReplayKeep, APageHiddenAtTheDeletionPromptSavesThereAgainInThePlayback) {
    const Recorded session =
        record([](HeadlessBackend& backend) { testing::scriptSession(backend, true); }, kBobsRow);
    // The hidden page's wait ended without a key, and the table as shown was saved there.
    std::vector<std::string> text;
    std::istringstream in(session.replay);
    for (std::string line; std::getline(in, line);) text.push_back(line);
    const auto begin = std::find(text.begin(), text.end(), "save begin");
    ASSERT_NE(begin, text.end());
    const std::string& keyless = *(begin - 1);
    EXPECT_TRUE(keyless.starts_with("wait ")) << keyless;
    EXPECT_EQ(std::count(keyless.begin(), keyless.end(), ' '), 2) << keyless;
    EXPECT_EQ(std::count(text.begin(), text.end(), "save begin"), 2);
    const Played played = play(session.replay);
    EXPECT_EQ(played.end, Played::End::Held) << played.problem.what;
    ASSERT_EQ(played.pictures.shown.size(), session.pictures.shown.size());
    EXPECT_TRUE(played.pictures.shown == session.pictures.shown);
    EXPECT_EQ(played.scoresAtEnd, session.scoresAfter);
    EXPECT_NE(session.scoresAfter.find("\"ANN\""), std::string::npos);
}

TEST_F(ReplaySession, BothBackendsPassTheSpeechOnAndThePlaybackSaysWhatTheSessionSaid) {
    // What is said comes from the game's state: the replay holds none of it, and the playback says it all
    // again, in the same order and with the same interruptions.
    ASSERT_GT(session().said.size(), 20u);
    EXPECT_EQ(session().said.front().words, "DELVARO (Version 1.1, 22 January 1993)");
    EXPECT_EQ(session().replay.find("DELVARO (Version"), std::string::npos);
    const Played played = play(session().replay);
    EXPECT_EQ(played.said, session().said);
}

TEST_F(ReplaySession, ThePaceIsTheRecordedOneTimesTheSpeed) {
    // The recorded session's time passed in the explosion's pauses only; each event is played at its
    // recorded millisecond divided by the speed.
    ASSERT_GT(session().seconds, 0.5);
    for (const double speed : {1.0, 4.0, 0.5}) {
        const Played played = play(session().replay, speed);
        EXPECT_EQ(played.end, Played::End::Held) << played.problem.what;
        EXPECT_NEAR(played.seconds, session().seconds / speed, 0.001 / speed + 1e-9) << speed;
    }
}

TEST_F(ReplaySession, TheViewersKeysDoNothingButEscAndQStopThePlayback) {
    const Played ignored = play(session().replay, 1, [](HeadlessBackend& viewer) {
        viewer.type("x1r ", true);
        viewer.addKey({'\0', 72});
    });
    EXPECT_EQ(ignored.end, Played::End::Held) << ignored.problem.what;
    EXPECT_TRUE(ignored.pictures.shown == session().pictures.shown);
    for (const std::string& stop : {std::string("\x1b"), std::string("q"), std::string("Q")}) {
        const Played stopped =
            play(session().replay, 1, [&](HeadlessBackend& viewer) { viewer.addKey(stop); });
        EXPECT_EQ(stopped.end, Played::End::Stopped);
        EXPECT_LT(stopped.pictures.shown.size(), 3u);
    }
    const Played closed = play(session().replay, 1, [](HeadlessBackend& viewer) {
        viewer.addAction([] { throw QuitRequested{}; });
    });
    EXPECT_EQ(closed.end, Played::End::WindowClosed);
}

// A viewer's keys that were typed while the replay's last step played wait in the window's queue until the
// hold looks: here the first look after the end finds one. Only a key typed after the end ends the hold.
class KeysBeforeTheEnd : public HeadlessBackend {
  public:
    bool ended = false;
    bool askedAfterTheEnd = false;
    void pollEvents(const Screen& screen, KeyBuffer& keys) override {
        if (ended && !typedLate_) {
            typedLate_ = true;
            keys.push("x");
        }
        HeadlessBackend::pollEvents(screen, keys);
    }
    void waitForKey(const Screen& screen, KeyBuffer& keys) override {
        if (ended && keys.empty()) askedAfterTheEnd = true;
        HeadlessBackend::waitForKey(screen, keys);
    }

  private:
    bool typedLate_ = false;
};

TEST_F(ReplaySession, KeysTypedInTheLastStepDoNotEndTheHold) {
    const ReplayRead read = parseReplay(session().replay);
    ASSERT_TRUE(read.replay);
    PlaybackScores scores(read.replay->scores, "DELVARO.Dat");
    KeysBeforeTheEnd viewer;
    PlaybackBackend playback(viewer, *read.replay, 1, [&] { return viewer.pausedSeconds; });
    playback.onEnded = [&](const std::optional<ReplayProblem>&) { viewer.ended = true; };
    Console console(playback);
    runProgram(console, scores.scoreFile());
    playback.finishGame();
    viewer.type("y", false);
    playback.holdLastPicture();
    EXPECT_TRUE(viewer.ended);
    EXPECT_TRUE(viewer.askedAfterTheEnd);
    EXPECT_TRUE(viewer.scriptFinished());
}

TEST_F(ReplaySession, ACutShortReplayPlaysToItsEndThenHoldsAndSaysWhere) {
    std::vector<std::string> text = lines();
    text.pop_back(); // the end record
    const Played withoutEnd = play(joined(text));
    EXPECT_EQ(withoutEnd.end, Played::End::CutShort);
    EXPECT_EQ(withoutEnd.problem.line, static_cast<int>(text.size()) + 1);
    EXPECT_EQ(withoutEnd.problem.what, "the replay ends here: it was cut short");
    EXPECT_TRUE(withoutEnd.pictures.shown == session().pictures.shown);

    // Killed just after the loss's clock reading: everything up to the explosion, and no more.
    const std::size_t loss = lineStarting(text, "clock 10:00:30.00");
    text.resize(loss + 1);
    const Played killed = play(joined(text));
    EXPECT_EQ(killed.end, Played::End::CutShort);
    EXPECT_EQ(killed.problem.line, static_cast<int>(loss) + 2);
    ASSERT_LT(killed.pictures.shown.size(), session().pictures.shown.size());
    for (std::size_t index = 0; index < killed.pictures.shown.size(); ++index) {
        EXPECT_TRUE(killed.pictures.shown[index] == session().pictures.shown[index]) << "picture " << index;
    }
}

struct Edited {
    std::string name;
    std::vector<std::string> text;
    int line; // 1-based, as the message says
    std::string what;
};

TEST_F(ReplaySession, ReplaysThatNoLongerFitTheGameAreRefusedAtTheLineThatDoesNot) {
    const std::vector<std::string> original = lines();
    std::vector<Edited> cases;
    {
        // Novice answered instead of Beginner: the next picture differs.
        Edited edit{"another skill", original, 0, "the game showed another picture than the one recorded"};
        std::string& answer = edit.text[5];
        answer.back() = '2';
        edit.line = 7;
        cases.push_back(edit);
    }
    {
        Edited edit{"a wait for a clock reading", original, 8,
                    "the game read the clock where the replay has a wait for a key"};
        edit.text[7] = original[6];
        cases.push_back(edit);
    }
    {
        Edited edit{"a clock reading for a wait", original, 10,
                    "the game waited for a key where the replay has a clock reading"};
        edit.text[9] = "clock 10:00:00.00";
        cases.push_back(edit);
    }
    {
        const std::size_t pause = lineStarting(original, "pause ");
        Edited edit{"a longer pause", original, static_cast<int>(pause) + 1, ""};
        const std::string& line = original[pause];
        edit.text[pause] = "pause 2" + line.substr(line.find(' ', 6));
        cases.push_back(edit);
    }
    {
        Edited edit{"more after the game", original, static_cast<int>(original.size()),
                    "the game ended where the replay has a wait for a key"};
        // The last wait again, at the same moment, before the end record.
        edit.text.insert(edit.text.end() - 1, original[original.size() - 2]);
        cases.push_back(edit);
    }
    {
        Edited edit{"the end before the game's", original, 0,
                    "the game read the clock where the replay has the end of the session"};
        const std::size_t second = lineStarting(original, "clock 11:00:00.00");
        edit.text.resize(second);
        edit.text.push_back("end");
        edit.line = static_cast<int>(second) + 1;
        cases.push_back(edit);
    }
    for (const Edited& edit : cases) {
        const Played played = play(joined(edit.text));
        EXPECT_EQ(played.end, Played::End::Mismatch) << edit.name;
        EXPECT_EQ(played.problem.line, edit.line) << edit.name << ": " << played.problem.what;
        if (edit.what.empty()) {
            EXPECT_TRUE(played.problem.what.starts_with("the game paused for ")) << played.problem.what;
            EXPECT_TRUE(played.problem.what.ends_with(" microseconds where the replay has a pause of 2"))
                << played.problem.what;
        } else {
            EXPECT_EQ(played.problem.what, edit.what) << edit.name;
        }
    }
}

TEST(ReplayRecording, TheReplayIsOnDiskUpToTheLastKeyWhileTheSessionGoesOn) {
    TemporaryDirectory folder;
    const std::filesystem::path replayFile = folder.path() / "live.replay";
    HeadlessBackend live;
    std::vector<std::string> seen;
    const auto look = [&] { live.addAction([&] { seen.push_back(fileBytes(replayFile)); }); };
    live.setClock({8, 0, 0, 0});
    look();
    live.pressEnter();
    look();
    live.type("1");
    look();
    live.type("q", false);
    look();
    live.type("Q");
    RecordingBackend recorder(live, createReplayFile(replayFile), {ScoresAtStart::State::Missing, ""}, "",
                              [&] { return live.pausedSeconds; });
    Console console(recorder);
    runProgram(console, folder.path() / "DELVARO.Dat");
    ASSERT_EQ(seen.size(), 4u);
    // Each look comes while the game waits for its next key: every line before it is whole, and no end.
    EXPECT_EQ(seen[0], "DELVARO replay 1\nscores missing\n");
    for (std::size_t index = 1; index < seen.size(); ++index) {
        EXPECT_TRUE(seen[index].starts_with(seen[index - 1])) << index;
        EXPECT_TRUE(seen[index].ends_with("\n")) << index;
        EXPECT_EQ(seen[index].find("\nend\n"), std::string::npos) << index;
    }
    EXPECT_TRUE(seen[1].ends_with(" \\x0d\n")) << seen[1];
    EXPECT_NE(seen[3].find("\nclock 08:00:00.00\n"), std::string::npos) << seen[3];
    recorder.finish();
    EXPECT_TRUE(fileBytes(replayFile).ends_with("\nend\n"));
}

#ifndef _WIN32
// A device that refuses every write, as a full disk does: Linux has one.
TEST(ReplayRecording, AFailedWriteStopsTheRecordingAndNotTheGame) {
    HeadlessBackend live;
    live.setClock({8, 0, 0, 0});
    live.pressEnter();
    live.type("1");
    live.type("q", false);
    live.type("Q");
    TemporaryDirectory folder;
    // A device that refuses every write as a full disk does.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    RecordingBackend recorder(live, full, {ScoresAtStart::State::Missing, ""}, "",
                              [&] { return live.pausedSeconds; });
    Console console(recorder);
    EXPECT_EQ(runProgram(console, folder.path() / "DELVARO.Dat"), 0);
    EXPECT_FALSE(live.ranOutOfKeys);
    EXPECT_TRUE(live.scriptFinished());
    recorder.finish();
    ASSERT_TRUE(recorder.failure().has_value());
    EXPECT_EQ(*recorder.failure(), "No space left on device");
}
#endif

TEST(ReplayQuit, AWindowClosedInTheRecordedSessionClosesItAgainInThePlayback) {
    // The script ends at the deletion prompt: the headless backend then closes the window, as the player
    // would, and the game keeps the table as Enter would have.
    const Recorded closed = record(
        [](HeadlessBackend& backend) {
            backend.setClock({9, 30, 0, 0});
            backend.pressEnter();
            backend.type("1");
            backend.type("F", false);
            backend.pressEnter();
            backend.type("x", false);
            backend.type("EVE");
        },
        "");
    EXPECT_NE(closed.replay.find(" quit\n"), std::string::npos);
    EXPECT_TRUE(closed.replay.ends_with("\nend\n"));
    EXPECT_NE(closed.scoresAfter.find("\"EVE\""), std::string::npos);
    const Played played = play(closed.replay);
    EXPECT_EQ(played.end, Played::End::Held) << played.problem.what;
    EXPECT_TRUE(played.pictures.shown == closed.pictures.shown);
    EXPECT_EQ(played.scoresAtEnd, closed.scoresAfter);
}

} // namespace
} // namespace delvaro::replay
