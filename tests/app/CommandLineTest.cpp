// The desktop program's command line: what each form asks for, and what is refused.
#include "app/CommandLine.h"

#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace delvaro {
namespace {

// Table-driven checks feed argument lists to parseCommandLine through this helper and compare the
// CommandLine that comes back. The helper puts a program name in front, as a real argv has, so the
// tables hold only what the player types. The accepted forms are checked on mode, file, speed and
// speak, the refused ones on the Refused mode and the exact text of the problem. The last test
// leaves the parser aside and asks takesAScoreFilesName about recording paths, for which it moves
// the process into a temporary folder and back.
CommandLine parse(std::vector<const char*> arguments) {
    // The vector is a copy, so the caller's table row keeps its own arguments. It ends without the
    // null pointer that main's argv has, so the parser must go by the count.
    arguments.insert(arguments.begin(), "delvaro");
    return parseCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

// A row spells out the defaults it expects: an empty file where none is named and speed 1 where
// --speed is absent. Only speak may be left off, and then stands for false.
struct Accepted {
    std::vector<const char*> arguments;
    CommandLine::Mode mode;
    std::string file;
    double speed;
    bool speak = false;
};

TEST(CommandLine, TheFormsItTakes) {
    using Mode = CommandLine::Mode;
    // The speeds include the upper limit, 1000, which is still accepted, and an exponent form,
    // where "1e2" must come out as 100. The two options of a replay are given in both orders.
    const std::vector<Accepted> cases = {
        {{}, Mode::Play, "", 1},
        {{"--help"}, Mode::Help, "", 1},
        {{"-h"}, Mode::Help, "", 1},
        {{"--version"}, Mode::Version, "", 1},
        {{"--record", "game.replay"}, Mode::Record, "game.replay", 1},
        {{"--replay", "game.replay"}, Mode::Replay, "game.replay", 1},
        {{"--replay", "game.replay", "--speed", "4"}, Mode::Replay, "game.replay", 4},
        {{"--speed", "0.5", "--replay", "a b"}, Mode::Replay, "a b", 0.5},
        {{"--replay", "x", "--speed", "1000"}, Mode::Replay, "x", 1000},
        {{"--replay", "x", "--speed", "1e2"}, Mode::Replay, "x", 100},
        // --speak goes with any way of playing, before or after the rest.
        {{"--speak"}, Mode::Play, "", 1, true},
        {{"--speak", "--record", "g"}, Mode::Record, "g", 1, true},
        {{"--record", "g", "--speak"}, Mode::Record, "g", 1, true},
        {{"--replay", "g", "--speak", "--speed", "2"}, Mode::Replay, "g", 2, true},
    };
    for (const Accepted& accepted : cases) {
        const CommandLine line = parse(accepted.arguments);
        // front() on an empty vector is undefined, so the row without arguments needs a label of
        // its own. Only the first argument is shown, so several rows share the label --replay.
        SCOPED_TRACE(accepted.arguments.empty() ? "(none)" : accepted.arguments.front());
        // If a valid form is refused, the parser's own reason appears in the failure.
        EXPECT_EQ(line.mode, accepted.mode) << line.problem;
        EXPECT_EQ(line.file, accepted.file);
        // Exact comparison works here because 0.5 and the whole numbers in the table have exact
        // double values.
        EXPECT_EQ(line.speed, accepted.speed);
        EXPECT_EQ(line.speak, accepted.speak);
    }
}

TEST(CommandLine, WhatItRefusesAndWhy) {
    // Where several rules could apply, the row fixes which one speaks. --help and --version count
    // only when alone, so beside another argument --help is itself the unknown one. An option is
    // not taken as another's value: in "--replay --speed 2" the file is missing, rather than being
    // called "--speed". An empty value counts as none.
    const std::vector<std::pair<std::vector<const char*>, std::string>> cases = {
        {{"game.replay"}, "unknown argument \"game.replay\""},
        {{"--help", "--version"}, "unknown argument \"--help\""},
        {{"--record"}, "--record needs a value"},
        {{"--record", ""}, "--record needs a value"},
        {{"--replay"}, "--replay needs a value"},
        {{"--replay", "--speed", "2"}, "--replay needs a value"},
        {{"--record", "a", "--replay", "b"}, "one of --record and --replay, once"},
        {{"--replay", "a", "--replay", "b"}, "one of --record and --replay, once"},
        {{"--record", "a", "--speed", "2"}, "--speed is for --replay"},
        {{"--speed", "2"}, "--speed is for --replay"},
        {{"--replay", "a", "--speed"}, "--speed needs a value"},
        {{"--replay", "a", "--speed", "0"}, "--speed needs a number above 0 and at most 1000, not \"0\""},
        {{"--replay", "a", "--speed", "-2"}, "--speed needs a number above 0 and at most 1000, not \"-2\""},
        {{"--replay", "a", "--speed", "1001"},
         "--speed needs a number above 0 and at most 1000, not \"1001\""},
        {{"--replay", "a", "--speed", "fast"},
         "--speed needs a number above 0 and at most 1000, not \"fast\""},
        {{"--replay", "a", "--speed", "2x"}, "--speed needs a number above 0 and at most 1000, not \"2x\""},
        {{"--replay", "a", "--speed", "inf"}, "--speed needs a number above 0 and at most 1000, not \"inf\""},
        {{"--replay", "a", "--speed", "nan"}, "--speed needs a number above 0 and at most 1000, not \"nan\""},
        {{"--replay", "a", "--speed", "2", "--speed", "3"}, "--speed given twice"},
        {{"--replay", "a", "-v"}, "unknown argument \"-v\""},
        {{"--speak", "--speak"}, "--speak given twice"},
        {{"--speak", "--speed", "2"}, "--speed is for --replay"},
        {{"--speak", "--help"}, "unknown argument \"--help\""},
        {{"--record", "--speak"}, "--record needs a value"},
    };
    for (const auto& [arguments, problem] : cases) {
        const CommandLine line = parse(arguments);
        EXPECT_EQ(line.mode, CommandLine::Mode::Refused) << problem;
        // The whole message is compared, so a change of wording in the parser must be made in this
        // table too.
        EXPECT_EQ(line.problem, problem);
    }
}

// The score file's names in the folder it is kept in, whether they exist or not; the same names elsewhere,
// and names that only look alike, are the player's.
TEST(CommandLine, ARecordingNeverTakesTheScoreFilesNames) {
    testing::TemporaryDirectory directory;
    // The working directory belongs to the whole process, so it is kept here to be put back for
    // the tests that follow.
    const std::filesystem::path before = std::filesystem::current_path();
    // The folder is real so that "replays/../DELVARO.Dat" leads through an existing directory. No
    // score file is created, so the answers can't depend on one being there.
    std::filesystem::create_directory(directory.path() / "replays");
    std::filesystem::current_path(directory.path());
    const std::string here = directory.path().string();
    // Refused are the score file's name, that name with .bak or .lock, and either the name or its
    // .bak followed by .tmp-, even with nothing after the dash. Case counts: "delvaro.dat" is
    // free.
    const struct {
        std::string recording;
        bool refused;
    } cases[] = {
        {"DELVARO.Dat", true},
        {"./DELVARO.Dat", true},
        {here + "/DELVARO.Dat", true},
        {"replays/../DELVARO.Dat", true},
        {"DELVARO.Dat.bak", true},
        {"DELVARO.Dat.lock", true},
        {"DELVARO.Dat.tmp-0123456789abcdef", true},
        {"DELVARO.Dat.bak.tmp-0123456789abcdef", true},
        {"DELVARO.Dat.tmp-", true},
        {"replays/DELVARO.Dat", false},
        {"DELVARO.Dat.replay", false},
        {"delvaro.dat", false},
        {"DELVARO.Da", false},
        {"game.replay", false},
    };
    // EXPECT, unlike ASSERT, lets the test go on after a mismatch, so the working directory is
    // still restored below.
    for (const auto& c : cases)
        EXPECT_EQ(takesAScoreFilesName(c.recording, "DELVARO.Dat"), c.refused) << c.recording;
    std::filesystem::current_path(before);
}

} // namespace
} // namespace delvaro
