// What the fuzz targets share: a check that stops the run with a message, and readers of the fuzzer's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace delvaro::fuzz {

// A broken invariant is a crash for libFuzzer, which then keeps the input that caused it.
#define DELVARO_FUZZ_CHECK(condition, ...)                                                                   \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);               \
            std::fprintf(stderr, __VA_ARGS__);                                                               \
            std::fputc('\n', stderr);                                                                        \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Hands out the fuzzer's bytes front to back; zeros once they run out.
class ByteSource {
  public:
    ByteSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return position_ >= size_; }
    std::uint8_t byte() { return empty() ? std::uint8_t{0} : data_[position_++]; }
    float single() {
        std::uint32_t bits = 0;
        for (int shift = 0; shift < 32; shift += 8) bits |= static_cast<std::uint32_t>(byte()) << shift;
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // Up to `longest` bytes, as many as the next byte says.
    std::string text(std::size_t longest) {
        std::size_t length = byte() % (longest + 1);
        std::string result;
        while (length-- > 0 && !empty()) result += static_cast<char>(byte());
        return result;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// The name a score file holds for a name, by the writer's rule: unchanged between quotes when it has no
// double quote, line break or Ctrl-Z; unchanged and bare when it has a double quote but nothing the bare form
// drops or ends at; otherwise with each double quote made an apostrophe and each line break or Ctrl-Z a
// space.
inline std::string nameAsWritten(const std::string& name) {
    const bool quotable = name.find_first_of("\"\r\n\x1a") == std::string::npos;
    const bool bare = !name.empty() && name.find_first_of(",\r\n\x1a") == std::string::npos &&
                      name.front() != ' ' && name.front() != '\t' && name.front() != '"' &&
                      name.back() != ' ';
    if (quotable || bare) return name;
    std::string written;
    for (char byte : name) {
        if (byte == '"')
            written += '\'';
        else if (byte == '\r' || byte == '\n' || byte == '\x1a')
            written += ' ';
        else
            written += byte;
    }
    return written;
}

// The bytes of a value, for messages.
inline std::string bitsOf(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08x", bits);
    return buffer;
}

} // namespace delvaro::fuzz
