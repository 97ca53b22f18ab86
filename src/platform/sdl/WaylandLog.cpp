// The Wayland client library's lines kept off standard error.
#include "platform/sdl/WaylandLog.h"

#include <cstdarg>
#ifndef _WIN32
#include <dlfcn.h>
#endif

namespace delvaro::sdl {

#ifndef _WIN32
namespace {

// The library's types (wayland-client-core.h), declared here so the game builds without its headers.
using WaylandLogHandler = void (*)(const char* format, va_list arguments);
using SetWaylandLogHandler = void (*)(WaylandLogHandler handler);

void ignoreWaylandLog(const char*, va_list) {}

} // namespace

void quietWaylandLog() {
    void* wayland = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_GLOBAL);
    if (wayland == nullptr) return;
    if (auto* setHandler =
            reinterpret_cast<SetWaylandLogHandler>(dlsym(wayland, "wl_log_set_handler_client")))
        setHandler(ignoreWaylandLog);
}
#else
// Windows has no Wayland.
void quietWaylandLog() {}
#endif

} // namespace delvaro::sdl
