// Gamepads as a second keyboard: SDL game controllers (with SDL's mapping database), opened
// as SDL reports them plugged in, whose buttons and left stick become the key messages the
// keyboard gives (platform/common/pad_keys.h). Window thread only; used by the SDL platform's pump.
#pragma once

#include <SDL.h>

#include <deque>

#include "platform/messages.h"

namespace platform {

// Starts SDL's game-controller subsystem: pads already plugged in and those plugged in later
// arrive as device events. Without it (no joystick support here) the game simply has no
// pads. Called by createWindow.
void openGamepads();

// Whether any pad is open; the pump's wait then reads them every few milliseconds.
bool gamepadsOpen();

// Reads the pads and looks for pads plugged in or pulled out, queueing SDL events for what
// changed (SDL does not do it by itself: the platform turns its automatic reading off).
// Called by the pump whenever it looks for events.
void updateGamepads();

// Handles one SDL event if it is a pad's (plugging, buttons, sticks), appending the key
// messages it gives to out; returns false for other events. Called by the pump.
bool translateGamepadEvent(const SDL_Event& e, std::deque<Message>& out);

// Closes every open pad and forgets what they held. Called by destroyWindow before SDL_Quit.
void stopGamepads();

}  // namespace platform
