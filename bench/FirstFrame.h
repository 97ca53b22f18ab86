// A program's first frame seen from outside: the moment the X server puts a picture into its window.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

namespace delvaro::bench {

struct FirstPicture {
    // When the X server told of the drawing that put the picture there; nothing when none came.
    std::optional<std::chrono::steady_clock::time_point> shown;
    // Why none came: the program ended first (and has been waited for), or the deadline passed.
    std::string problem;
    bool ended = false;
};

// Watches the display of DISPLAY for new top-level windows and for what is drawn into them (the DAMAGE
// extension). Made before the program starts, so that its window is seen from the moment it is created.
class FirstFrameWatch {
  public:
    // Exits the benchmark with a message when the display cannot be opened or has no DAMAGE extension.
    FirstFrameWatch();
    FirstFrameWatch(const FirstFrameWatch&) = delete;
    FirstFrameWatch& operator=(const FirstFrameWatch&) = delete;
    ~FirstFrameWatch();

    // Waits until a window of the process shows a picture that is not all black.
    FirstPicture waitForPicture(pid_t pid, std::chrono::steady_clock::time_point deadline);

  private:
    bool belongsTo(Window window, pid_t pid);
    bool showsAPicture(Window window);

    Display* display_ = nullptr;
    int damageEventBase_ = 0;
};

} // namespace delvaro::bench
