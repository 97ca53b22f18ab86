// The X server reports every new child of the root window (a top-level window, with no window manager) and,
// through a DAMAGE object made for each, every drawing into it. The first drawing after which the window
// of the program under measurement holds something other than black is its first frame; the time is taken
// as the report arrives, and the picture is read back only afterwards, to check it.
#include "FirstFrame.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace delvaro::bench {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A window that goes away while it is being looked at is no reason to end the benchmark.
int ignoreXError(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

FirstFrameWatch::FirstFrameWatch() : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) {
        std::fputs("cannot open the display to watch for the first frame\n", stderr);
        std::exit(1);
    }
    int errorBase = 0;
    if (XDamageQueryExtension(display_, &damageEventBase_, &errorBase) == 0) {
        std::fputs("the X server has no DAMAGE extension to watch for the first frame with\n", stderr);
        std::exit(1);
    }
    XSetErrorHandler(ignoreXError);
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, False);
}

FirstFrameWatch::~FirstFrameWatch() {
    // Closing the connection frees the DAMAGE objects with it.
    XCloseDisplay(display_);
}

bool FirstFrameWatch::belongsTo(Window window, pid_t pid) {
    const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", True);
    if (pidAtom == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                           &after, &data) != Success ||
        data == nullptr) {
        return false;
    }
    const bool match = format == 32 && items == 1 &&
                       *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid);
    XFree(data);
    return match;
}

bool FirstFrameWatch::showsAPicture(Window window) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return false;
    XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    // Any pixel with a colour; the bytes beyond the colour's bits may hold anything.
    const unsigned long colourBits = image->red_mask | image->green_mask | image->blue_mask;
    bool lit = false;
    if (image->bits_per_pixel == 32 && colourBits != 0) {
        for (int y = 0; y < image->height && !lit; ++y) {
            const char* row = image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line;
            for (int x = 0; x < image->width && !lit; ++x) {
                std::uint32_t pixel = 0;
                std::memcpy(&pixel, row + static_cast<std::ptrdiff_t>(x) * 4, sizeof pixel);
                lit = (pixel & colourBits) != 0;
            }
        }
    } else {
        for (int y = 0; y < image->height && !lit; ++y) {
            for (int x = 0; x < image->width && !lit; ++x) lit = XGetPixel(image, x, y) != 0;
        }
    }
    XDestroyImage(image);
    return lit;
}

FirstPicture FirstFrameWatch::waitForPicture(pid_t pid, SteadyClock::time_point deadline) {
    FirstPicture result;
    const Window root = DefaultRootWindow(display_);
    for (;;) {
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            const auto arrived = SteadyClock::now();
            if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
                XDamageCreate(display_, event.xcreatewindow.window, XDamageReportNonEmpty);
            } else if (event.type == damageEventBase_ + XDamageNotify) {
                const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
                // Emptied, so that the next drawing is reported again.
                XDamageSubtract(display_, damage.damage, None, None);
                if (belongsTo(damage.drawable, pid) && showsAPicture(damage.drawable)) {
                    result.shown = arrived;
                    return result;
                }
            }
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            result.problem = "ended before its first frame (status " + std::to_string(status) + ")";
            result.ended = true;
            return result;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
        if (left.count() <= 0) {
            result.problem = "showed no frame in time";
            return result;
        }
        // Woken by the next report at once; every few milliseconds otherwise, to see whether the program
        // is still there.
        pollfd connection{ConnectionNumber(display_), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(std::min<long long>(left.count(), 5)));
    }
}

} // namespace delvaro::bench
