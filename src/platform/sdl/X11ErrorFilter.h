// The one X error that is no fault of the game: a wake-up message SDL sends to the game's window just after
// the window is gone. Xlib's own handler would answer it by ending the program with status 1.
#pragma once

#include <SDL.h>

namespace delvaro::sdl {

// True for the error such a late wake-up gets: BadWindow (error code 3) on SendEvent (request 25) to the
// game's window. No window (0) matches nothing.
bool isLateWakeup(int errorCode, int requestCode, unsigned long resource, unsigned long gameWindow);

// Makes the filter Xlib's error handler, before SDL opens its X connections: SDL keeps the handler it finds
// and puts it back before it closes them, which is when the late error is read. Every other error goes on
// to the handler that was there before. Call it while SDL's video is not running; calling it again changes
// nothing. Does nothing where the game is built without Xlib.
void installX11ErrorFilter();

// From now on the late wake-ups to this window are let pass, when it is an X window; any other window
// leaves the filter as it is.
void filterLateWakeupsTo(SDL_Window* window);

} // namespace delvaro::sdl
