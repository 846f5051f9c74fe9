// What the tests of the SDL platform ask of the window beyond the platform: which SDL window
// it is, and on X11 what the server shows in it and covering it for a moment.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace sdltest {

// The platform's one window (made by platform::createWindow); null when there is none.
SDL_Window* gameWindow();

// What the X server shows in the window, pixels in its visual's format (0xRRGGBB on the
// usual 24-bit one), rows top first; false off X11. Reads over SDL's own connection, so
// it comes after everything SDL sent for the window.
bool xWindowPixels(SDL_Window* window, std::vector<uint32_t>& pixels, int& width, int& height);

// Covers the window with another for a moment, as a window passing over it would: the
// server forgets what the window showed there and sends it an Expose.
bool xCoverWindow(SDL_Window* window);

}  // namespace sdltest
