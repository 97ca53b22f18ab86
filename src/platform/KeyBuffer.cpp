// The typed-ahead keys: a ring of 15 slots, so a burst of keys during an animation is kept in order.
#include "platform/KeyBuffer.h"

#include <utility>

namespace delvaro {

bool KeyBuffer::push(Key key) {
    if (count_ == kCapacity) return false;
    keys_[(first_ + count_) % kCapacity] = std::move(key);
    ++count_;
    return true;
}

Key KeyBuffer::pop() {
    if (count_ == 0) return {};
    Key key = std::move(keys_[first_]);
    keys_[first_].clear();
    first_ = (first_ + 1) % kCapacity;
    --count_;
    return key;
}

void KeyBuffer::clear() {
    for (Key& key : keys_) key.clear();
    first_ = 0;
    count_ = 0;
}

} // namespace delvaro
