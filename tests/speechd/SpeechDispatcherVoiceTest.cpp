// The game's voice against a real speech-dispatcher started by the test, with its own runtime folder and
// configuration: the generic output module runs a shell line for each message, which writes the text to a
// file. A gate file holds every message until the test opens it, so that what an interruption cancels is
// still waiting when it comes.
#include "platform/speechd/SpeechDispatcherVoice.h"

#include "SpeechDaemonProcess.h"

#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace delvaro {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;

using testing::readAll;
using testing::writeFile;

// Standard error, while one lives, goes to a file of the test's. (GoogleTest's own capture flushes every
// stream of the program, libspeechd's among them, which waits on a thread stuck reading from a stopped
// daemon.)
class StandardErrorKept {
  public:
    explicit StandardErrorKept(fs::path file) : file_(std::move(file)) {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int output = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(output, STDERR_FILENO);
        ::close(output);
    }
    StandardErrorKept(const StandardErrorKept&) = delete;
    StandardErrorKept& operator=(const StandardErrorKept&) = delete;
    ~StandardErrorKept() { restore(); }
    // What went to standard error, which is then the program's own again.
    std::string text() {
        restore();
        return readAll(file_);
    }

  private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    fs::path file_;
    int saved_ = -1;
};

// How long a step of the daemon may take before the test gives up on it: a bound on a hang, not a goal.
constexpr auto kPatience = std::chrono::seconds(30);

class SpeechDispatcherVoiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const fs::path conf = directory.path() / "conf";
        fs::create_directories(conf / "modules");
        fs::create_directories(runtime);
        fs::create_directories(directory.path() / "log");
        // ALSA's null device: the module opens an audio output, which nothing here hears.
        writeFile(conf / "speechd.conf", "LogLevel 5\n"
                                         "AudioOutputMethod \"alsa\"\n"
                                         "AudioALSADevice \"null\"\n"
                                         "AddModule \"file\" \"sd_generic\" \"file.conf\"\n"
                                         "DefaultModule \"file\"\n"
                                         "DefaultLanguage \"en\"\n");
        const std::string gate = (directory.path() / "gate").string();
        const std::string started = (directory.path() / "started.txt").string();
        // The module puts the text in place of the first $DATA only, so the line keeps it in a variable.
        writeFile(conf / "modules" / "file.conf",
                  "GenericExecuteSynth \"words=\\'$DATA\\'; printf '%s\\\\n' \\\"$words\\\" >> " + started +
                      "; while [ ! -e " + gate +
                      " ]; do sleep 0.01; done; printf '%s\\\\n' \\\"$words\\\" >> " + said.string() +
                      "\"\n" +
                      "AddVoice \"en\" \"MALE1\" \"plain\"\n"
                      "GenericLanguage \"en\" \"english\" \"utf-8\"\n"
                      "GenericLanguage \"c\" \"c\" \"utf-8\"\n");

        // The library never starts a service of its own here (it would take the machine's configuration):
        // its autospawn runs a command that starts nothing.
        ::setenv("SPEECHD_CMD", "/bin/false", 1);
        // The library finds the daemon where the player's session would name it.
        ::setenv("SPEECHD_ADDRESS", ("unix_socket:" + socket.string()).c_str(), 1);
        startDaemon();
    }

    // A daemon on the test's socket, in a process group of its own; waits for its socket.
    void startDaemon() {
        fs::remove(socket);
        daemon = testing::spawnSpeechDaemon(directory.path(), socket, runtime);
        ASSERT_GT(daemon, 0);

        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!fs::exists(socket)) {
            int status = 0;
            ASSERT_EQ(waitpid(daemon, &status, WNOHANG), 0)
                << "speech-dispatcher ended: " << readAll(directory.path() / "log" / "speech-dispatcher.log");
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "speech-dispatcher made no socket";
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    void stopDaemon() {
        ::kill(-daemon, SIGKILL);
        int status = 0;
        ::waitpid(daemon, &status, 0);
        daemon = 0;
    }

    void TearDown() override {
        ::unsetenv("SPEECHD_ADDRESS");
        ::unsetenv("SPEECHD_CMD");
        if (daemon <= 0) return;
        // Whatever still waits at the gate finishes, then the daemon is asked to end, and made to.
        openGate();
        ::kill(-daemon, SIGCONT);
        ::kill(daemon, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        int status = 0;
        while (::waitpid(daemon, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(-daemon, SIGKILL);
                ::waitpid(daemon, &status, 0);
                ADD_FAILURE() << "speech-dispatcher did not end when asked";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Its module, in the same group, goes with it.
        ::kill(-daemon, SIGKILL);
    }

    // Runs the game's side on a thread of its own, and says whether it finished within the test's patience:
    // a game that waited on a stopped service would not.
    bool finishes(const std::function<void()>& game) {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::thread player([&] {
            game();
            const std::lock_guard lock(mutex);
            finished = true;
            done.notify_all();
        });
        std::unique_lock lock(mutex);
        const bool inTime = done.wait_for(lock, kPatience, [&] { return finished; });
        lock.unlock();
        // A game stuck in a call to the stopped service is let go, so that the test can end.
        if (!inTime) ::kill(-daemon, SIGCONT);
        player.join();
        return inTime;
    }

    // How many times the daemon handed its output module a message of the kind (CHAR, SPEAK).
    int messagesOfKind(const std::string& kind) {
        const std::string log = readAll(directory.path() / "log" / "speech-dispatcher.log");
        const std::string mark = "Command sent to output module: |" + kind + "\n";
        int count = 0;
        for (std::size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) ++count;
        return count;
    }

    void openGate() { writeFile(directory.path() / "gate", ""); }

    // The file's text once it ends with the given line (or what it holds when the daemon never got there).
    std::string linesUpTo(const fs::path& path, const std::string& lastLine) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        for (;;) {
            std::string text = readAll(path);
            const std::string ending = lastLine + "\n";
            if (text.size() >= ending.size() &&
                text.compare(text.size() - ending.size(), ending.size(), ending) == 0)
                return text;
            if (std::chrono::steady_clock::now() > deadline) return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    TemporaryDirectory directory;
    fs::path runtime = directory.path() / "run";
    fs::path socket = runtime / "speechd.sock";
    fs::path said = directory.path() / "said.txt";
    pid_t daemon = 0;
};

TEST_F(SpeechDispatcherVoiceTest, QueuedWordsAreAllSaidInTheirOrder) {
    openGate();
    speechd::SpeechDispatcherVoice voice;
    voice.say("DELVARO (Version 1.1, 22 January 1993)", SpeechKind::Queued);
    voice.say("Row 3, column 5: covered", SpeechKind::Queued);
    voice.say("\xC3\xBC"
              "ber",
              SpeechKind::Queued);
    voice.say("Press [H] for Help", SpeechKind::Queued);
    EXPECT_EQ(linesUpTo(said, "Press [H] for Help"), "DELVARO (Version 1.1, 22 January 1993)\n"
                                                     "Row 3, column 5: covered\n"
                                                     "\xC3\xBC"
                                                     "ber\n"
                                                     "Press [H] for Help\n");
}

TEST_F(SpeechDispatcherVoiceTest, InterruptingWordsCancelWhatIsStillBeingSaidAndWaiting) {
    speechd::SpeechDispatcherVoice voice;
    const fs::path started = directory.path() / "started.txt";
    voice.say("Row 1, column 1: covered", SpeechKind::Queued);
    // The first words are being said (held at the gate) and the next wait behind them when the cursor moves
    // on; the module is told to stop only once its synthesis has begun, so that the stop has one to end.
    ASSERT_EQ(linesUpTo(started, "Row 1, column 1: covered"), "Row 1, column 1: covered\n");
    voice.say("Row 1, column 2: covered", SpeechKind::Queued);
    voice.say("Row 1, column 3: covered", SpeechKind::Interrupting);
    // The words being said were stopped and those waiting dropped: the interrupting ones are said next.
    EXPECT_EQ(linesUpTo(started, "Row 1, column 3: covered"),
              "Row 1, column 1: covered\nRow 1, column 3: covered\n");
    openGate();
    voice.say("Uncovered: 1", SpeechKind::Queued);
    EXPECT_EQ(linesUpTo(said, "Uncovered: 1"), "Row 1, column 3: covered\nUncovered: 1\n");
}

TEST_F(SpeechDispatcherVoiceTest, ALoneCharacterTypedIsSaidAndTheWordsAfterItFollow) {
    openGate();
    speechd::SpeechDispatcherVoice voice;
    voice.say("7", SpeechKind::Interrupting);
    ASSERT_EQ(linesUpTo(said, "7"), "7\n");
    voice.say("\xC3\xA9", SpeechKind::Interrupting);
    ASSERT_EQ(linesUpTo(said, "\xC3\xA9"), "7\n\xC3\xA9\n");
    voice.say("Redo from start", SpeechKind::Queued);
    EXPECT_EQ(linesUpTo(said, "Redo from start"), "7\n\xC3\xA9\nRedo from start\n");
}

TEST_F(SpeechDispatcherVoiceTest, AServiceThatWentAwayLeavesTheGameSilentNotStopped) {
    openGate();
    speechd::SpeechDispatcherVoice voice;
    voice.say("Row 1, column 1: covered", SpeechKind::Queued);
    ASSERT_EQ(linesUpTo(said, "Row 1, column 1: covered"), "Row 1, column 1: covered\n");
    stopDaemon();
    // Writing to the closed connection neither ends the program (SIGPIPE) nor throws.
    voice.say("Row 1, column 2: covered", SpeechKind::Interrupting);
    voice.say("Uncovered: 1", SpeechKind::Queued);
    voice.say("7", SpeechKind::Queued);
    // The signal was taken, not left waiting for the next thread that lets it through.
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

TEST_F(SpeechDispatcherVoiceTest, AServiceStartedAgainIsHeardAgainOnceOnly) {
    openGate();
    auto voice = std::make_unique<speechd::SpeechDispatcherVoice>();
    voice->say("Score 1", SpeechKind::Queued);
    ASSERT_EQ(linesUpTo(said, "Score 1"), "Score 1\n");
    stopDaemon();
    startDaemon();
    if (HasFatalFailure()) return;
    // The first words after the restart find the connection gone, open it again and are said.
    voice->say("Row 2, column 2: covered", SpeechKind::Interrupting);
    voice->say("Marked", SpeechKind::Queued);
    EXPECT_EQ(linesUpTo(said, "Marked"), "Score 1\nRow 2, column 2: covered\nMarked\n");
    // A service that keeps going away is not chased: the second time, the voice is dropped with one line.
    stopDaemon();
    startDaemon();
    if (HasFatalFailure()) return;
    StandardErrorKept errors(directory.path() / "stderr");
    voice->say("Uncovered: 4", SpeechKind::Interrupting);
    voice->say("Score 2", SpeechKind::Queued);
    voice.reset();
    EXPECT_EQ(errors.text(), "delvaro: speech-dispatcher went away; the game plays on without speech\n");
    // A new voice's words come after anything the old one sent: only they are heard.
    speechd::SpeechDispatcherVoice probe;
    probe.say("Probe", SpeechKind::Queued);
    EXPECT_EQ(linesUpTo(said, "Probe"), "Score 1\nRow 2, column 2: covered\nMarked\nProbe\n");
}

// The daemon stopped (SIGSTOP) while the game talks to it, and while the game ends: the game's thread goes
// on at once every time, and one line says the speech was dropped.
TEST_F(SpeechDispatcherVoiceTest, AServiceThatStopsAnsweringNeverHoldsTheGame) {
    openGate();
    const struct {
        const char* when;
        int wordsAfter; // said after the stop, a tenth of a second apart
    } cases[] = {{"during play", 40}, {"as the game ends", 1}, {"with nothing more to say", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        auto voice = std::make_unique<speechd::SpeechDispatcherVoice>();
        const std::string mark = std::string("Before the stop ") + c.when;
        voice->say(mark, SpeechKind::Queued);
        ASSERT_NE(linesUpTo(said, mark).find(mark), std::string::npos);
        ::kill(-daemon, SIGSTOP);
        StandardErrorKept errors(directory.path() / "stderr");
        EXPECT_TRUE(finishes([&] {
            for (int word = 0; word < c.wordsAfter; ++word) {
                voice->say("Row 1, column " + std::to_string(word + 1) + ": covered",
                           SpeechKind::Interrupting);
                voice->say("Marked", SpeechKind::Queued);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            voice.reset();
        }));
        EXPECT_EQ(errors.text(),
                  c.wordsAfter == 0
                      ? ""
                      : "delvaro: speech-dispatcher stopped answering; the game plays on without "
                        "speech\n");
        ::kill(-daemon, SIGCONT);
    }
}

// A lone character is spelled, whatever its length in UTF-8; anything longer is read as words.
TEST_F(SpeechDispatcherVoiceTest, EveryLoneCharacterIsSpelledAsOne) {
    openGate();
    speechd::SpeechDispatcherVoice voice;
    const char* characters[] = {"7", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"}; // 7, é, €, a smiley
    const char* words[] = {"ab", "\xE2\x82\xAC!", "\xC3\xA9\xC3\xA9"};
    std::string expected;
    for (const char* character : characters) {
        voice.say(character, SpeechKind::Queued);
        expected += std::string(character) + "\n";
    }
    for (const char* text : words) {
        voice.say(text, SpeechKind::Queued);
        expected += std::string(text) + "\n";
    }
    ASSERT_EQ(linesUpTo(said, "\xC3\xA9\xC3\xA9"), expected);
    EXPECT_EQ(messagesOfKind("CHAR"), 4);
    EXPECT_EQ(messagesOfKind("SPEAK"), 3);
}

TEST_F(SpeechDispatcherVoiceTest, NoServiceIsToldInWordsThatSayWhatHappened) {
    stopDaemon();
    fs::remove(socket);
    const std::string spawner = (directory.path() / "spawn").string();
    writeFile(spawner, "#!/bin/sh\necho 'no audio device' >&2\nexit 1\n");
    fs::permissions(spawner, fs::perms::owner_all);
    const struct {
        const char* command;
        std::string said;
    } cases[] = {
        {"/bin/false", "speech-dispatcher: cannot connect to unix socket " + socket.string() +
                           ": No such file or directory, and starting the service failed without saying why"},
        {spawner.c_str(),
         "speech-dispatcher: cannot connect to unix socket " + socket.string() +
             ": No such file or directory, and starting the service failed: no audio device"},
    };
    for (const auto& c : cases) {
        ::setenv("SPEECHD_CMD", c.command, 1);
        try {
            speechd::SpeechDispatcherVoice voice;
            ADD_FAILURE() << "a voice without a service";
        } catch (const speechd::SpeechUnavailable& unavailable) {
            EXPECT_EQ(std::string(unavailable.what()), c.said);
        }
    }
}

// libspeechd's own words for a failed connection, and what the game says of them.
TEST(SpeechOpenFailure, IsDescribedWithoutTheLibrarysLooseEnds) {
    const struct {
        const char* library;
        const char* described;
    } cases[] = {
        {"Error: Can't connect to unix socket /run/s: No such file or directory. Autospawn: Autospawn "
         "failed. "
         "Speech Dispatcher refused to start with error code, stating this as a reason: ",
         "cannot connect to unix socket /run/s: No such file or directory, and starting the service failed "
         "without saying why"},
        {"Error: Can't connect to unix socket /run/s: Connection refused. Autospawn: Autospawn failed. "
         "Speech "
         "Dispatcher refused to start with error code, stating this as a reason: no audio device\n",
         "cannot connect to unix socket /run/s: Connection refused, and starting the service failed: no "
         "audio "
         "device"},
        {"Error: Can't connect to unix socket /run/s: Connection refused.",
         "cannot connect to unix socket /run/s: Connection refused"},
        {"", "no connection"},
    };
    for (const auto& c : cases) EXPECT_EQ(speechd::describeOpenFailure(c.library), c.described) << c.library;
}

} // namespace
} // namespace delvaro
