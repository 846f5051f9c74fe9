// What the platform asks of X11 directly: the pointer's desktop position for the window's
// move loop, and the connection the window thread sleeps on. Kept apart from the rest of
// the platform because the X11 headers define names (None, Window, KeyPress...) that clash.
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

// Sends rectangles of the window surface's pixels to the X window with plain PutImage
// requests, and returns without waiting for the server: the request carries the pixels,
// so the surface may change at once. SDL's own update waits for a round trip every time.
// False when the window's visual is not the surface's 32-bit format (nothing was sent).
// Called by the window thread's draw.
bool xPutSurfaceRects(SDL_Window* window, SDL_Surface* surface, const SDL_Rect* rects,
                      int count);
// Frees what xPutSurfaceRects keeps for the window; the window thread, before the window
// is destroyed.
void xReleaseSurfaceImage();
// What the X server shows in the window, pixels in its visual's format (0xRRGGBB on the
// usual 24-bit one), rows top first; false off X11. For the tests of what reaches the
// screen.
bool xWindowPixels(SDL_Window* window, std::vector<uint32_t>& pixels, int& width, int& height);

}  // namespace platform
