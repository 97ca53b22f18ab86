// Fuzzes the digit form of singles with arbitrary bit patterns: short, well formed, within half a unit of
// the seventh digit of the value, in order with its neighbour, and printed with its sign position and blank.
#include "FuzzCheck.h"

#include "platform/NumberText.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using delvaro::fuzz::bitsOf;

bool isDigit(char character) {
    return character >= '0' && character <= '9';
}

// The digit form's grammar, for a value that is not negative: "0"; whole digits without a leading zero,
// then optionally a point and digits; or a point and digits; the fraction never ends in 0. Or the
// exponent form: one digit 1-9, optionally a point and digits not ending in 0, E, a sign, two or more
// digits. Counts the significant digits.
bool wellFormed(const std::string& text, int& significantDigits) {
    significantDigits = 0;
    if (text == "0") return true;
    std::size_t at = 0;
    const auto countDigits = [&](bool leadingZerosCount) {
        const std::size_t start = at;
        while (at < text.size() && isDigit(text[at])) {
            if (leadingZerosCount || significantDigits > 0 || text[at] != '0') ++significantDigits;
            ++at;
        }
        return at - start;
    };
    const std::size_t exponentAt = text.find('E');
    if (exponentAt != std::string::npos) {
        if (text.size() < 2 || text[0] < '1' || text[0] > '9') return false;
        at = 1;
        significantDigits = 1;
        if (text[at] == '.') {
            ++at;
            if (countDigits(true) == 0 || text[at - 1] == '0') return false;
        }
        if (at != exponentAt) return false;
        ++at;
        if (at >= text.size() || (text[at] != '+' && text[at] != '-')) return false;
        ++at;
        const std::size_t powerStart = at;
        while (at < text.size() && isDigit(text[at])) ++at;
        return at == text.size() && at - powerStart >= 2;
    }
    if (text[0] == '0') return false; // no 0 before the point
    const std::size_t whole = countDigits(false);
    // Zeros at the end of a whole number stand for places, not kept digits.
    std::size_t trailingZeros = 0;
    while (trailingZeros < whole && text[whole - 1 - trailingZeros] == '0') ++trailingZeros;
    if (at == text.size()) {
        significantDigits -= static_cast<int>(trailingZeros);
        return whole > 0;
    }
    if (text[at] != '.') return false;
    ++at;
    if (countDigits(false) == 0 || text.back() == '0') return false;
    return at == text.size();
}

void checkValue(float value) {
    const std::string digits = delvaro::singleDigits(value);
    const std::string printed = delvaro::singleText(value);
    const bool negative = value < 0.0F;
    DELVARO_FUZZ_CHECK(printed == (negative ? "" : " ") + digits + " ", "%s printed as [%s] for [%s]",
                       bitsOf(value).c_str(), printed.c_str(), digits.c_str());
    DELVARO_FUZZ_CHECK(digits.size() <= 13, "%s gives [%s]", bitsOf(value).c_str(), digits.c_str());

    if (std::isnan(value)) {
        DELVARO_FUZZ_CHECK(digits == "NaN", "NaN gives [%s]", digits.c_str());
        return;
    }
    if (std::isinf(value)) {
        DELVARO_FUZZ_CHECK(digits == (negative ? "-Inf" : "Inf"), "infinity gives [%s]", digits.c_str());
        return;
    }

    DELVARO_FUZZ_CHECK(negative == (!digits.empty() && digits[0] == '-'), "%s gives [%s]",
                       bitsOf(value).c_str(), digits.c_str());
    const std::string magnitude = negative ? digits.substr(1) : digits;
    int significantDigits = 0;
    DELVARO_FUZZ_CHECK(wellFormed(magnitude, significantDigits), "%s gives malformed [%s]",
                       bitsOf(value).c_str(), digits.c_str());
    DELVARO_FUZZ_CHECK(significantDigits <= 7, "%s gives [%s] with %d digits", bitsOf(value).c_str(),
                       digits.c_str(), significantDigits);

    // Read back exactly enough (a double holds any 7-digit decimal to 16 digits), the text lies within
    // half a unit of the seventh significant digit of the value: 5E-07 of it, whatever its size.
    errno = 0;
    char* end = nullptr;
    const double readBack = std::strtod(digits.c_str(), &end);
    DELVARO_FUZZ_CHECK(end == digits.c_str() + digits.size() && errno == 0, "[%s] does not read back",
                       digits.c_str());
    const double exact = static_cast<double>(value);
    DELVARO_FUZZ_CHECK(std::fabs(readBack - exact) <= 5.0000001e-7 * std::fabs(exact),
                       "%s (%.9g) gives [%s], too far", bitsOf(value).c_str(), exact, digits.c_str());

    // Whole numbers of up to 7 digits keep every digit.
    if (std::fabs(exact) < 1e7 && std::trunc(exact) == exact) {
        const std::string whole = std::to_string(static_cast<long>(exact));
        DELVARO_FUZZ_CHECK(digits == (exact == 0 ? "0" : whole), "%s gives [%s], not [%s]",
                           bitsOf(value).c_str(), digits.c_str(), whole.c_str());
    }

    // Rounding keeps the order: the next single up never reads back as a smaller number.
    const float next = std::nextafter(value, INFINITY);
    if (std::isfinite(next)) {
        const double nextBack = std::strtod(delvaro::singleDigits(next).c_str(), nullptr);
        DELVARO_FUZZ_CHECK(nextBack >= readBack, "%s gives [%s] but the next single [%s]",
                           bitsOf(value).c_str(), digits.c_str(), delvaro::singleDigits(next).c_str());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    delvaro::fuzz::ByteSource bytes(data, size);
    while (!bytes.empty()) checkValue(bytes.single());
    return 0;
}
