// Words put together in a string sized once and written into in place. In the browser every call that may
// throw, made where something waits to be destroyed, is a trip out of the module and back, and costs code
// besides: words joined with operator+ make one such call a piece, so the game's own words are written
// through this instead.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace delvaro {

class WordWriter {
  public:
    // Room for the longest words the caller can write; whatever goes beyond it is left out.
    explicit WordWriter(std::size_t capacity) : text_(capacity, '\0') {}

    WordWriter& add(std::string_view words) noexcept;
    WordWriter& add(char character) noexcept;
    // A whole number in decimal, "-" before a negative one.
    WordWriter& add(long number) noexcept;
    WordWriter& add(int number) noexcept { return add(static_cast<long>(number)); }

    bool empty() const noexcept { return length_ == 0; }
    std::size_t size() const noexcept { return length_; }
    // The words written, the string given up.
    std::string take();

  private:
    std::string text_;
    std::size_t length_ = 0;
};

} // namespace delvaro
