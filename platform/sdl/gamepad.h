// Gamepads as a second keyboard: SDL game controllers (with SDL's mapping database),
// opened as they are plugged in, whose buttons and directions become the key messages the
// keyboard gives. Window thread only; used by the SDL platform's pump.
#pragma once

#include <SDL.h>

#include <deque>
#include <string>

#include "platform/messages.h"
#include "platform/pad_keys.h"

namespace platform {

// Where the kernel lists its input devices and where their device nodes appear; the tests
// point them at directories of their own.
struct PadWatchPaths {
  std::string sysClassInput = "/sys/class/input";
  std::string devInput = "/dev/input";
};

// Whether an input device is a joystick or pad, from the hexadecimal words of its sysfs
// capabilities/key and capabilities/abs bitmaps. Generous: a false "yes" only opens SDL's
// pads early.
bool looksLikePad(const std::string& keyBits, const std::string& absBits);

// Opens SDL's game-controller subsystem now; pads already plugged in arrive as device
// events. Without it (no joystick support here) the game simply has no pads.
void openGamepads();

// SDL's game controllers cost about half a megabyte (device scanning, the mapping database)
// that a player without a pad should not pay. Opens them now when a pad is plugged in or
// when pads cannot be watched for; otherwise watches the device nodes until one appears.
// Called by createWindow on X11, whose wait watches the descriptor below.
void watchForGamepads(const PadWatchPaths& paths = {});

// The descriptor to watch while waiting for a pad; -1 when nothing is watched.
int gamepadWatchFd();

// Window thread, when that descriptor is readable: opens the pads if one has appeared.
void checkGamepadWatch();

// Handles one SDL event if it is a pad's (plugging, buttons, sticks), appending the key
// messages it gives to out; returns false for other events. Called by the pump.
bool translateGamepadEvent(const SDL_Event& e, std::deque<Message>& out);

// Closes every open pad, stops watching and forgets what they held. Called by destroyWindow
// before SDL_Quit.
void stopGamepads();

}  // namespace platform
