// SDL ends each wait for an event by sending a wake-up message to the window over a second X connection of
// its own, also when the event came from X itself. Nothing orders that connection against the one that
// destroys the window when the game ends, so the server may take the last wake-up after the window is gone
// and answer it with BadWindow, which Xlib reads when SDL_Quit closes that connection. The message had
// nothing left to wake: that one error is let pass, every other one goes where it went before.
#include "platform/sdl/X11ErrorFilter.h"

#if DELVARO_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <atomic>
#endif

namespace delvaro::sdl {

namespace {

constexpr int kBadWindow = 3;
constexpr int kSendEvent = 25;

} // namespace

bool isLateWakeup(int errorCode, int requestCode, unsigned long resource, unsigned long gameWindow) {
    return gameWindow != 0 && errorCode == kBadWindow && requestCode == kSendEvent && resource == gameWindow;
}

#if DELVARO_HAVE_X11

static_assert(kBadWindow == BadWindow && kSendEvent == X_SendEvent);

namespace {

XErrorHandler previousHandler = nullptr;
// Read by the handler, which runs on whichever thread called into Xlib.
std::atomic<unsigned long> gameWindow{0};

int filterError(Display* display, XErrorEvent* error) {
    if (isLateWakeup(error->error_code, error->request_code, error->resourceid, gameWindow.load())) return 0;
    return previousHandler != nullptr ? previousHandler(display, error) : 0;
}

} // namespace

void installX11ErrorFilter() {
    // XSetErrorHandler answers with the handler it replaces, Xlib's default when none was set.
    const XErrorHandler replaced = XSetErrorHandler(filterError);
    if (replaced != filterError) previousHandler = replaced;
}

void filterLateWakeupsTo(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return;
    if (info.subsystem == SDL_SYSWM_X11) gameWindow.store(info.info.x11.window);
}

#else

void installX11ErrorFilter() {}

void filterLateWakeupsTo(SDL_Window*) {}

#endif

} // namespace delvaro::sdl
