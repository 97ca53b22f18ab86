// Keys typed ahead of the game, kept like the PC's keyboard buffer: 15 keys, oldest first.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace delvaro {

// A key in the PC form: one character, or character 0 followed by the key's scan code.
using Key = std::string;

class KeyBuffer {
  public:
    static constexpr std::size_t kCapacity = 15;

    // Adds a key; false when the buffer is full and the key was dropped (the caller rings the bell).
    bool push(Key key);
    // Takes the oldest key; empty when none is waiting.
    Key pop();
    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }
    void clear();

  private:
    std::array<Key, kCapacity> keys_{};
    std::size_t first_ = 0;
    std::size_t count_ = 0;
};

} // namespace delvaro
