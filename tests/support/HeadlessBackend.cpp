// A backend without a window for tests: keys come from a script, the clock is set by hand.
#include "support/HeadlessBackend.h"

#include "platform/Failure.h"

#include <algorithm>

namespace delvaro::testing {

// Tests queue keys, actions and hides in one script, and the game's polls and waits take steps off
// its front through deliverOne, at most one key per call. Actions run on the way to the next key,
// so a queued clock change takes effect between the keys around it. A poll that finds the script
// empty just returns, while a wait throws QuitRequested.
void HeadlessBackend::addKey(std::string key) {
    script_.emplace_back(std::move(key));
}

void HeadlessBackend::type(std::string_view text, bool withEnter) {
    for (char character : text) addKey(std::string(1, character));
    if (withEnter) pressEnter();
}

void HeadlessBackend::addAction(Action action) {
    script_.emplace_back(std::move(action));
}

void HeadlessBackend::hideLater() {
    script_.emplace_back(Hide{});
}

void HeadlessBackend::setClockLater(TimeOfDay time) {
    addAction([this, time] { clock_ = time; });
}

std::size_t HeadlessBackend::keysLeft() const {
    return static_cast<std::size_t>(std::count_if(script_.begin(), script_.end(), [](const auto& step) {
        return std::holds_alternative<std::string>(step);
    }));
}

std::vector<std::string> HeadlessBackend::wordsSince(std::size_t count) const {
    std::vector<std::string> words;
    for (std::size_t index = count; index < said.size(); ++index) words.push_back(said[index].words);
    return words;
}

void HeadlessBackend::present(const Screen& screen) {
    ++presentCount;
    if (onPresent) onPresent(screen);
}

bool HeadlessBackend::deliverOne(KeyBuffer& keys) {
    while (!script_.empty()) {
        // The step leaves the queue before it runs, so an action may queue further steps; they
        // land at the end of the script.
        auto step = std::move(script_.front());
        script_.pop_front();
        if (auto* action = std::get_if<Action>(&step)) {
            (*action)();
            continue;
        }
        if (std::holds_alternative<Hide>(step)) {
            if (!holdsUnsavedWork) continue;
            ++hidesAskingToKeep;
            keepRequested_ = true;
            // True although no key was pushed: waitForKey then returns instead of throwing, and
            // the game learns of the request through takeKeepRequest.
            return true;
        }
        // A key the buffer refuses is dropped with a bell, yet counts as delivered.
        if (!keys.push(std::get<std::string>(std::move(step)))) soundBell();
        return true;
    }
    return false;
}

void HeadlessBackend::pollEvents(const Screen& screen, KeyBuffer& keys) {
    present(screen);
    // A key arrives only once the game has taken the one before, so scripts read like typing.
    if (keys.empty()) deliverOne(keys);
}

void HeadlessBackend::waitForKey(const Screen& screen, KeyBuffer& keys) {
    present(screen);
    if (!keys.empty()) return;
    if (!deliverOne(keys)) {
        ranOutOfKeys = true;
        throw QuitRequested{};
    }
}

void HeadlessBackend::pauseFor(const Screen& screen, KeyBuffer&, double seconds) {
    present(screen);
    pausedSeconds += seconds;
}

} // namespace delvaro::testing
