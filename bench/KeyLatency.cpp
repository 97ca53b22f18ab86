// The keys go in through XTEST, as a keyboard's would, and the window's pixels are read back with
// XGetImage of just the region the key changes, in a tight loop: each read is one round trip to the X
// server, a fraction of a millisecond, so the figures resolve to about that.
#include "KeyLatency.h"

#include "BenchSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <thread>

namespace delvaro::bench {

namespace {

struct Region {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool empty() const { return width <= 0 || height <= 0; }
};

// Xlib's default handler ends the process; a window that goes away mid-read is reported instead.
int ignoreXError(Display*, XErrorEvent*) {
    return 0;
}

class Watcher {
  public:
    Watcher(Display* display, Window window) : display_(display), window_(window) {}

    // The region's pixels as raw bytes; empty when the window cannot be read.
    std::vector<char> grab(const Region& region) {
        XImage* image = XGetImage(display_, window_, region.x, region.y, static_cast<unsigned>(region.width),
                                  static_cast<unsigned>(region.height), AllPlanes, ZPixmap);
        if (image == nullptr) return {};
        std::vector<char> bytes(
            image->data, image->data + static_cast<std::ptrdiff_t>(image->bytes_per_line) * image->height);
        XDestroyImage(image);
        return bytes;
    }

    // The smallest region holding every pixel that differs between two grabs of the whole window.
    Region difference(const Region& whole, const std::vector<char>& before, const std::vector<char>& after) {
        if (before.size() != after.size() || before.empty()) return {};
        const std::size_t rowBytes = before.size() / static_cast<std::size_t>(whole.height);
        const std::size_t pixelBytes = rowBytes / static_cast<std::size_t>(whole.width);
        int left = whole.width, right = -1, top = whole.height, bottom = -1;
        for (int y = 0; y < whole.height; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * rowBytes;
            for (int x = 0; x < whole.width; ++x) {
                const std::size_t at = row + static_cast<std::size_t>(x) * pixelBytes;
                if (std::memcmp(&before[at], &after[at], pixelBytes) == 0) continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        if (right < 0) return {};
        return {left, top, right - left + 1, bottom - top + 1};
    }

    void sendKey(KeySym symbol) {
        const KeyCode code = XKeysymToKeycode(display_, symbol);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        XFlush(display_);
    }

    // Milliseconds from sending the key until the region differs from how it looked before; -1 when it
    // has not changed within the time allowed.
    double timeKey(KeySym symbol, const Region& region, std::chrono::milliseconds allowed) {
        const std::vector<char> before = grab(region);
        if (before.empty()) return -1;
        const auto sent = SteadyClock::now();
        sendKey(symbol);
        const auto giveUp = sent + allowed;
        while (SteadyClock::now() < giveUp) {
            const auto from = SteadyClock::now();
            const std::vector<char> now = grab(region);
            const auto to = SteadyClock::now();
            if (timing_) grabs_.push_back(std::chrono::duration<double, std::milli>(to - from).count());
            if (now.empty()) return -1;
            if (now != before) return std::chrono::duration<double, std::milli>(to - sent).count();
        }
        return -1;
    }

    // Sends the key, waits for the whole window to change and settle, and returns where it changed.
    Region calibrate(KeySym symbol, const Region& whole) {
        const std::vector<char> before = grab(whole);
        // Reads of the whole window are slower than the samples' and say nothing of their resolution.
        timing_ = false;
        const double took = timeKey(symbol, whole, std::chrono::milliseconds(1500));
        timing_ = true;
        if (took < 0) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return difference(whole, before, grab(whole));
    }

    std::vector<double>& grabs() { return grabs_; }

  private:
    Display* display_;
    Window window_;
    // Times of the reads of sample regions, for the figures' resolution.
    std::vector<double> grabs_;
    bool timing_ = true;
};

// The top-level window whose _NET_WM_PID is pid, searched through the whole tree.
Window findWindowOf(Display* display, Window parent, pid_t pid) {
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    if (pidAtom == None) return 0;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, parent, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data != nullptr) {
        const bool match = format == 32 && items == 1 &&
                           *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid);
        XFree(data);
        if (match) return parent;
    }
    Window root = 0, grandParent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, parent, &root, &grandParent, &children, &count) != 0) {
        for (unsigned int index = 0; index < count && found == 0; ++index) {
            found = findWindowOf(display, children[index], pid);
        }
        if (children != nullptr) XFree(children);
    }
    return found;
}

Region grow(const Region& region, int margin, const Region& whole) {
    const int left = std::max(whole.x, region.x - margin);
    const int top = std::max(whole.y, region.y - margin);
    const int right = std::min(whole.x + whole.width, region.x + region.width + margin);
    const int bottom = std::min(whole.y + whole.height, region.y + region.height + margin);
    return {left, top, right - left, bottom - top};
}

} // namespace

KeyLatencies measureKeyLatency(pid_t pid, int samplesOfEachKind) {
    KeyLatencies result;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        result.failure = "cannot open the display";
        return result;
    }
    XSetErrorHandler(ignoreXError);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor) == 0) {
        result.failure = "the X server has no XTEST";
        XCloseDisplay(display);
        return result;
    }

    Window window = 0;
    for (int attempt = 0; attempt < 100 && window == 0; ++attempt) {
        window = findWindowOf(display, DefaultRootWindow(display), pid);
        if (window == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XWindowAttributes attributes{};
    if (window == 0 || XGetWindowAttributes(display, window, &attributes) == 0) {
        result.failure = "cannot find the game's window";
        XCloseDisplay(display);
        return result;
    }
    const Region whole{0, 0, attributes.width, attributes.height};
    // Without a window manager nobody gives the window the keyboard: it is given directly.
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    Watcher watcher(display, window);
    std::mt19937 generator(20240601u);
    std::uniform_int_distribution<int> gap(10, 30);
    // Samples of two keys taken in turn, each undoing the other, with a pause of uneven length between
    // them so they do not fall in step with anything periodic.
    auto sampleKeys = [&](KeySym first, KeySym second, const Region& region, std::vector<double>& into) {
        for (int index = 0; index < samplesOfEachKind; ++index) {
            std::this_thread::sleep_for(std::chrono::milliseconds(gap(generator)));
            const double took =
                watcher.timeKey(index % 2 == 0 ? first : second, region, std::chrono::seconds(1));
            if (took < 0) {
                result.failure = "a key showed no effect within 1 s";
                return false;
            }
            into.push_back(took);
        }
        return true;
    };

    // The help panel's prompt first: Enter clears it and the skill prompt waits.
    if (watcher.calibrate(XK_Return, whole).empty()) {
        result.failure = "Enter at the help panel changed nothing";
    } else {
        // A digit typed at the skill prompt is echoed; Backspace erases it again. The region is where the
        // echo appeared.
        const Region echo = watcher.calibrate(XK_2, whole);
        if (echo.empty()) {
            result.failure = "a digit at the skill prompt was not echoed";
        } else if (sampleKeys(XK_BackSpace, XK_2, grow(echo, 2, whole), result.typedDigit)) {
            // The answer left standing is 2 (or nothing, which means the same): the Novice board.
            if (watcher.calibrate(XK_Return, whole).empty()) {
                result.failure = "Enter at the skill prompt changed nothing";
            } else {
                // The cursor moves one cell; the region covers both cells it moves between. At the board's
                // right edge Right does nothing, and the pair starts with Left instead.
                KeySym away = XK_Right, back = XK_Left;
                Region cells = watcher.calibrate(away, whole);
                if (cells.empty()) {
                    std::swap(away, back);
                    cells = watcher.calibrate(away, whole);
                }
                if (cells.empty()) {
                    result.failure = "the arrows did not move the cursor";
                } else {
                    sampleKeys(back, away, grow(cells, 2, whole), result.cursorMove);
                }
            }
        }
    }
    result.grabMilliseconds = std::move(watcher.grabs());
    XCloseDisplay(display);
    return result;
}

} // namespace delvaro::bench
