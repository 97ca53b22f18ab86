// The one line written to standard error when a step of the game ends on a run-time failure or has news for
// the player.
#include "platform/Failure.h"

#include <cstdio>
#include <string>

namespace delvaro {

void reportSwallowedFailure(std::string_view stepName, const RuntimeFailure& failure) {
    reportNotice(stepName, failure.what());
}

void reportNotice(std::string_view stepName, std::string_view notice) {
    // Always a single line, even when the text has line breaks of its own.
    std::string line = "delvaro: ";
    line += stepName;
    line += ": ";
    line += notice;
    for (char& character : line) {
        if (character == '\n' || character == '\r') character = ' ';
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace delvaro
