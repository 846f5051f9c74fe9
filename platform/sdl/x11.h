// The X11 side of an SDL window, for x11.cpp and the SDL platform's tests. A header of its
// own, apart from sdl.h, since the X11 headers define names (None, Window...) that the
// rest of the platform must not see.
#pragma once

#include <SDL.h>
#include <X11/Xlib.h>

namespace platform {

// The X display and window of an SDL window; false when it is not on X11.
bool x11Window(SDL_Window* window, Display*& display, ::Window& xwindow);

}  // namespace platform
