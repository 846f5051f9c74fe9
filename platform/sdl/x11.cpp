#include "platform/sdl/x11.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

void xFlush(const XConnection& connection) { XFlush(static_cast<Display*>(connection.display)); }

namespace {

// The X side of the window surface: an XImage over SDL's pixels (SDL owns them) and a GC for
// the window; remade when SDL makes a new surface, and left null for a surface whose
// format the window's visual does not share.
struct SurfaceImage {
  Display* display = nullptr;
  ::Window window = 0;
  GC gc = nullptr;
  XImage* image = nullptr;
  const void* pixels = nullptr;
  int width = 0, height = 0, pitch = 0;
};
SurfaceImage surfaceImage;

void releaseImage(SurfaceImage& s) {
  if (s.image != nullptr) {
    s.image->data = nullptr;  // SDL's pixels, not Xlib's to free
    XDestroyImage(s.image);
  }
  s.image = nullptr;
}

// Wraps the surface's pixels in an XImage of the window's visual; none when the two do not
// agree on a 32-bit pixel.
void makeImage(SurfaceImage& s, SDL_Window* window, SDL_Surface* surface) {
  releaseImage(s);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return;
  }
  if (s.gc == nullptr || s.display != info.info.x11.display || s.window != info.info.x11.window) {
    if (s.gc != nullptr) XFreeGC(s.display, s.gc);
    s.display = info.info.x11.display;
    s.window = info.info.x11.window;
    s.gc = XCreateGC(s.display, s.window, 0, nullptr);
  }
  XWindowAttributes attributes;
  if (s.gc == nullptr || XGetWindowAttributes(s.display, s.window, &attributes) == 0) return;
  const SDL_PixelFormat* format = surface->format;
  const Visual* visual = attributes.visual;
  if (format->BytesPerPixel != 4 || visual->red_mask != format->Rmask ||
      visual->green_mask != format->Gmask || visual->blue_mask != format->Bmask) {
    return;
  }
  s.image = XCreateImage(s.display, attributes.visual, static_cast<unsigned>(attributes.depth),
                         ZPixmap, 0, static_cast<char*>(surface->pixels),
                         static_cast<unsigned>(surface->w), static_cast<unsigned>(surface->h), 32,
                         surface->pitch);
  if (s.image == nullptr) return;
  // The pixels are in this machine's order, whatever the server's.
  s.image->byte_order = SDL_BYTEORDER == SDL_BIG_ENDIAN ? MSBFirst : LSBFirst;
  if (s.image->bits_per_pixel != 32) releaseImage(s);
}

}  // namespace

bool xPutSurfaceRects(SDL_Window* window, SDL_Surface* surface, const SDL_Rect* rects,
                      int count) {
  SurfaceImage& s = surfaceImage;
  if (s.pixels != surface->pixels || s.width != surface->w || s.height != surface->h ||
      s.pitch != surface->pitch) {
    makeImage(s, window, surface);
    s.pixels = surface->pixels;
    s.width = surface->w;
    s.height = surface->h;
    s.pitch = surface->pitch;
  }
  if (s.image == nullptr) return false;
  for (int i = 0; i < count; ++i) {
    const SDL_Rect& r = rects[i];
    XPutImage(s.display, s.window, s.gc, s.image, r.x, r.y, r.x, r.y, static_cast<unsigned>(r.w),
              static_cast<unsigned>(r.h));
  }
  XFlush(s.display);
  return true;
}

void xReleaseSurfaceImage() {
  SurfaceImage& s = surfaceImage;
  releaseImage(s);
  if (s.gc != nullptr) XFreeGC(s.display, s.gc);
  s = SurfaceImage{};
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
