// The typed-ahead keys: order, the 15-key capacity, dropping when full and reuse of the ring.
#include "platform/KeyBuffer.h"

#include <gtest/gtest.h>

#include <string>

namespace delvaro {
namespace {

// Exercises the key queue through push, pop, size and clear, with a fresh buffer in each test.
// numberedKey turns a running index into a one-letter key, 0 giving "a" and 25 giving "z", so a
// key that comes out of order shows up as the wrong letter; callers keep the index below 26.
Key numberedKey(std::size_t index) {
    return Key(1, static_cast<char>('a' + index));
}

TEST(KeyBuffer, GivesKeysOldestFirstAndEmptyWhenNoneWait) {
    KeyBuffer keys;
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(keys.pop(), "");
    ASSERT_TRUE(keys.push("x"));
    // The length is given because the key begins with a NUL character; built from the bare literal
    // it would be empty.
    ASSERT_TRUE(keys.push(std::string("\0H", 2)));
    ASSERT_TRUE(keys.push("\r"));
    EXPECT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys.pop(), "x");
    EXPECT_EQ(keys.pop(), std::string("\0H", 2));
    EXPECT_EQ(keys.pop(), "\r");
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(keys.pop(), "");
}

TEST(KeyBuffer, HoldsFifteenKeysAndDropsTheSixteenth) {
    KeyBuffer keys;
    for (std::size_t index = 0; index < KeyBuffer::kCapacity; ++index) {
        EXPECT_TRUE(keys.push(numberedKey(index))) << "key " << index;
    }
    EXPECT_EQ(keys.size(), 15u);
    EXPECT_FALSE(keys.push("z"));
    EXPECT_EQ(keys.size(), 15u);
    for (std::size_t index = 0; index < KeyBuffer::kCapacity; ++index) {
        EXPECT_EQ(keys.pop(), numberedKey(index));
    }
    // The dropped key never turns up.
    EXPECT_EQ(keys.pop(), "");
}

TEST(KeyBuffer, KeepsOrderWhileTheRingWrapsAround) {
    KeyBuffer keys;
    std::size_t pushed = 0;
    std::size_t popped = 0;
    // Two keys in, one out, until the ring has gone round more than once.
    for (int round = 0; round < 14; ++round) {
        ASSERT_TRUE(keys.push(numberedKey(pushed++ % 26)));
        ASSERT_TRUE(keys.push(numberedKey(pushed++ % 26)));
        EXPECT_EQ(keys.pop(), numberedKey(popped++ % 26));
    }
    EXPECT_EQ(keys.size(), 14u);
    // After 14 rounds 28 keys went in and 14 came out, so this one, index 28 % 26 = 2 or "c", is
    // the fifteenth and fills the ring.
    ASSERT_TRUE(keys.push(numberedKey(pushed++ % 26)));
    EXPECT_FALSE(keys.push("z"));
    while (!keys.empty()) EXPECT_EQ(keys.pop(), numberedKey(popped++ % 26));
    EXPECT_EQ(popped, pushed);
}

TEST(KeyBuffer, ClearForgetsEveryWaitingKey) {
    KeyBuffer keys;
    for (std::size_t index = 0; index < 5; ++index) keys.push(numberedKey(index));
    keys.pop();
    keys.clear();
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(keys.pop(), "");
    // Four keys were still waiting at the clear; if their places stayed taken, only eleven of
    // these pushes would succeed.
    for (std::size_t index = 0; index < KeyBuffer::kCapacity; ++index) EXPECT_TRUE(keys.push("k"));
    EXPECT_FALSE(keys.push("k"));
}

} // namespace
} // namespace delvaro
