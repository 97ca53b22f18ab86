// The Wayland client library's own lines on standard error, which is for the game's messages.
#pragma once

namespace delvaro::sdl {

// Where no Wayland session is (no XDG_RUNTIME_DIR, say), SDL's look for one makes the Wayland client library
// print a line of its own ("error: XDG_RUNTIME_DIR is invalid or not set in the environment.") before SDL
// moves on and the game says in its own words that there is no display. This gives the library a handler
// that drops its lines. The library stays loaded, so SDL opens that same copy and finds the handler set.
// Does nothing where the library is not installed. Call it before SDL's video starts.
void quietWaylandLog();

} // namespace delvaro::sdl
