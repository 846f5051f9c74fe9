// The pointer's desktop position for the window's move loop. Kept apart from the rest of
// the platform because the X11 headers define names (None, Window, ...) that clash.
#pragma once

#include <SDL.h>

namespace platform {

// The pointer's position on the desktop; true while the left button is down.
bool globalPointer(SDL_Window* window, int& x, int& y);

}  // namespace platform
