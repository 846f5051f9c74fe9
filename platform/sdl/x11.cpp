#include "platform/sdl/x11.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#undef min
#undef max

namespace platform {
namespace {

// The X display and window under an SDL window; false when it is not on X11.
bool x11Window(SDL_Window* window, Display*& display, ::Window& xwindow) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  display = info.info.x11.display;
  xwindow = info.info.x11.window;
  return true;
}

// The direct drawing's connection, window and shared image.
struct DirectDraw {
  Display* display = nullptr;
  ::Window window = 0;
  GC gc = nullptr;
  XShmSegmentInfo segment{};
  XImage* image = nullptr;
  // The event type that says the server has finished a ShmPutImage.
  int completion = 0;
  // A show was sent whose completion has not been read: the server may still read the image.
  bool reading = false;
};
DirectDraw direct;

// Whether attaching the shared memory failed: a server on another machine cannot map it.
bool attachFailed = false;
int noteAttachFailure(Display*, XErrorEvent*) {
  attachFailed = true;
  return 0;
}

Bool isCompletion(Display*, XEvent* event, XPointer type) {
  return event->type == *reinterpret_cast<int*>(type);
}

// Frees what open made of d, in reverse order.
void release(DirectDraw& d) {
  if (d.gc != nullptr) XFreeGC(d.display, d.gc);
  if (d.segment.shmaddr != nullptr) {
    if (d.segment.shmseg != 0) XShmDetach(d.display, &d.segment);
    shmdt(d.segment.shmaddr);
  }
  if (d.image != nullptr) {
    d.image->data = nullptr;  // the shared memory, already let go
    XDestroyImage(d.image);
  }
  if (d.display != nullptr) XCloseDisplay(d.display);
  d = DirectDraw{};
}

// Waits until the server has finished reading the image for the last show. It is long
// done unless it is very busy: its word is taken without waiting if it has come.
void waitUntilRead() {
  if (!direct.reading) return;
  XEvent event;
  if (!XCheckTypedEvent(direct.display, direct.completion, &event)) {
    XIfEvent(direct.display, &event, isCompletion, reinterpret_cast<XPointer>(&direct.completion));
  }
  direct.reading = false;
}

}  // namespace

bool openDirectDraw(SDL_Window* window, int width, int height) {
  closeDirectDraw();
  Display* sdlDisplay = nullptr;
  ::Window xwindow = 0;
  if (!x11Window(window, sdlDisplay, xwindow)) return false;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(sdlDisplay, xwindow, &attributes) == 0) return false;
  const Visual* visual = attributes.visual;
  // The pixels SDL's own window surface would hold there (its visual may be TrueColor or
  // DirectColor; either way the server reads the same values).
  if (attributes.depth != 24 || visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 ||
      visual->blue_mask != 0xFF) {
    return false;
  }
  // Made in place: the image keeps a pointer to its segment.
  DirectDraw& d = direct;
  d.display = XOpenDisplay(XDisplayString(sdlDisplay));
  if (d.display == nullptr) return false;
  d.window = xwindow;
  if (!XShmQueryExtension(d.display)) {
    release(d);
    return false;
  }
  d.image = XShmCreateImage(d.display, attributes.visual, 24, ZPixmap, nullptr, &d.segment,
                            static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (d.image == nullptr || d.image->bits_per_pixel != 32 || d.image->byte_order != LSBFirst) {
    release(d);
    return false;
  }
  d.segment.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(d.image->bytes_per_line) * height,
                           IPC_CREAT | 0600);
  if (d.segment.shmid < 0) {
    release(d);
    return false;
  }
  void* memory = shmat(d.segment.shmid, nullptr, 0);
  // Removed now, the segment goes when both sides let go of it, however the game ends.
  shmctl(d.segment.shmid, IPC_RMID, nullptr);
  if (memory == reinterpret_cast<void*>(-1)) {
    release(d);
    return false;
  }
  d.segment.shmaddr = d.image->data = static_cast<char*>(memory);
  d.segment.readOnly = False;
  // The error handler is the process's: this runs before the game thread starts.
  attachFailed = false;
  const auto previous = XSetErrorHandler(noteAttachFailure);
  const Status attached = XShmAttach(d.display, &d.segment);
  XSync(d.display, False);
  XSetErrorHandler(previous);
  if (!attached || attachFailed) {
    d.segment.shmseg = 0;
    release(d);
    return false;
  }
  XGCValues values;
  values.graphics_exposures = False;
  d.gc = XCreateGC(d.display, d.window, GCGraphicsExposures, &values);
  d.completion = XShmGetEventBase(d.display) + ShmCompletion;
  return true;
}

uint32_t* directDrawImage(size_t& pitch) {
  if (direct.image == nullptr) return nullptr;
  waitUntilRead();
  pitch = static_cast<size_t>(direct.image->bytes_per_line);
  return reinterpret_cast<uint32_t*>(direct.image->data);
}

void directDrawShow(const WindowRect* rects, int count) {
  if (direct.image == nullptr || count == 0) return;
  // One show at a time, so that the completion awaited is always the last show's.
  waitUntilRead();
  // Requests are carried out in order, so the last one's completion covers them all.
  for (int i = 0; i < count; ++i) {
    const WindowRect& r = rects[i];
    XShmPutImage(direct.display, direct.window, direct.gc, direct.image, r.x, r.y, r.x, r.y,
                 static_cast<unsigned>(r.w), static_cast<unsigned>(r.h), i == count - 1);
  }
  direct.reading = true;
  XFlush(direct.display);
}

void closeDirectDraw() { release(direct); }

// On X11 the server is asked directly: SDL's own answer is cached and refreshed only by
// raw input events, which not every X server sends for synthetic input.
bool globalPointer(SDL_Window* window, int& x, int& y) {
  Display* display = nullptr;
  ::Window xwindow = 0;
  if (x11Window(window, display, xwindow)) {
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

XConnection xConnectionOf(SDL_Window* window) {
  Display* display = nullptr;
  ::Window xwindow = 0;
  if (!x11Window(window, display, xwindow)) return XConnection{};
  return XConnection{display, ConnectionNumber(display)};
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
  Display* display = nullptr;
  ::Window xwindow = 0;
  if (!x11Window(window, display, xwindow)) return false;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, xwindow, &attributes) == 0) return false;
  XImage* image = XGetImage(display, xwindow, 0, 0,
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

}  // namespace platform
