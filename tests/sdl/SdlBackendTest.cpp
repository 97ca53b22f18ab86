// The window's own logic, run on SDL's dummy video and audio drivers (no window, no sound card): a pause
// lasts as long as it is asked to and still takes keys, a character the font lacks rings the bell, a wait
// for a key sleeps instead of spinning, the window is presented only when the screen changed, and the clock
// reads the time of day to the hundredth.
#include "platform/sdl/SdlBackend.h"
#include "platform/sdl/BellTone.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

namespace {
// Every frame the window shows, counted here: this program's SDL_RenderPresent stands before the library's
// and hands each call on to it.
int presentedFrames = 0;
} // namespace

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
    ++presentedFrames;
    static const auto real =
        reinterpret_cast<void (*)(SDL_Renderer*)>(::dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    real(renderer);
}

namespace delvaro::sdl {
namespace {

using std::chrono::steady_clock;

class SdlBackendTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Before SDL starts.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
};

// A letter as a keyboard sends it: its key-down, then its text.
void pushLetter(char letter) {
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.state = SDL_PRESSED;
    down.key.keysym.sym = static_cast<SDL_Keycode>(letter);
    down.key.keysym.scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (letter - 'a'));
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.text[0] = letter;
    SDL_PushEvent(&down);
    SDL_PushEvent(&text);
}

double secondsSince(steady_clock::time_point start) {
    return std::chrono::duration<double>(steady_clock::now() - start).count();
}

// CPU time the calling thread has used, user and system together.
double threadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The bell's sound device: the one audio device open in this process.
SDL_AudioDeviceID openAudioDevice() {
    for (SDL_AudioDeviceID id = 1; id < 64; ++id) {
        if (SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED) return id;
    }
    return 0;
}

TEST_F(SdlBackendTest, APauseLastsAsLongAsAskedAndKeepsTheKeysTypedMeanwhile) {
    SdlBackend backend;
    const Screen screen;
    // Down to a twentieth of a second, and the explosion's one and a half seconds.
    for (const double asked : {0.05, 0.3, 1.5}) {
        SCOPED_TRACE(asked);
        KeyBuffer keys;
        // A key already waiting must neither end the pause early nor be lost.
        pushLetter('p');
        const auto start = steady_clock::now();
        backend.pauseFor(screen, keys, asked);
        const double paused = secondsSince(start);
        EXPECT_GE(paused, asked);
        // A pause ten times too long, or one waiting for something else, shows here.
        EXPECT_LT(paused, asked + 1.0);
        EXPECT_EQ(keys.pop(), "p");
        EXPECT_TRUE(keys.empty());
    }
}

TEST_F(SdlBackendTest, TheWindowIsPresentedOnlyWhenTheScreenChanged) {
    SdlBackend backend;
    Screen screen;
    KeyBuffer keys;
    const int before = presentedFrames;
    backend.pollEvents(screen, keys); // the first frame, which shows the window
    EXPECT_EQ(presentedFrames - before, 1);
    // Showing it queued the window's own events, after which the picture is drawn again once.
    backend.pollEvents(screen, keys);
    EXPECT_EQ(presentedFrames - before, 2);
    // Waits of every kind with the same screen show nothing new.
    for (int round = 0; round < 5; ++round) backend.pollEvents(screen, keys);
    backend.pauseFor(screen, keys, 0.05);
    pushLetter('k');
    backend.waitForKey(screen, keys);
    EXPECT_EQ(keys.pop(), "k");
    EXPECT_EQ(presentedFrames - before, 2);

    screen.locateText(1, 1);
    screen.printItem("x", Separator::Stay);
    backend.pollEvents(screen, keys);
    EXPECT_EQ(presentedFrames - before, 3);
    backend.pollEvents(screen, keys);
    backend.pauseFor(screen, keys, 0.05);
    EXPECT_EQ(presentedFrames - before, 3);
}

TEST_F(SdlBackendTest, ACharacterTheFontLacksRingsTheBell) {
    SdlBackend backend;
    const Screen screen;
    KeyBuffer keys;
    // The first bell opens the sound device; held paused and emptied, it keeps what comes next to count.
    backend.soundBell();
    const SDL_AudioDeviceID device = openAudioDevice();
    ASSERT_NE(device, 0u) << "no sound device opened for the bell";
    SDL_PauseAudioDevice(device, 1);
    SDL_ClearQueuedAudio(device);

    // The euro sign is not in code page 437: refused, with the bell, and no key for the game.
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "\u20AC");
    ASSERT_EQ(SDL_PushEvent(&text), 1) << SDL_GetError();
    backend.pollEvents(screen, keys);
    EXPECT_TRUE(keys.empty());
    // One tone: a quarter of a second of 16-bit mono samples at the bell's rate of 22050 a second.
    EXPECT_NEAR(SDL_GetQueuedAudioSize(device) / 2.0, 22050 * 0.25, 1.0);

    // An accepted character rings nothing.
    SDL_ClearQueuedAudio(device);
    pushLetter('e');
    backend.pollEvents(screen, keys);
    EXPECT_EQ(keys.pop(), "e");
    EXPECT_EQ(SDL_GetQueuedAudioSize(device), 0u);
}

TEST_F(SdlBackendTest, WaitingForAKeyUsesNextToNoCpu) {
    SdlBackend backend;
    const Screen screen;
    KeyBuffer keys;
    backend.pollEvents(screen, keys);

    // The key comes from another thread after a while, as a player's would.
    constexpr auto kTypedAfter = std::chrono::milliseconds(800);
    std::thread typist([&] {
        std::this_thread::sleep_for(kTypedAfter);
        pushLetter('k');
    });
    const double cpuBefore = threadCpuSeconds();
    const auto start = steady_clock::now();
    backend.waitForKey(screen, keys);
    const double waited = secondsSince(start);
    const double cpu = threadCpuSeconds() - cpuBefore;
    typist.join();

    EXPECT_EQ(keys.pop(), "k");
    EXPECT_GE(waited, 0.7) << "the wait ended before the key came";
    // A loop that polls without sleeping spends the whole wait on the CPU.
    EXPECT_LT(cpu, 0.1 * waited) << cpu << " s of CPU over a wait of " << waited << " s";
}

// A moment of the system clock: that day in UTC, at the time given in milliseconds since midnight.
std::chrono::system_clock::time_point moment(int hours, int minutes, int seconds, int milliseconds) {
    using namespace std::chrono;
    return sys_days{year{2026} / December / 21} + hours * 1h + minutes * 1min + seconds * 1s +
           milliseconds * 1ms;
}

TEST(TimeOfDayAt, ReadsTheLocalTimeToTheHundredthCutNotRounded) {
    const char* zone = std::getenv("TZ");
    const std::string savedZone = zone != nullptr ? zone : "";
    struct Case {
        const char* zone;
        int hours, minutes, seconds, milliseconds;
        TimeOfDay expected;
    } const cases[] = {
        {"UTC", 13, 45, 7, 890, {13, 45, 7, 89}},
        {"UTC", 13, 45, 7, 999, {13, 45, 7, 99}},
        {"UTC", 13, 45, 7, 19, {13, 45, 7, 1}},
        {"UTC", 13, 45, 7, 5, {13, 45, 7, 0}},
        {"UTC", 0, 0, 0, 0, {0, 0, 0, 0}},
        {"UTC", 23, 59, 59, 990, {23, 59, 59, 99}},
        // Two hours east of UTC: the local clock, past midnight already.
        {"<+02>-2", 13, 45, 7, 890, {15, 45, 7, 89}},
        {"<+02>-2", 23, 30, 0, 250, {1, 30, 0, 25}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.zone) + " " + std::to_string(test.hours) + ":" +
                     std::to_string(test.minutes) + ":" + std::to_string(test.seconds) + "." +
                     std::to_string(test.milliseconds));
        setenv("TZ", test.zone, 1);
        tzset();
        const TimeOfDay time = timeOfDayAt(moment(test.hours, test.minutes, test.seconds, test.milliseconds));
        EXPECT_EQ(time.hours, test.expected.hours);
        EXPECT_EQ(time.minutes, test.expected.minutes);
        EXPECT_EQ(time.seconds, test.expected.seconds);
        EXPECT_EQ(time.hundredths, test.expected.hundredths);
    }
    if (zone != nullptr)
        setenv("TZ", savedZone.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(WindowConstants, TheBellIsAQuarterSecondOf800Hz) {
    EXPECT_EQ(kBellSeconds, 0.25);
    EXPECT_EQ(kBellFrequency, 800);
}

} // namespace
} // namespace delvaro::sdl
