// Key-to-screen latency: a key sent to the game's window through XTEST, until the window's pixels show it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace delvaro::bench {

struct KeyLatencies {
    // Milliseconds from sending the key to the first screenshot that differs, one sample a key.
    std::vector<double> typedDigit; // a digit echoed at the skill prompt, and the Backspace that erases it
    std::vector<double> cursorMove; // Right and Left moving the cursor on the board
    // How long one screenshot of the watched region takes: the resolution of the figures above.
    std::vector<double> grabMilliseconds;
    std::string failure; // empty when every step worked
};

// Plays the game that runs as pid on the display of DISPLAY: clears the help panel, types digits and
// Backspaces at the skill prompt, answers it, then moves the cursor right and left, samples of each kind.
KeyLatencies measureKeyLatency(pid_t pid, int samplesOfEachKind);

} // namespace delvaro::bench
