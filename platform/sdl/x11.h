// What the platform asks of X11 directly: the pointer's desktop position for the window's
// move loop, the connection the window thread sleeps on, and for the tests the pixels the
// server shows. Kept apart from the rest of the platform because the X11 headers define
// names (None, Window, KeyPress...) that clash.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace platform {

// The pointer's position on the desktop; true while the left button is down.
bool globalPointer(SDL_Window* window, int& x, int& y);

// The X connection under a window: display is null when the window is not on X11.
struct XConnection {
  void* display = nullptr;
  int fd = -1;
};
// The window thread's wait watches fd; found once, when the window is made.
XConnection xConnectionOf(SDL_Window* window);
// Whether Xlib holds events it read from the connection while waiting for a reply, which
// poll on the connection cannot see.
bool xEventsQueued(const XConnection& connection);
// Sends the requests still in Xlib's buffer.
void xFlush(const XConnection& connection);

// What the X server shows in the window, pixels in its visual's format (0xRRGGBB on the
// usual 24-bit one), rows top first; false off X11. For the tests of what reaches the
// screen.
bool xWindowPixels(SDL_Window* window, std::vector<uint32_t>& pixels, int& width, int& height);

}  // namespace platform
