// Screens as PNG files: reference images that tests compare against, and pictures to look at.
#pragma once

#include "platform/Screen.h"

#include <filesystem>
#include <optional>
#include <string>

namespace delvaro::testing {

// Writes the screen as an 8-bit palette PNG in the game's 16 colours.
void writeScreenPng(const Screen::Pixels& pixels, const std::filesystem::path& file);
// Reads a PNG written by writeScreenPng (or any 640x480 image in the palette's colours) back to colour
// numbers.
std::optional<Screen::Pixels> readScreenPng(const std::filesystem::path& file);

// Compares the screen with tests/reference/<name>.png and returns what differs; an empty string means the
// screen matches. On a mismatch the screen is written beside the reference as <name>-actual.png, and a
// stale one is removed on a match. DELVARO_UPDATE_REFERENCES, when set, writes <name>-actual.png for every
// screen compared, for a person to look at; a reference is replaced only when it names it, among names
// separated by commas (DELVARO_UPDATE_REFERENCES=board-novice,startup-help), so no picture becomes the
// expected one unseen.
std::string compareWithReference(const Screen& screen, const std::string& name);
// The same in the folder given, with the value of DELVARO_UPDATE_REFERENCES given (nullptr when unset).
std::string compareWithReference(const Screen& screen, const std::string& name,
                                 const std::filesystem::path& directory, const char* update);

} // namespace delvaro::testing
