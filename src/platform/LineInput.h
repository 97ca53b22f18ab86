// Parsing of the lines typed at the game's prompts: text answers and numbers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace delvaro {

inline constexpr std::size_t kMaxLineLength = 255;

// A text answer: leading blanks skipped; a line starting with a double quote gives the text up to the
// closing quote (only blanks may follow it), any other line its text without trailing spaces. A comma
// outside quotes makes the line unacceptable: nullopt, and the prompt answers "Redo from start".
std::optional<std::string> parseTextAnswer(std::string_view line);

// A numeric answer: blank line 0; otherwise one decimal number (sign, digits, point, exponent with E or D),
// or &H / &O for hexadecimal and octal, with one optional type mark ! # % &, blanks around it. Text, or a
// number too large for a single, gives nullopt.
std::optional<float> parseNumberAnswer(std::string_view line);

} // namespace delvaro
