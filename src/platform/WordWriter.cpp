// Words written in place into a string sized once.
#include "platform/WordWriter.h"

namespace delvaro {

WordWriter& WordWriter::add(std::string_view words) noexcept {
    for (const char character : words) {
        if (length_ == text_.size()) break;
        text_[length_++] = character;
    }
    return *this;
}

WordWriter& WordWriter::add(char character) noexcept {
    if (length_ < text_.size()) text_[length_++] = character;
    return *this;
}

WordWriter& WordWriter::add(long number) noexcept {
    char digits[24];
    std::size_t count = 0;
    // Negated as unsigned, so that the lowest long, whose positive counterpart no long holds,
    // still gets its digits.
    unsigned long magnitude =
        number < 0 ? 0UL - static_cast<unsigned long>(number) : static_cast<unsigned long>(number);
    // Runs at least once, so that 0 is written as "0"; the digits come lowest first and are added
    // in reverse.
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (number < 0) digits[count++] = '-';
    while (count > 0) add(digits[--count]);
    return *this;
}

std::string WordWriter::take() {
    // Drops the unused zero bytes of the capacity.
    text_.resize(length_);
    return std::move(text_);
}

} // namespace delvaro
