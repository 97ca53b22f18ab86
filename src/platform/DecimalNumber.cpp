// The decimal reader: one pass over the text keeps the first significant digits, then whole-number
// arithmetic of any size finds the nearest single, so no library conversion and no locale is involved.
#include "platform/DecimalNumber.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace delvaro {

namespace {

// Every point half-way between two singles has at most 113 significant digits, so the first 200 digits,
// with a mark for any non-zero digit dropped after them, round exactly as all of them would.
constexpr std::size_t kKeptDigits = 200;
// Exponents are counted up to this size, far beyond what the digits of any text could bring back into range.
constexpr std::int64_t kExponentLimit = 1'000'000'000'000'000;
// Powers of ten of the first significant digit beyond which a number is out of a single's range whatever
// its digits: 1E39 is above the largest single, and 1E-46 below half the smallest one.
constexpr std::int64_t kFirstPowerTooLarge = 39;
constexpr std::int64_t kFirstPowerTooSmall = -47;
// Whole numbers below 10^7, and powers of ten up to 10^10, are singles exactly.
constexpr std::size_t kExactSingleDigits = 7;
constexpr std::int64_t kExactSinglePowers = 10;
// A single keeps 24 bits; one more bit decides the rounding.
constexpr int kQuotientBits = 25;
// Below the normal range a single has no bit worth less than 2^-149, so the rounding bit is worth 2^-150.
constexpr int kLowestRoundingPower = 150;

bool isDigit(char character) {
    return character >= '0' && character <= '9';
}

bool isExponentLetter(char character) {
    return character == 'E' || character == 'e' || character == 'D' || character == 'd';
}

// A whole number of any size in 32-bit limbs, lowest first: just the operations the rounding needs.
class WholeNumber {
  public:
    explicit WholeNumber(std::uint32_t value) {
        if (value != 0) limbs_.push_back(value);
    }

    void multiplyAdd(std::uint32_t factor, std::uint32_t addend) {
        std::uint64_t carry = addend;
        for (std::uint32_t& limb : limbs_) {
            const std::uint64_t product = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    }

    void multiplyByPowerOfTen(int power) {
        static constexpr std::uint32_t kSmallPowers[] = {1,      10,      100,      1000,     10000,
                                                         100000, 1000000, 10000000, 100000000};
        for (; power >= 9; power -= 9) multiplyAdd(1000000000u, 0);
        if (power > 0) multiplyAdd(kSmallPowers[power], 0);
    }

    void shiftLeft(int bits) {
        const auto wholeLimbs = static_cast<std::size_t>(bits / 32);
        const int rest = bits % 32;
        if (limbs_.empty()) return;
        if (rest != 0) {
            std::uint32_t carry = 0;
            for (std::uint32_t& limb : limbs_) {
                const std::uint32_t next = limb >> (32 - rest);
                limb = (limb << rest) | carry;
                carry = next;
            }
            if (carry != 0) limbs_.push_back(carry);
        }
        limbs_.insert(limbs_.begin(), wholeLimbs, 0u);
    }

    int bitLength() const {
        if (limbs_.empty()) return 0;
        int bits = static_cast<int>(limbs_.size() - 1) * 32;
        for (std::uint32_t top = limbs_.back(); top != 0; top >>= 1) ++bits;
        return bits;
    }

    bool isZero() const { return limbs_.empty(); }

    bool atLeast(const WholeNumber& other) const {
        if (limbs_.size() != other.limbs_.size()) return limbs_.size() > other.limbs_.size();
        for (std::size_t index = limbs_.size(); index-- > 0;) {
            if (limbs_[index] != other.limbs_[index]) return limbs_[index] > other.limbs_[index];
        }
        return true;
    }

    // Only for other <= this.
    void subtract(const WholeNumber& other) {
        std::int64_t borrow = 0;
        for (std::size_t index = 0; index < limbs_.size(); ++index) {
            std::int64_t difference = std::int64_t{limbs_[index]} - borrow;
            if (index < other.limbs_.size()) difference -= other.limbs_[index];
            borrow = difference < 0 ? 1 : 0;
            limbs_[index] = static_cast<std::uint32_t>(difference + (borrow << 32));
        }
        while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
    }

  private:
    std::vector<std::uint32_t> limbs_;
};

// The single nearest to digits x 10^exponent, halves to even, where digits has no leading zero and
// droppedNonZero says that non-zero digits followed them (so the number lies a little above).
float nearestSingle(const std::string& digits, bool droppedNonZero, std::int64_t exponent,
                    DecimalRange& range) {
    const std::int64_t firstPower = exponent + static_cast<std::int64_t>(digits.size()) - 1;
    if (firstPower >= kFirstPowerTooLarge) {
        range = DecimalRange::TooLarge;
        return FLT_MAX;
    }
    if (firstPower <= kFirstPowerTooSmall) {
        range = DecimalRange::TooSmall;
        return 0.0f;
    }

#if FLT_EVAL_METHOD == 0
    // Short numbers, as the game writes them: the digits and the power of ten are both exact singles, and one
    // multiplication or division of singles rounds once, to the nearest.
    if (!droppedNonZero && digits.size() <= kExactSingleDigits && exponent >= -kExactSinglePowers &&
        exponent <= kExactSinglePowers) {
        float whole = 0.0f;
        for (char digit : digits) whole = whole * 10.0f + static_cast<float>(digit - '0');
        float power = 1.0f;
        for (std::int64_t count = exponent < 0 ? -exponent : exponent; count > 0; --count) power *= 10.0f;
        return exponent < 0 ? whole / power : whole * power;
    }
#endif

    // The number as the fraction numerator / denominator of two whole numbers.
    WholeNumber numerator(0);
    for (char digit : digits) numerator.multiplyAdd(10, static_cast<std::uint32_t>(digit - '0'));
    auto power = static_cast<int>(exponent);
    if (droppedNonZero) {
        // One more digit 1 stands for the dropped ones: no half-way point lies between the two.
        numerator.multiplyAdd(10, 1);
        --power;
    }
    WholeNumber denominator(1);
    if (power >= 0)
        numerator.multiplyByPowerOfTen(power);
    else
        denominator.multiplyByPowerOfTen(-power);

    // Scaled by 2^shift, the quotient lies between 2^24 and 2^26.
    int shift = kQuotientBits - (numerator.bitLength() - denominator.bitLength());
    if (shift > 0)
        numerator.shiftLeft(shift);
    else
        denominator.shiftLeft(-shift);
    std::uint32_t quotient = 0;
    for (int bit = kQuotientBits; bit >= 0; --bit) {
        WholeNumber part = denominator;
        part.shiftLeft(bit);
        if (numerator.atLeast(part)) {
            numerator.subtract(part);
            quotient |= 1u << bit;
        }
    }
    bool inexact = !numerator.isZero();
    if (quotient >= (1u << kQuotientBits)) {
        inexact = inexact || (quotient & 1u) != 0;
        quotient >>= 1;
        --shift;
    }
    if (shift > kLowestRoundingPower) {
        const int drop = shift - kLowestRoundingPower;
        if (drop >= kQuotientBits) {
            inexact = inexact || quotient != 0;
            quotient = 0;
        } else {
            inexact = inexact || (quotient & ((1u << drop) - 1u)) != 0;
            quotient >>= drop;
        }
        shift = kLowestRoundingPower;
    }

    std::uint32_t mantissa = quotient >> 1;
    if ((quotient & 1u) != 0 && (inexact || (mantissa & 1u) != 0)) ++mantissa;
    if (mantissa == 0) {
        range = DecimalRange::TooSmall;
        return 0.0f;
    }
    // mantissa x 2^(1 - shift), at most 2^24 x a power of two: exact in a double.
    if (std::ldexp(static_cast<double>(mantissa), 1 - shift) > static_cast<double>(FLT_MAX)) {
        range = DecimalRange::TooLarge;
        return FLT_MAX;
    }
    return std::ldexp(static_cast<float>(mantissa), 1 - shift);
}

} // namespace

DecimalNumber scanDecimalNumber(std::string_view text) {
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }

    // The number is digits x 10^exponent, with the first kKeptDigits significant digits kept.
    std::string digits;
    bool droppedNonZero = false;
    std::int64_t exponent = 0;
    std::size_t mantissaDigits = 0;
    const auto takeDigit = [&](char digit, bool afterPoint) {
        ++mantissaDigits;
        if (digits.empty() && digit == '0') {
            if (afterPoint) --exponent;
        } else if (digits.size() < kKeptDigits) {
            digits += digit;
            if (afterPoint) --exponent;
        } else {
            droppedNonZero = droppedNonZero || digit != '0';
            if (!afterPoint) ++exponent;
        }
    };
    for (; at < text.size() && isDigit(text[at]); ++at) takeDigit(text[at], false);
    if (at < text.size() && text[at] == '.') {
        for (++at; at < text.size() && isDigit(text[at]); ++at) takeDigit(text[at], true);
    }
    if (mantissaDigits == 0) return {};

    DecimalNumber number;
    number.length = at;
    if (at < text.size() && isExponentLetter(text[at])) {
        std::size_t exponentAt = at + 1;
        bool negativeExponent = false;
        if (exponentAt < text.size() && (text[exponentAt] == '+' || text[exponentAt] == '-')) {
            negativeExponent = text[exponentAt] == '-';
            ++exponentAt;
        }
        std::int64_t written = 0;
        const std::size_t exponentStart = exponentAt;
        for (; exponentAt < text.size() && isDigit(text[exponentAt]); ++exponentAt)
            written = std::min(written * 10 + (text[exponentAt] - '0'), kExponentLimit);
        if (exponentAt > exponentStart) {
            exponent += negativeExponent ? -written : written;
            number.length = exponentAt;
        }
    }

    const float magnitude =
        digits.empty() ? 0.0f : nearestSingle(digits, droppedNonZero, exponent, number.range);
    number.value = negative ? -magnitude : magnitude;
    return number;
}

} // namespace delvaro
