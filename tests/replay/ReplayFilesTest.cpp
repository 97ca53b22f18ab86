// The files of a recording and a playback: a replay is made afresh and never written through a link, a
// file that is not a replay is not replaced, and a playback's score file lives in a folder of its own.
#include "platform/FileService.h"
#include "platform/replay/PlaybackBackend.h"
#include "platform/replay/RecordingBackend.h"

#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace delvaro::replay {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;

// Binary, so that carriage returns and the like come back as they are stored. A file that cannot
// be opened reads as an empty string.
std::string fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& file, const std::string& bytes) {
    // The stream is a temporary: it is closed at the end of the statement, so the bytes are in the
    // file before the next call looks at it.
    std::ofstream(file, std::ios::binary) << bytes;
}

// Takes over the descriptor and closes it. It returns nothing because the ASSERT macros need a
// void function; a failure leaves this helper but not the test that called it.
void writeAndClose(int descriptor, const std::string& bytes) {
    ASSERT_GE(descriptor, 0);
    // A write that took only part of the bytes counts as a failure too.
    ASSERT_EQ(::write(descriptor, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ASSERT_EQ(::close(descriptor), 0);
}

// Every entry of a folder by name, sorted.
std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator promises no order, and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ReplayFile, ANewReplayIsMadeWithTheUsualPermissionsAndNothingElseIsLeft) {
    TemporaryDirectory folder;
    const fs::path file = folder.path() / "game.replay";
    // The mask is fixed so that the expected mode does not depend on who runs the test: 0666
    // without the bits of 022 is 0644. It belongs to the whole process, so it is put back straight
    // after the call.
    const mode_t mask = ::umask(022);
    writeAndClose(createReplayFile(file), "DELVARO replay 1\n");
    ::umask(mask);
    EXPECT_EQ(fileBytes(file), "DELVARO replay 1\n");
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // The mask 0777 drops the file type bits that st_mode also holds.
    EXPECT_EQ(status.st_mode & 0777, 0644u);
    // A working file left beside the replay would show up as a second name.
    EXPECT_EQ(entriesOf(folder.path()), std::vector<std::string>{"game.replay"});
}

TEST(ReplayFile, AnOlderReplayIsReplacedAndALinkIsReplacedNotFollowed) {
    TemporaryDirectory folder;
    const fs::path file = folder.path() / "game.replay";
    writeFile(file, "DELVARO replay 1\nscores missing\nend\n");
    // What is there begins as a replay does, so it may be replaced. The new text is shorter than
    // the old, so leftover bytes would be noticed.
    writeAndClose(createReplayFile(file), "new");
    EXPECT_EQ(fileBytes(file), "new");

    // A link under the name, to a file that is not a replay: the link goes, the file it led to stays.
    const fs::path target = folder.path() / "DELVARO.Dat";
    // These same bytes are refused under their own name in the next test. Behind a link they do
    // not stop the recording, because the link is what gets replaced.
    writeFile(target, "\"ANN\",1,0,12,95,20,2105\r\n");
    const fs::path link = folder.path() / "linked.replay";
    fs::create_symlink(target, link);
    writeAndClose(createReplayFile(link), "recorded");
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(fileBytes(link), "recorded");
    EXPECT_EQ(fileBytes(target), "\"ANN\",1,0,12,95,20,2105\r\n");
    // And a link that leads nowhere.
    const fs::path dangling = folder.path() / "dangling.replay";
    fs::create_symlink(folder.path() / "nowhere", dangling);
    writeAndClose(createReplayFile(dangling), "recorded");
    // Creating a file through the dangling link would have made "nowhere".
    EXPECT_FALSE(fs::exists(folder.path() / "nowhere"));
    EXPECT_EQ(fileBytes(dangling), "recorded");
}

TEST(ReplayFile, WhatIsNotReplacedIsLeftAsItWas) {
    TemporaryDirectory folder;
    const fs::path scores = folder.path() / "DELVARO.Dat";
    writeFile(scores, "\"ANN\",1,0,12,95,20,2105\r\n");
    const fs::path folderNamed = folder.path() / "replays";
    fs::create_directory(folderNamed);
    const fs::path fifo = folder.path() / "pipe";
    // Opening a pipe for reading normally blocks until a writer comes, so a check that simply
    // opened it would hang the test here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path shortFile = folder.path() / "short";
    // The start of a replay's first line is not enough to count as a replay.
    writeFile(shortFile, "DELV");
    const std::vector<std::pair<fs::path, std::string>> cases = {
        {scores, "a file that is not a replay is already there, and is not replaced"},
        {shortFile, "a file that is not a replay is already there, and is not replaced"},
        {folderNamed, "Is a directory"},
        {fifo, "not a regular file, and not replaced"},
        {folder.path() / "missing" / "game.replay", "No such file or directory"},
    };
    for (const auto& [file, why] : cases) {
        try {
            ::close(createReplayFile(file));
            // Reached only if a descriptor came back instead of an exception.
            ADD_FAILURE() << file << " was replaced";
        } catch (const ReplayFileError& error) {
            EXPECT_EQ(std::string(error.what()), why) << file;
        }
    }
    EXPECT_EQ(fileBytes(scores), "\"ANN\",1,0,12,95,20,2105\r\n");
    // The list also shows that no working file stayed behind and that the folder "missing" was not
    // made.
    EXPECT_EQ(entriesOf(folder.path()),
              (std::vector<std::string>{"DELVARO.Dat", "pipe", "replays", "short"}));
}

TEST(ReplayScores, TheScoreFileAtTheStartAsTheGameWillFindIt) {
    TemporaryDirectory folder;
    const fs::path file = folder.path() / "DELVARO.Dat";
    EXPECT_EQ(readScoresAtStart(file, 100), (ScoresAtStart{ScoresAtStart::State::Missing, ""}));
    // 25 bytes, well under the limit of 100, so they come back whole. The 150 bytes further down
    // are cut to 101.
    writeFile(file, "\"ANN\",1,0,12,95,20,2105\r\n");
    EXPECT_EQ(readScoresAtStart(file, 100),
              (ScoresAtStart{ScoresAtStart::State::Present, "\"ANN\",1,0,12,95,20,2105\r\n"}));
    // One byte beyond the game's limit is kept, so that the playback's file is too large as well.
    writeFile(file, std::string(150, 'A'));
    EXPECT_EQ(readScoresAtStart(file, 100),
              (ScoresAtStart{ScoresAtStart::State::Present, std::string(101, 'A')}));
    fs::remove(file);
    // A folder under the score file's name exists but cannot be read as a file, which must be told
    // apart from Missing.
    fs::create_directory(file);
    EXPECT_EQ(readScoresAtStart(file, 100), (ScoresAtStart{ScoresAtStart::State::Unreadable, ""}));
}

TEST(ReplayScores, APlaybackPlaysOnItsOwnCopyInAFolderThatGoesWithIt) {
    using State = ScoresAtStart::State;
    for (const ScoresAtStart& scores :
         {ScoresAtStart{State::Missing, ""}, ScoresAtStart{State::Present, "\"ANN\",1,0,12,95,20,2105\r\n"},
          ScoresAtStart{State::Unreadable, ""}}) {
        // Declared outside the block so that the path can still be checked once the playback's
        // scores have been destroyed.
        fs::path folder;
        {
            PlaybackScores playback(scores, "DELVARO.Dat");
            folder = playback.scoreFile().parent_path();
            EXPECT_EQ(playback.scoreFile().filename(), "DELVARO.Dat");
            struct stat status {};
            ASSERT_EQ(::stat(folder.c_str(), &status), 0);
            // Only the owner may enter the folder.
            EXPECT_EQ(status.st_mode & 0777, 0700u);
            // What the game's read of it gives is what the recorded session's read gave.
            const FileRead read = readWholeFile(playback.scoreFile(), 1024);
            switch (scores.state) {
            case State::Missing:
                EXPECT_EQ(read.outcome, FileRead::Outcome::Missing);
                break;
            case State::Present:
                EXPECT_EQ(read.outcome, FileRead::Outcome::Read);
                EXPECT_EQ(read.bytes, scores.bytes);
                break;
            case State::Unreadable:
                EXPECT_EQ(read.outcome, FileRead::Outcome::Unreadable);
                break;
            }
            // The game's save lands there too.
            if (scores.state != State::Unreadable) replaceFile(playback.scoreFile(), "saved");
        }
        // The folder goes even when it holds a file saved after it was made.
        EXPECT_FALSE(fs::exists(folder));
    }
}

// The temporary folder, as TMPDIR names it, for as long as one lives.
class TemporaryFolderSet {
  public:
    explicit TemporaryFolderSet(const fs::path& folder) {
        if (const char* before = std::getenv("TMPDIR")) before_ = before;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    TemporaryFolderSet(const TemporaryFolderSet&) = delete;
    TemporaryFolderSet& operator=(const TemporaryFolderSet&) = delete;
    ~TemporaryFolderSet() {
        if (before_) {
            ::setenv("TMPDIR", before_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

  private:
    std::optional<std::string> before_;
};

// A playback killed part-way (SIGKILL) leaves its folder; the next playback clears it, and only the
// player's own folders that no playback still holds.
TEST(ReplayScores, TheNextPlaybackClearsTheFoldersOfKilledOnes) {
    TemporaryDirectory temporary;
    const TemporaryFolderSet set(temporary.path());
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PlaybackScores playback(ScoresAtStart{ScoresAtStart::State::Present, "\"ANN\",1,0,12,95,20,2105\r\n"},
                                "DELVARO.Dat");
        const std::string folder = playback.scoreFile().parent_path().string() + "\n";
        (void)!::write(report[1], folder.data(), folder.size());
        ::pause();
        ::_exit(0);
    }
    ::close(report[1]);
    std::string killed;
    char byte = 0;
    while (::read(report[0], &byte, 1) == 1 && byte != '\n') killed += byte;
    ::close(report[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(fs::is_directory(killed)) << killed;

    // Beside it: one a playback still holds (from another open of it, as another process's would be), a
    // link under such a name, names that only look alike, and, where the test can give it away, another
    // user's.
    const fs::path held = temporary.path() / "delvaro-replay-held00";
    const fs::path elsewhere = temporary.path() / "elsewhere";
    const fs::path link = temporary.path() / "delvaro-replay-link00";
    const fs::path alike = temporary.path() / "delvaro-replay-longer0";
    const fs::path others = temporary.path() / "delvaro-replay-other0";
    for (const fs::path& folder : {held, elsewhere, alike, others}) {
        fs::create_directory(folder);
        std::ofstream(folder / "DELVARO.Dat") << "kept";
    }
    fs::create_directory_symlink(elsewhere, link);
    const bool othersGiven = ::geteuid() == 0 && ::chown(others.c_str(), 65534, 65534) == 0;
    const int holder = ::open(held.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    {
        PlaybackScores next(ScoresAtStart{ScoresAtStart::State::Missing, ""}, "DELVARO.Dat");
        EXPECT_FALSE(fs::exists(killed));
        EXPECT_TRUE(fs::exists(held / "DELVARO.Dat"));
        EXPECT_TRUE(fs::exists(elsewhere / "DELVARO.Dat"));
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_TRUE(fs::exists(alike / "DELVARO.Dat"));
        EXPECT_TRUE(!othersGiven || fs::exists(others / "DELVARO.Dat"));
    }
    ::close(holder);
}

} // namespace
} // namespace delvaro::replay
