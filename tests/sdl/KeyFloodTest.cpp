// A flood of keys queued in SDL at once: the window takes them all in, keeps the first 15 as the PC's
// keyboard buffer would, and the bell for the dropped ones queues no more than one tone behind the one
// sounding. Runs on SDL's dummy video and audio drivers: no window, no sound card.
#include "platform/sdl/BellTone.h"
#include "platform/sdl/SdlBackend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace delvaro::sdl {
namespace {

constexpr int kFloodKeys = 10000;

class KeyFloodTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Before SDL starts: the flood needs no display and no sound card.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
};

SDL_Event keyDown(SDL_Keycode sym, SDL_Scancode scancode) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = sym;
    event.key.keysym.scancode = scancode;
    return event;
}

SDL_Event textInput(const std::string& utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::strncpy(event.text.text, utf8.c_str(), sizeof event.text.text - 1);
    return event;
}

// Queues kFloodKeys keys as a keyboard sends them: a letter as its key-down followed by its text, the
// Down key as a key-down alone. Returns the keys in the order queued.
std::vector<Key> queueFlood() {
    std::vector<Key> queued;
    for (int index = 0; index < kFloodKeys; ++index) {
        if (index % 4 == 3) {
            SDL_Event down = keyDown(SDLK_DOWN, SDL_SCANCODE_DOWN);
            EXPECT_EQ(SDL_PushEvent(&down), 1) << SDL_GetError();
            queued.push_back(Key{'\0', 'P'});
        } else {
            const char letter = static_cast<char>('a' + index % 26);
            SDL_Event down = keyDown(static_cast<SDL_Keycode>(letter),
                                     static_cast<SDL_Scancode>(SDL_SCANCODE_A + index % 26));
            SDL_Event text = textInput(std::string(1, letter));
            EXPECT_EQ(SDL_PushEvent(&down), 1) << SDL_GetError();
            EXPECT_EQ(SDL_PushEvent(&text), 1) << SDL_GetError();
            queued.push_back(Key(1, letter));
        }
    }
    return queued;
}

// Key and text events still in SDL's queue; the window's own events (shown, exposed) do not count.
int waitingKeyEvents() {
    SDL_PumpEvents();
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_TEXTINPUT);
}

// The bell's sound device: the one audio device open in this process.
SDL_AudioDeviceID openAudioDevice() {
    for (SDL_AudioDeviceID id = 1; id < 64; ++id) {
        if (SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED) return id;
    }
    return 0;
}

TEST_F(KeyFloodTest, EveryWayOfTakingKeysDrainsTheFloodAndKeepsTheFirstFifteen) {
    SdlBackend backend;
    const Screen screen;
    struct Case {
        const char* name;
        std::function<void(KeyBuffer&)> takeKeys;
    } const cases[] = {
        {"a poll for keys", [&](KeyBuffer& keys) { backend.pollEvents(screen, keys); }},
        {"a wait for a key", [&](KeyBuffer& keys) { backend.waitForKey(screen, keys); }},
        {"an animation frame", [&](KeyBuffer& keys) { backend.pauseFor(screen, keys, 0.0); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::vector<Key> queued = queueFlood();
        ASSERT_GE(waitingKeyEvents(), kFloodKeys);

        KeyBuffer keys;
        test.takeKeys(keys);
        EXPECT_EQ(waitingKeyEvents(), 0) << "events left behind in SDL's queue";
        ASSERT_EQ(keys.size(), 15u);
        for (std::size_t index = 0; index < 15; ++index) {
            EXPECT_EQ(keys.pop(), queued[index]) << "key " << index;
        }
    }
}

TEST_F(KeyFloodTest, TheBellForDroppedKeysQueuesAtMostOneToneBehindTheOneSounding) {
    SdlBackend backend;
    const Screen screen;
    // The first bell opens the sound device; held paused from then on, it plays nothing away, so what
    // the flood queues stays to be counted.
    backend.soundBell();
    const SDL_AudioDeviceID device = openAudioDevice();
    ASSERT_NE(device, 0u) << "no sound device opened for the bell";
    SDL_PauseAudioDevice(device, 1);
    const Uint32 before = SDL_GetQueuedAudioSize(device);
    ASSERT_GT(before, 0u);

    queueFlood();
    KeyBuffer keys;
    backend.pollEvents(screen, keys);
    ASSERT_EQ(keys.size(), 15u);

    // Nearly 10,000 keys were dropped with the bell; one more tone was queued for all of them. A tone of
    // the bell at the highest usual rate, 16-bit mono, bounds what one tone can be.
    const Uint32 after = SDL_GetQueuedAudioSize(device);
    const auto longestTone = static_cast<Uint32>(makeBellTone(48000).size() * sizeof(std::int16_t));
    EXPECT_GT(after, before) << "the dropped keys rang no bell";
    EXPECT_LE(after - before, longestTone);
    EXPECT_LE(after, 2 * longestTone);
}

} // namespace
} // namespace delvaro::sdl
