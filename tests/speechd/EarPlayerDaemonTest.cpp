// A whole game played by ear through a real speech-dispatcher: the game's voice talks to a daemon of the
// test's own, whose generic output module writes each message it speaks to a file, and the player who
// only hears (support/EarPlayer.h) is given what that file says, nothing else. It wins a Beginner game by
// deduction, reading the board with the row key, and every reading is the board the screen shows.
#include "platform/speechd/SpeechDispatcherVoice.h"

#include "flow/Program.h"

#include "board/Cells.h"

#include "SpeechDaemonProcess.h"

#include "support/EarPlayer.h"
#include "support/HeadlessBackend.h"
#include "support/ScreenText.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace delvaro {
namespace {

namespace fs = std::filesystem;
using testing::EarPlayer;
using testing::HeadlessBackend;

// How long the daemon may take to say a turn's words before the test gives up: a bound on a hang.
constexpr auto kPatience = std::chrono::seconds(30);

using testing::readAll;
using testing::writeFile;

// speech-dispatcher with its own folders and configuration, whose only output module writes what it says,
// a line a message, to said.txt.
class FileSpeechDaemon {
  public:
    FileSpeechDaemon() {
        const fs::path conf = directory.path() / "conf";
        fs::create_directories(conf / "modules");
        fs::create_directories(runtime);
        fs::create_directories(directory.path() / "log");
        writeFile(conf / "speechd.conf", "LogLevel 3\n"
                                         "AudioOutputMethod \"alsa\"\n"
                                         "AudioALSADevice \"null\"\n"
                                         "AddModule \"file\" \"sd_generic\" \"file.conf\"\n"
                                         "DefaultModule \"file\"\n"
                                         "DefaultLanguage \"en\"\n");
        writeFile(conf / "modules" / "file.conf",
                  "GenericExecuteSynth \"words=\\'$DATA\\'; printf '%s\\\\n' \\\"$words\\\" >> " +
                      said.string() +
                      "\"\n"
                      // A message whole, not cut at each sentence's end as the module does for a voice.
                      "GenericDelimiters \"|\"\n"
                      "AddVoice \"en\" \"MALE1\" \"plain\"\n"
                      "GenericLanguage \"en\" \"english\" \"utf-8\"\n"
                      "GenericLanguage \"c\" \"c\" \"utf-8\"\n");
        ::setenv("SPEECHD_CMD", "/bin/false", 1);
        ::setenv("SPEECHD_ADDRESS", ("unix_socket:" + socket.string()).c_str(), 1);
        daemon = testing::spawnSpeechDaemon(directory.path(), socket, runtime);
        spawned = daemon > 0;
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (spawned && !fs::exists(socket) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    FileSpeechDaemon(const FileSpeechDaemon&) = delete;
    FileSpeechDaemon& operator=(const FileSpeechDaemon&) = delete;

    ~FileSpeechDaemon() {
        ::unsetenv("SPEECHD_ADDRESS");
        ::unsetenv("SPEECHD_CMD");
        if (!spawned) return;
        // The daemon and its module, in a process group of their own, end together.
        ::kill(-daemon, SIGKILL);
        int status = 0;
        ::waitpid(daemon, &status, 0);
    }

    bool ready() const { return spawned && fs::exists(socket); }

    testing::TemporaryDirectory directory;
    fs::path runtime = directory.path() / "run";
    fs::path socket = runtime / "speechd.sock";
    fs::path said = directory.path() / "said.txt";
    pid_t daemon = 0;
    bool spawned = false;
};

// The headless backend whose words go to the voice as well.
class VoicedBackend : public HeadlessBackend {
  public:
    explicit VoicedBackend(Voice& voice) : voice_(voice) {}
    void say(std::string_view words, SpeechKind kind) override {
        HeadlessBackend::say(words, kind);
        voice_.say(words, kind);
    }

  private:
    Voice& voice_;
};

// The lines of text from an offset of the file on, once they end with the given line, or nullopt when the
// daemon never said it.
std::optional<std::vector<std::string>> spokenUpTo(const fs::path& file, std::size_t& offset,
                                                   const std::string& lastLine) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
        const std::string text = readAll(file);
        const std::string ending = lastLine + "\n";
        if (text.size() >= offset + ending.size() &&
            text.compare(text.size() - ending.size(), ending.size(), ending) == 0) {
            std::vector<std::string> lines;
            std::istringstream in(text.substr(offset));
            for (std::string line; std::getline(in, line);) lines.push_back(line);
            offset = text.size();
            return lines;
        }
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

TEST(EarPlayerThroughSpeechDispatcher, WinsABeginnerGameHearingOnlyWhatTheDaemonSaid) {
    FileSpeechDaemon daemon;
    ASSERT_TRUE(daemon.ready()) << readAll(daemon.directory.path() / "log" / "output.txt");
    speechd::SpeechDispatcherVoice voice;
    VoicedBackend backend(voice);
    backend.setClock({9, 30, 15, 0});
    Console console{backend};
    EarPlayer player;
    CellSprites sprites;
    Screen scratch;
    makeCellSprites(scratch, sprites);
    Screen shown;
    backend.onPresent = [&shown](const Screen& screen) { shown = screen; };
    std::size_t offset = 0;
    std::size_t sentUpTo = 0;
    std::string unheard;
    int readings = 0;
    int unlike = 0;
    player.onBoardRead = [&](const EarPlayer& heard) {
        ++readings;
        // Each cell as the words said it, against the glyph the screen shows there (the cover sprite XORed
        // off once, for the cursor and for a cell the cursor left after a command).
        for (int row = 1; row <= heard.rows(); ++row) {
            for (int column = 1; column <= heard.columns(); ++column) {
                const BoardCell cell{static_cast<std::int16_t>(row), static_cast<std::int16_t>(column)};
                Screen uncovered = shown;
                const PixelPoint corner = spriteCorner(cell);
                uncovered.putSprite(corner.x, corner.y, sprites.coverSprite, PutAction::Xor);
                const TextPosition at = cellTextPosition(cell);
                const EarPlayer::Cell& said = heard.cell(row, column);
                char expected = ' ';
                if (said.shows == EarPlayer::Shows::Count) expected = static_cast<char>('0' + said.count);
                if (said.shows == EarPlayer::Shows::Marked) expected = 'X';
                if (said.shows == EarPlayer::Shows::Queried) expected = '?';
                // Magnetic Detection's M is ANDed over the cell: its own pixels are not a glyph on black.
                if (said.shows == EarPlayer::Shows::Magnetic) continue;
                const auto asDrawn = testing::cellCharacterAt(shown, at.row, at.column);
                const auto offCursor = testing::cellCharacterAt(uncovered, at.row, at.column);
                if (asDrawn != static_cast<unsigned char>(expected) &&
                    offCursor != static_cast<unsigned char>(expected))
                    ++unlike;
            }
        }
    };
    std::function<void()> turn = [&] {
        std::vector<std::string> heard;
        if (backend.said.size() > sentUpTo) {
            // The player waits until the daemon has said the turn's last words, and hears what it said.
            const auto spoken = spokenUpTo(daemon.said, offset, backend.said.back().words);
            if (!spoken) {
                unheard = backend.said.back().words;
                return;
            }
            heard = *spoken;
            sentUpTo = backend.said.size();
        }
        const std::string key = player.nextKey(heard);
        if (key.empty()) return;
        backend.addKey(key);
        backend.addAction(turn);
    };
    backend.addAction(turn);
    const testing::TemporaryDirectory scores;
    runProgram(console, scores.path() / "DELVARO.Dat");

    const std::string spoken = readAll(daemon.said);
    EXPECT_EQ(unheard, "") << "the daemon never said it; it said last:\n"
                           << spoken.substr(spoken.size() > 600 ? spoken.size() - 600 : 0);
    EXPECT_TRUE(player.puzzles().empty()) << player.puzzles().front();
    EXPECT_FALSE(player.gaveUp());
    ASSERT_EQ(player.tableRows().size(), 1u);
    EXPECT_EQ(player.tableRows()[0].substr(0, 27), "1, EAR: 1 win, 0 losses, fo");
    EXPECT_GE(readings, 4);
    EXPECT_EQ(unlike, 0);
}

} // namespace
} // namespace delvaro
