// What the platform asks of X11 directly: the pointer's desktop position for the window's
// move loop, the connection the window thread sleeps on, and for the tests the pixels the
// server shows. Kept apart from the rest of the platform because the X11 headers define
// names (None, Window, KeyPress...) that clash.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/scale.h"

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

// Frames put on the screen by the thread that makes them, over an X connection of its own
// and through shared memory, so that no other thread wakes for a frame: woken twice per
// frame (for the frame, then for SDL's round trip), the window thread cost as much as the
// drawing. One window at a time; its users serialise their calls.
// Opens it for window, with an image of width x height pixels; false, with nothing open,
// where it cannot be used (not X11, not 24-bit colour, no shared memory with the
// server). Called by createWindow, before the game thread starts.
bool openDirectDraw(SDL_Window* window, int width, int height);
// The image, 0xFFRRGGBB pixels in rows pitch bytes apart, once the server has finished
// reading it for the last show; null when nothing is open.
uint32_t* directDrawImage(size_t& pitch);
// Sends these rectangles of the image to the window.
void directDrawShow(const WindowRect* rects, int count);
// Closes it. Called by destroyWindow, once the game thread has ended.
void closeDirectDraw();

// What the X server shows in the window, pixels in its visual's format (0xRRGGBB on the
// usual 24-bit one), rows top first; false off X11. For the tests of what reaches the
// screen.
bool xWindowPixels(SDL_Window* window, std::vector<uint32_t>& pixels, int& width, int& height);

// Covers the window with another for a moment, as a window passing over it would: the
// server forgets what the window showed there and sends it an Expose. For the tests.
bool xCoverWindow(SDL_Window* window);

}  // namespace platform
