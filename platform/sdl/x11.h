// What the platform asks of X11 directly: the pointer's desktop position for the window's
// own move loop, the window's real place, and the window manager's move. Kept apart from
// the rest of the platform because the X11 headers define names (None, Window,
// KeyPress...) that clash.
#pragma once

#include <SDL.h>

struct SDL_SysWMmsg;

namespace platform {

// The pointer's position on the desktop; true while the left button is down. Called by the
// move loop on the window thread.
bool globalPointer(SDL_Window* window, int& x, int& y);

// The window's top-left corner on the desktop as the X server has it; false when the
// window is not an X11 one. SDL's own answer is where the program last asked the window to
// be, which a window manager may have refused or changed since.
bool x11WindowCorner(SDL_Window* window, int& x, int& y);

// Asks the window manager to move the window with the pointer, from (rootX, rootY) where
// the left button went down, by the _NET_WM_MOVERESIZE request. Returns false, asking
// nothing, when the window is not an X11 one, the manager does not offer the request or
// the button is no longer held. Called by runMoveLoop on the window thread.
bool x11StartMove(SDL_Window* window, int rootX, int rootY);

// A left press in a raw X event SDL passes on (SDL_SYSWMEVENT): its window and desktop
// positions; false for any other event. The pump reads presses there that SDL itself drops
// (see runMoveLoop).
bool x11LeftPress(const SDL_SysWMmsg* message, int& x, int& y, int& rootX, int& rootY);

}  // namespace platform
