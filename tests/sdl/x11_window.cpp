#include "tests/sdl/x11_window.h"

#include "platform/sdl/x11.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace sdltest {

using platform::x11Window;

SDL_Window* gameWindow() {
  // SDL numbers its windows from 1 as it makes them, afresh with each start of its video.
  for (Uint32 id = 1; id < 1000; ++id) {
    if (SDL_Window* window = SDL_GetWindowFromID(id)) return window;
  }
  return nullptr;
}

bool xWindowPixels(SDL_Window* window, std::vector<uint32_t>& pixels, int& width, int& height) {
  Display* display = nullptr;
  ::Window xwindow = 0;
  if (!x11Window(window, display, xwindow)) return false;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, xwindow, &attributes) == 0) return false;
  XImage* image = XGetImage(display, xwindow, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  width = attributes.width;
  height = attributes.height;
  pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      pixels[static_cast<size_t>(y) * width + x] = static_cast<uint32_t>(XGetPixel(image, x, y)) &
                                                   0xFFFFFFu;
    }
  }
  XDestroyImage(image);
  return true;
}

bool xCoverWindow(SDL_Window* window) {
  Display* sdlDisplay = nullptr;
  ::Window xwindow = 0;
  if (!x11Window(window, sdlDisplay, xwindow)) return false;
  Display* display = XOpenDisplay(XDisplayString(sdlDisplay));
  if (display == nullptr) return false;
  XWindowAttributes attributes;
  ::Window child = 0;
  int x = 0, y = 0;
  if (XGetWindowAttributes(display, xwindow, &attributes) == 0 ||
      !XTranslateCoordinates(display, xwindow, DefaultRootWindow(display), 0, 0, &x, &y, &child)) {
    XCloseDisplay(display);
    return false;
  }
  XSetWindowAttributes cover;
  cover.override_redirect = True;
  cover.background_pixel = BlackPixel(display, DefaultScreen(display));
  const ::Window over = XCreateWindow(
      display, DefaultRootWindow(display), x, y, static_cast<unsigned>(attributes.width),
      static_cast<unsigned>(attributes.height), 0, CopyFromParent, InputOutput, CopyFromParent,
      CWOverrideRedirect | CWBackPixel, &cover);
  XMapRaised(display, over);
  XSync(display, False);
  XDestroyWindow(display, over);
  XSync(display, False);
  XCloseDisplay(display);
  return true;
}

}  // namespace sdltest
