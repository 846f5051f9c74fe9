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
// True when the window is on Wayland (where a client cannot place its own window).
bool onWayland(SDL_Window* window);
// Lets go of what waylandWatchPresses made. Called by destroyWindow before the window goes.
void waylandStopWatching();

}  // namespace platform
