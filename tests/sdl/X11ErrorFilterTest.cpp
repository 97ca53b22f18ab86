// Xlib's error handling as the window leaves it, on an X display of the test's own (Xvfb): a wake-up
// message that reaches the game's window after it is gone is let pass, and every other error still
// reaches the handler that was there before the game started.
#include "platform/sdl/X11ErrorFilter.h"
#include "platform/sdl/SdlBackend.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace delvaro::sdl {
namespace {

// The protocol's numbers, as the X11 protocol document gives them.
constexpr int kBadWindow = 3;
constexpr int kBadDrawable = 9;
constexpr int kSendEvent = 25;
constexpr int kMapWindow = 8;
constexpr int kDestroyWindow = 4;

TEST(LateWakeup, IsBadWindowOnSendEventToTheGamesWindowOnly) {
    constexpr unsigned long game = 0x400002;
    struct Case {
        const char* what;
        int errorCode;
        int requestCode;
        unsigned long resource;
        unsigned long gameWindow;
        bool late;
    } const cases[] = {
        {"a wake-up to the game's window, gone", kBadWindow, kSendEvent, game, game, true},
        {"a message to another window", kBadWindow, kSendEvent, 0x400003, game, false},
        {"another request on the game's window", kBadWindow, kMapWindow, game, game, false},
        {"the window destroyed twice", kBadWindow, kDestroyWindow, game, game, false},
        {"another error of SendEvent", kBadDrawable, kSendEvent, game, game, false},
        {"no game window known", kBadWindow, kSendEvent, 0, 0, false},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(isLateWakeup(test.errorCode, test.requestCode, test.resource, test.gameWindow), test.late)
            << test.what;
    }
}

// An Xvfb server for the tests of this file; it picks a free display number itself.
class X11ErrorFilterTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const std::string fd = std::to_string(fds[1]);
        const char* arguments[] = {"Xvfb",    "-displayfd", fd.c_str(),    "-nolisten", "tcp",
                                   "-screen", "0",          "1024x768x24", nullptr};
        ASSERT_EQ(posix_spawnp(&server, "Xvfb", nullptr, nullptr, const_cast<char**>(arguments), environ), 0);
        close(fds[1]);
        std::string number;
        pollfd ready{fds[0], POLLIN, 0};
        char character = 0;
        while (poll(&ready, 1, 20000) == 1 && read(fds[0], &character, 1) == 1 && character != '\n')
            number += character;
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        setenv("DISPLAY", (":" + number).c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    static void TearDownTestSuite() {
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
    }
    static pid_t server;
};
pid_t X11ErrorFilterTest::server = 0;

struct SeenError {
    int errorCode;
    int requestCode;
    unsigned long resource;
    bool operator==(const SeenError&) const = default;
};
std::vector<SeenError> seenErrors;

// Stands for the handler a program has before the game's: Xlib's own would end the program.
int recordError(Display*, XErrorEvent* error) {
    seenErrors.push_back({error->error_code, error->request_code, error->resourceid});
    return 0;
}

// The top-level window of that name, or 0.
unsigned long windowNamed(Display* display, const char* name) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    unsigned long found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return 0;
    for (unsigned int index = 0; index < count && found == 0; ++index) {
        char* title = nullptr;
        if (XFetchName(display, children[index], &title) != 0 && title != nullptr) {
            if (std::strcmp(title, name) == 0) found = children[index];
            XFree(title);
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

// A wake-up message like SDL's, sent and waited for, so any error it gets is handled before this returns.
void sendWakeup(Display* display, unsigned long window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_SDL_WAKEUP", False);
    event.xclient.format = 8;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

// A window of the test's own connection, destroyed again: a window id that names nothing any more.
unsigned long goneWindow(Display* display) {
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(display, window);
    XSync(display, False);
    return window;
}

TEST_F(X11ErrorFilterTest, ALateWakeupToTheClosedWindowPassesAndEveryOtherErrorGoesOn) {
    XSetErrorHandler(recordError);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    seenErrors.clear();
    unsigned long gameWindow = 0;
    {
        SdlBackend backend;
        const Screen screen;
        KeyBuffer keys;
        backend.pollEvents(screen, keys);
        gameWindow = windowNamed(display, "DELVARO");
        ASSERT_NE(gameWindow, 0u) << "the game's window is not on the display";

        // While SDL runs, its own handler stands in between and hands errors on to the one it found.
        const unsigned long other = goneWindow(display);
        sendWakeup(display, other);
        EXPECT_EQ(seenErrors, (std::vector<SeenError>{{kBadWindow, kSendEvent, other}}));
        seenErrors.clear();
    }

    // SDL_Quit put back the handler it found, the filter; the window is gone. A wake-up to it passes.
    sendWakeup(display, gameWindow);
    EXPECT_TRUE(seenErrors.empty()) << "the late wake-up reached the previous handler";

    // Anything else goes on: another request on the gone window, a message to another gone window.
    XMapWindow(display, gameWindow);
    XSync(display, False);
    const unsigned long other = goneWindow(display);
    sendWakeup(display, other);
    EXPECT_EQ(seenErrors, (std::vector<SeenError>{{kBadWindow, kMapWindow, gameWindow},
                                                  {kBadWindow, kSendEvent, other}}));

    XCloseDisplay(display);
    XSetErrorHandler(nullptr);
}

} // namespace
} // namespace delvaro::sdl
