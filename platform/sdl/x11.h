// The one thing the platform asks of X11 directly: the pointer's desktop position for the
// window's move loop. Kept apart from the rest of the platform because the X11 headers
// define names (None, Window, KeyPress...) that clash.
#pragma once

#include <SDL.h>

namespace platform {

// The pointer's position on the desktop; true while the left button is down. Called by the
// move loop on the window thread.
bool globalPointer(SDL_Window* window, int& x, int& y);

}  // namespace platform
