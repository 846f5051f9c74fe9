// What the platform asks of Wayland directly: the compositor's interactive move of the
// window. SDL offers it only through its hit test, which decides at the press; the game
// decides once the pointer has moved, so it asks the compositor itself, with the serial of
// the press that the move continues. Kept apart because of the Wayland headers.
#pragma once

#include <SDL.h>

namespace platform {

// Starts following the seat's pointer buttons (for the serial of the last left press) when
// the window is on Wayland; does nothing elsewhere. Called by createWindow.
void waylandWatchPresses(SDL_Window* window);
// Asks the compositor to move the window with the pointer while the left button is held.
// Returns false, asking nothing, when the window is not a Wayland one or the button is no
// longer held. Called by runMoveLoop on the window thread.
bool waylandStartMove(SDL_Window* window);
// A left press on the window (its window position) that came after the last
// waylandStartMove and was not taken yet. SDL never reports it: the compositor kept the
// release that ended the move, so SDL still holds the button down and drops the next press
// as no change. Called by the pump on the window thread.
bool waylandTakePress(int& x, int& y);
// Tells the compositor the window's size is fixed at width x height (SDL 2.26 does not),
// which makes tiling compositors float it. Called once SDL has shown the window, before
// its first frame; does nothing off Wayland.
void waylandFixSize(SDL_Window* window, int width, int height);
// True when the window is on Wayland (where a client cannot place its own window).
bool onWayland(SDL_Window* window);
// Lets go of what waylandWatchPresses made. Called by destroyWindow before the window goes.
void waylandStopWatching();

}  // namespace platform
