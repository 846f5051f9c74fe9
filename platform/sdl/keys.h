// The keyboard model of the pump: which virtual-key code an SDL key event carries, and
// which key events are the window manager's rather than the game's.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace platform {

// The virtual-key code of a key press or release, for the pump (sdl_platform.cpp). Every
// key gets one: fixed keys by their position, letters and punctuation by what the layout
// types on them (key.sym), keys with no code in the Windows model vk::Unassigned.
uint8_t virtualKey(const SDL_Keysym& key);

// True for a press or release the window manager's Alt menu takes (a system key): Alt held
// without Ctrl, the Alt key itself included, and F10. AltGr is Ctrl+Alt, so its presses and
// releases are the game's. The pump drops these.
bool isSystemKey(const SDL_Keysym& key, uint8_t virtualKeyCode);

}  // namespace platform
