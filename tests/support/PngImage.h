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

// Compares the screen with tests/reference/<name>.png. On a mismatch, or with DELVARO_UPDATE_REFERENCES=1
// set, writes <name>-actual.png beside it (or replaces the reference when updating) and returns a
// description; an empty string means the screen matches.
std::string compareWithReference(const Screen& screen, const std::string& name);

} // namespace delvaro::testing
