// The game's one failure rule: a run-time failure ends the innermost running step, silently for the player.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace delvaro {

// A run-time failure of the game: a file that cannot be opened, read or written, data that ends inside a
// record. The step that catches it ends as if it had finished; what it changed before stays changed.
class RuntimeFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Thrown from any wait for the player when the window is closed or the program is told to stop.
// It is not a failure: it unwinds the whole game to the program's exit.
struct QuitRequested {};

void reportSwallowedFailure(std::string_view stepName, const RuntimeFailure& failure);
// The same one line on standard error for something the player should know of a step that did finish (a file
// kept aside, a save that landed but may not last a power cut).
void reportNotice(std::string_view stepName, std::string_view notice);

// Runs one step of the game under the failure rule: a RuntimeFailure ends the step, writes one line to
// standard error (never to the game screen) and returns normally to the caller. Only the steps that can
// fail run under it: reading the score file at start-up and the score-table step, which saves it.
template <class Step> void runStep(std::string_view stepName, Step&& step) {
    try {
        step();
    } catch (const RuntimeFailure& failure) {
        reportSwallowedFailure(stepName, failure);
    }
}

} // namespace delvaro
