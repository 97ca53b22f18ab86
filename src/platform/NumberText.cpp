// The text forms of the game's numbers: seven significant digits, fixed or exponent form, sign and blanks.
#include "platform/NumberText.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace delvaro {

namespace {

constexpr int kSignificantDigits = 7;
// The widest power of ten of a last kept digit that the fixed form still shows.
constexpr int kFixedExponentLimit = 7;

// The first digits of a positive, finite value's exact decimal expansion, cut (not rounded) after `count`
// digits, and the power of ten of the first digit.
struct LeadingDigits {
    std::string digits;
    int firstPower = 0;
};

LeadingDigits leadingDigits(float value, int count) {
    // The value is a whole number m (24 bits at most) times 2^e. For e >= 0 that is a whole number, worked
    // out here by doubling; for e < 0 it is m * 5^-e / 10^-e, whose digits are those of m * 5^-e. Either way
    // every digit is the value's own, exactly, with no rounding on the way, and without printf, which the
    // browser's download would otherwise carry.
    int exponent = 0;
    const float fraction = std::frexp(value, &exponent);
    auto whole = static_cast<std::uint32_t>(std::ldexp(fraction, 24));
    exponent -= 24;
    // The whole number's decimal digits, least significant first.
    std::vector<std::uint8_t> digits;
    for (; whole != 0; whole /= 10) digits.push_back(static_cast<std::uint8_t>(whole % 10));
    const unsigned factor = exponent >= 0 ? 2 : 5;
    for (int step = 0; step < (exponent >= 0 ? exponent : -exponent); ++step) {
        unsigned carry = 0;
        for (std::uint8_t& digit : digits) {
            const unsigned product = digit * factor + carry;
            digit = static_cast<std::uint8_t>(product % 10);
            carry = product / 10;
        }
        if (carry != 0) digits.push_back(static_cast<std::uint8_t>(carry));
    }
    LeadingDigits result;
    result.firstPower = static_cast<int>(digits.size()) - 1 + (exponent < 0 ? exponent : 0);
    for (auto digit = digits.rbegin();
         digit != digits.rend() && static_cast<int>(result.digits.size()) < count; ++digit)
        result.digits += static_cast<char>('0' + *digit);
    return result;
}

std::string twoDigitPower(int power) {
    const int magnitude = power < 0 ? -power : power;
    std::string text = std::to_string(magnitude);
    if (text.size() < 2) text.insert(0, 1, '0');
    return (power < 0 ? "-" : "+") + text;
}

// The parts one after the other. Built by appending, never by putting text before a string (a literal plus a
// string), which GCC 12 in an optimised build takes for an overlapping copy and warns of (-Wrestrict).
std::string joined(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (std::string_view part : parts) text += part;
    return text;
}

} // namespace

std::string singleDigits(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Inf" : "Inf";
    if (value == 0.0F) return "0"; // -0 as well
    if (value < 0.0F) return joined({"-", singleDigits(-value)});

    // Seven digits, the eighth alone deciding whether they round up.
    LeadingDigits exact = leadingDigits(value, kSignificantDigits + 1);
    std::string digits = exact.digits.substr(0, kSignificantDigits);
    int firstPower = exact.firstPower;
    if (exact.digits.size() > static_cast<std::size_t>(kSignificantDigits) &&
        exact.digits[static_cast<std::size_t>(kSignificantDigits)] >= '5') {
        auto position = digits.size();
        while (position > 0 && digits[position - 1] == '9') digits[--position] = '0';
        if (position == 0) {
            // 9999999 carried over into 10000000: one more power of ten.
            digits.insert(0, 1, '1');
            digits.pop_back();
            ++firstPower;
        } else {
            ++digits[position - 1];
        }
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    const int kept = static_cast<int>(digits.size());
    const int lastPower = firstPower - (kept - 1);
    const int wholeDigits = kept + lastPower;
    if (lastPower >= -kFixedExponentLimit && lastPower <= kFixedExponentLimit &&
        wholeDigits <= kSignificantDigits) {
        if (wholeDigits > 0) {
            if (wholeDigits >= kept)
                return digits + std::string(static_cast<std::size_t>(wholeDigits - kept), '0');
            const auto split = static_cast<std::size_t>(wholeDigits);
            return digits.substr(0, split) + "." + digits.substr(split);
        }
        return joined({".", std::string(static_cast<std::size_t>(-wholeDigits), '0'), digits});
    }

    std::string text = digits.substr(0, 1);
    if (kept > 1) {
        text += '.';
        text += digits.substr(1);
    }
    return text + "E" + twoDigitPower(firstPower);
}

std::string singleText(float value) {
    const bool negative = value < 0.0F; // -0 prints as 0 with a blank sign
    return joined({negative ? "" : " ", singleDigits(value), " "});
}

std::string integerText(std::int16_t value) {
    const std::string digits = std::to_string(value);
    return joined({value < 0 ? "" : " ", digits, " "});
}

std::int32_t roundHalfEven(double value) {
    if (std::isnan(value)) return 0;
    constexpr double lowest = static_cast<double>(std::numeric_limits<std::int32_t>::min());
    constexpr double highest = static_cast<double>(std::numeric_limits<std::int32_t>::max());
    if (value <= lowest) return std::numeric_limits<std::int32_t>::min();
    if (value >= highest) return std::numeric_limits<std::int32_t>::max();

    // Worked out by hand so that the rounding mode of the floating-point unit never matters.
    const double below = std::floor(value);
    const double fraction = value - below;
    double rounded = below;
    if (fraction > 0.5) {
        rounded = below + 1.0;
    } else if (fraction == 0.5) {
        rounded = std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
    }
    return static_cast<std::int32_t>(rounded);
}

double floorWhole(double value) {
    return std::floor(value);
}

} // namespace delvaro
