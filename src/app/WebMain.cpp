// DELVARO's entry point in a browser: the page has loaded the stored score file before this runs. Every
// session is recorded, for the page's "Download replay"; a replay the page was given to play is played
// back instead, on a copy of its score file, with the stored folder left as it is.
#include "Version.h"
#include "flow/Program.h"
#include "platform/Console.h"
#include "platform/Failure.h"
#include "platform/FileService.h"
#include "platform/replay/PlaybackBackend.h"
#include "platform/replay/RecordingBackend.h"
#include "platform/web/WebBackend.h"
#include "scores/GameChangesText.h"
#include "scores/ScoreFile.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace replay = delvaro::replay;
namespace web = delvaro::web;

// The folder that page.js keeps in the browser's storage.
constexpr const char* kStoredFolder = "/delvaro";
constexpr const char* kReplayTitle = "DELVARO replay";

std::string atLine(const std::string& name, int line, const std::string& what) {
    return name + ": line " + std::to_string(line) + ": " + what;
}

// The game of the player's own, written down as it goes. A replay that cannot be written is no reason not
// to play: the game then runs without it.
int playAndRecord(web::WebBackend& backend) {
    const std::string scoreFile(delvaro::kScoreFileName);
    int replayFile = -1;
    try {
        ::mkdir("/replays", 0700);
        replayFile = replay::createReplayFile(web::kSessionReplayFile);
    } catch (const replay::ReplayFileError& error) {
        delvaro::reportNotice(web::kSessionReplayFile, error.what());
        delvaro::Console console(backend);
        const int status = delvaro::runProgram(console, scoreFile);
        backend.showFinalScreen(console.screen());
        return status;
    }
    replay::RecordingBackend recorder(
        backend, replayFile, replay::readScoresAtStart(scoreFile, delvaro::kLargestScoreFile),
        std::string("recorded by delvaro ") + delvaro::kVersion + " in a browser");
    delvaro::Console console(recorder);
    const int status = delvaro::runProgram(console, scoreFile);
    recorder.finish();
    backend.showFinalScreen(console.screen());
    return status;
}

// Plays the replay back; false when it was refused before it began, after saying why.
bool playBack(web::WebBackend& backend, const std::string& name, const std::string& text) {
    replay::ReplayRead parsed = replay::parseReplay(text);
    if (!parsed.replay) {
        web::showReplayState("DELVARO",
                             "Not played: " + atLine(name, parsed.problem.line, parsed.problem.what));
        return false;
    }
    std::optional<replay::PlaybackScores> scores;
    try {
        scores.emplace(parsed.replay->scores, std::string(delvaro::kScoreFileName));
    } catch (const replay::ReplayFileError& error) {
        web::showReplayState("DELVARO", std::string("Not played: ") + error.what());
        return false;
    }
    web::showReplayState(kReplayTitle, "Playing " + name + ". Esc or Q stops it.");
    replay::PlaybackBackend playback(backend, std::move(*parsed.replay), 1);
    // Set when the replay was refused at a later line: the hold that follows shows that, not an end.
    std::optional<std::string> refusal;
    playback.onEnded = [&](const std::optional<replay::ReplayProblem>& cutShort) {
        if (refusal) {
            web::showReplayState("DELVARO replay: refused, press a key", *refusal);
            return;
        }
        const std::string line = cutShort ? atLine(name, cutShort->line, cutShort->what) + ". Press a key."
                                          : "The replay of " + name + " has ended. Press a key.";
        web::showReplayState("DELVARO replay: ended, press a key", line);
    };
    delvaro::Console console(playback);
    try {
        delvaro::runProgram(console, scores->scoreFile());
        playback.finishGame();
        playback.holdLastPicture();
    } catch (const replay::PlaybackStopped&) {
        // Stopped by the viewer, or cut short and held until a key.
    } catch (const replay::ReplayMismatch& mismatch) {
        refusal = "Refused: " + atLine(name, mismatch.line(), mismatch.what()) + ". Press a key.";
        playback.holdLastPicture();
    }
    return true;
}

// A save a closed, crashed or overtaken tab began and did not store: its changes (the line the score step
// gave the bracket) done again to the score file of the stored folder, the desktop's rule for a file
// another game saved meanwhile. False when the line is no save's or the save failed (said on standard
// error, so on the page).
bool redoSave(std::string_view changesText) {
    const std::optional<delvaro::GameChanges> changes = delvaro::parseGameChangesText(changesText);
    if (!changes) return false;
    try {
        delvaro::redoGameChanges(std::string(kStoredFolder) + "/" + std::string(delvaro::kScoreFileName),
                                 *changes);
        return true;
    } catch (const delvaro::RuntimeFailure& failure) {
        delvaro::reportSwallowedFailure("updateScoreTable", failure);
        return false;
    }
}

} // namespace

int main() {
    web::setSaveRedoer(redoSave);
    // The game keeps its score file in the current directory, as on the desktop.
    if (chdir(kStoredFolder) != 0) chdir("/");
    const delvaro::FileRead toPlay =
        delvaro::readWholeFile(web::kReplayToPlayFile, replay::kLargestReplayFile);
    int status = 0;
    {
        web::WebBackend backend;
        if (toPlay.outcome == delvaro::FileRead::Outcome::Read) {
            const delvaro::FileRead name = delvaro::readWholeFile(web::kReplayToPlayName, 1024);
            ::unlink(web::kReplayToPlayFile);
            if (playBack(backend, name.bytes.empty() ? "the replay" : name.bytes, toPlay.bytes)) {
                web::endPageReplay();
                return 0;
            }
        }
        status = playAndRecord(backend);
    }
    web::tellPageTheGameEnded();
    return status;
}
