// The score-table step after a lost or finished game: the name, the merge, the order, deletion and the save.
#include "scores/ScoreUpdate.h"

#include "platform/Failure.h"
#include "platform/TextLayout.h"
#include "scores/GameChangesText.h"
#include "scores/ScoreFile.h"
#include "scores/ScoreScreen.h"

#include <string>
#include <vector>

namespace delvaro {

namespace {

constexpr std::string_view kNamePrompt = "Name";

// A typed name always goes between double quotes in the file, so one holding a double quote is refused, as
// the input service refuses any other line it cannot take. (A name with one that comes from the file itself
// is kept in the bare form the reader also takes.)
std::string readPlayerName(Console& console) {
    for (;;) {
        console.showPrompt(Prompt::PlayerName);
        std::string playerName = console.inputLine(kNamePrompt);
        console.showPrompt(Prompt::None);
        if (playerName.find('"') == std::string::npos) return playerName;
        // Enter has already moved the cursor to the next row.
        console.screen().printItem("Redo from start", Separator::EndLine);
    }
}

// The save inside the backend's bracket, which a backend whose storage other processes share takes as its
// own lock around the file's lock, the read again and the rename.
void saveInBracket(Console& console, ScoreTable& table, const std::filesystem::path& file,
                   const GameChanges& changes) {
    console.beginScoreSave(gameChangesText(changes));
    try {
        saveScoreTable(table, file, changes);
    } catch (...) {
        console.endScoreSave();
        throw;
    }
    console.endScoreSave();
}

// The table at the deletion prompt, which a backend whose program may end without a word (a hidden browser
// page) asks to keep: saved as shown, as closing the window saves it. What that save wrote is not done again
// by the next one.
class TableAsShown final : public UnsavedWork {
  public:
    TableAsShown(Console& console, ScoreTable& table, const std::filesystem::path& file, GameChanges& changes)
        : console_(console), table_(table), file_(file), changes_(changes), beforeDeletions_(table) {}

    // The names typed at the prompt since the last save, which deleted their rows as the player saw them.
    std::vector<std::string> deletedNames;

    // The save of the table as it stands: the game's changes since the last save, done again to the file
    // where another game saved meanwhile.
    void save() {
        changes_.deletedRows = rowsNamed(beforeDeletions_, deletedNames);
        saveInBracket(console_, table_, file_, changes_);
        changes_.playerName.clear();
        changes_.deletedRows.clear();
        deletedNames.clear();
        beforeDeletions_ = table_;
    }

    void keep() override {
        try {
            save();
        } catch (const RuntimeFailure& failure) {
            reportSwallowedFailure("updateScoreTable", failure);
        }
    }

  private:
    Console& console_;
    ScoreTable& table_;
    const std::filesystem::path& file_;
    GameChanges& changes_;
    ScoreTable beforeDeletions_; // the rows the names deleted, as the player saw them
};

void mergeAndKeep(Console& console, ScoreTable& table, GameOutcome& outcome,
                  const std::filesystem::path& file) {
    console.screen().locateText(kNamePromptAt);
    const std::string playerName = readPlayerName(console);
    if (playerName.empty()) return;

    GameChanges changes{playerName, outcome, {}};
    const float elapsed = elapsedSeconds(outcome);
    mergeGameResult(table, playerName, outcome);
    outcome.startTime = elapsed;
    orderScoreTable(table);

    TableAsShown tableAsShown(console, table, file, changes);
    try {
        const HeldUnsavedWork held(console, tableAsShown);
        runDeletionLoop(console, table, tableAsShown.deletedNames);
    } catch (const QuitRequested&) {
        // Closing the window at the deletion prompt keeps the table as Enter would have.
        tableAsShown.keep();
        throw;
    }
    tableAsShown.save();
}

} // namespace

void updateScoreTable(Console& console, ScoreTable& table, GameOutcome& outcome,
                      const std::filesystem::path& file) {
    runStep("updateScoreTable", [&] { mergeAndKeep(console, table, outcome, file); });
}

} // namespace delvaro
