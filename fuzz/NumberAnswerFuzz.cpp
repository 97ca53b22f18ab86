// Fuzzes the parsing of typed numbers: any line gives a finite single or a refusal, never -0, and a plain
// decimal number gives the single that the C library reads from it.
#include "FuzzCheck.h"

#include "platform/LineInput.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

bool isBlank(char character) {
    return character == ' ' || character == '\t';
}
bool isDigit(char character) {
    return character >= '0' && character <= '9';
}

// A decimal number as a player types it: sign, digits, point and digits (at least one digit in all), an
// exponent after E or D with its own sign and digits, one type mark. Gives the same number in the C
// library's notation, or nothing when the text is not one.
std::optional<std::string> plainDecimal(std::string_view text) {
    std::string number;
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) number += text[at++];
    std::size_t mantissaDigits = 0;
    while (at < text.size() && isDigit(text[at])) number += text[at++], ++mantissaDigits;
    if (at < text.size() && text[at] == '.') {
        number += text[at++];
        while (at < text.size() && isDigit(text[at])) number += text[at++], ++mantissaDigits;
    }
    if (mantissaDigits == 0) return std::nullopt;
    if (at < text.size() && std::string_view("EeDd").find(text[at]) != std::string_view::npos) {
        number += 'e';
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) number += text[at++];
        std::size_t exponentDigits = 0;
        while (at < text.size() && isDigit(text[at])) number += text[at++], ++exponentDigits;
        if (exponentDigits == 0) return std::nullopt;
    }
    if (at < text.size() && std::string_view("!#%&").find(text[at]) != std::string_view::npos) ++at;
    if (at != text.size()) return std::nullopt;
    return number;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line = delvaro::fuzz::asText(data, size);
    const std::optional<float> answer = delvaro::parseNumberAnswer(line);
    if (answer) {
        DELVARO_FUZZ_CHECK(std::isfinite(*answer), "an answer of %g", static_cast<double>(*answer));
        DELVARO_FUZZ_CHECK(*answer != 0.0F || !std::signbit(*answer), "an answer of -0");
    }

    std::string_view text = line;
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    if (text.empty()) {
        DELVARO_FUZZ_CHECK(answer == 0.0F, "a blank line is not 0");
        return 0;
    }
    if (text.front() == '&') {
        // Hexadecimal and octal answers are whole numbers within 32 bits.
        if (answer) {
            const double value = static_cast<double>(*answer);
            DELVARO_FUZZ_CHECK(std::trunc(value) == value && std::fabs(value) <= 2147483648.0,
                               "&-answer %.9g", value);
        }
        return 0;
    }

    const std::optional<std::string> decimal = plainDecimal(text);
    if (!decimal) {
        DELVARO_FUZZ_CHECK(!answer, "text accepted as %.9g", static_cast<double>(*answer));
        return 0;
    }
    errno = 0;
    const float expected = std::strtof(decimal->c_str(), nullptr);
    if (std::isinf(expected)) {
        DELVARO_FUZZ_CHECK(!answer, "[%s] beyond a single's range accepted as %g", decimal->c_str(),
                           static_cast<double>(*answer));
        return 0;
    }
    DELVARO_FUZZ_CHECK(answer.has_value(), "[%s] refused", decimal->c_str());
    if (std::fabs(expected) < FLT_MIN) {
        // Below the normal range a number may be taken as 0 or as the denormal single.
        DELVARO_FUZZ_CHECK(*answer == 0.0F || *answer == expected, "[%s] read as %.9g, not %.9g",
                           decimal->c_str(), static_cast<double>(*answer), static_cast<double>(expected));
    } else {
        DELVARO_FUZZ_CHECK(*answer == expected, "[%s] read as %.9g, not %.9g", decimal->c_str(),
                           static_cast<double>(*answer), static_cast<double>(expected));
    }
    return 0;
}
