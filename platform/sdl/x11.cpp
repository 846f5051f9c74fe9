#include "platform/sdl/x11.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xutil.h>
#undef min
#undef max

namespace platform {

// On X11 the server is asked directly: SDL's own answer is cached and refreshed only by
// raw input events, which not every X server sends for synthetic input.
bool globalPointer(SDL_Window* window, int& x, int& y) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    Display* display = info.info.x11.display;
    ::Window root, child;
    int rootX = 0, rootY = 0, childX = 0, childY = 0;
    unsigned mask = 0;
    if (XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY,
                      &childX, &childY, &mask)) {
      x = rootX;
      y = rootY;
      return (mask & Button1Mask) != 0;
    }
  }
  return (SDL_GetGlobalMouseState(&x, &y) & SDL_BUTTON_LMASK) != 0;
}

}  // namespace platform

namespace platform {

XConnection xConnectionOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return XConnection{};
  }
  return XConnection{info.info.x11.display, ConnectionNumber(info.info.x11.display)};
}

bool xEventsQueued(const XConnection& connection) {
  return XEventsQueued(static_cast<Display*>(connection.display), QueuedAlready) > 0;
}

void xFlush(const XConnection& connection) {
  Display* display = static_cast<Display*>(connection.display);
  // XFlush also reads the connection for events, two system calls on every sleep even with
  // nothing to send; Xlib's output buffer says whether there is anything.
  if (display->bufptr != display->buffer) XFlush(display);
}

bool xWindowPixels(SDL_Window* window, std::vector<uint32_t>& pixels, int& width, int& height) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  Display* display = info.info.x11.display;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, info.info.x11.window, &attributes) == 0) return false;
  XImage* image = XGetImage(display, info.info.x11.window, 0, 0,
                            static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  width = attributes.width;
  height = attributes.height;
  pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      pixels[static_cast<size_t>(y) * width + x] =
          static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu;
    }
  }
  XDestroyImage(image);
  return true;
}

}  // namespace platform
