#include "platform/sdl/x11.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdlib>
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

// The direct drawing's connection (plain XCB: a flush is one write, without the reads
// Xlib's flush adds), window and shared image.
struct DirectDraw {
  xcb_connection_t* connection = nullptr;
  xcb_window_t window = 0;
  xcb_gcontext_t gc = 0;
  xcb_shm_seg_t segment = 0;
  uint8_t* pixels = nullptr;
  int width = 0, height = 0;
  // The event type that says the server has finished a ShmPutImage.
  uint8_t completion = 0;
  // A show was sent whose completion has not been read: the server may still read the image.
  bool reading = false;
  // The sequence number of the show's last request, which an error about it carries.
  uint32_t lastPut = 0;
};
DirectDraw direct;

// Frees what open made of d, in reverse order.
void release(DirectDraw& d) {
  if (d.connection != nullptr) {
    if (d.gc != 0) xcb_free_gc(d.connection, d.gc);
    if (d.segment != 0) xcb_shm_detach(d.connection, d.segment);
    xcb_disconnect(d.connection);
  }
  if (d.pixels != nullptr) shmdt(d.pixels);
  d = DirectDraw{};
}

// Whether the server takes 24-bit pixels as 32-bit little-endian words, rows unpadded:
// the layout the frame is magnified into.
bool takesLittleEndianWords(xcb_connection_t* connection) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
  for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0;
       xcb_format_next(&f)) {
    if (f.data->depth == 24) return f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
  }
  return false;
}

// Waits until the server has finished reading the image for the last show. It is long
// done unless it is very busy: its word is taken without waiting if it has come.
void waitUntilRead() {
  if (!direct.reading) return;
  direct.reading = false;
  xcb_generic_event_t* event = xcb_poll_for_event(direct.connection);
  for (;;) {
    if (event == nullptr) event = xcb_wait_for_event(direct.connection);
    if (event == nullptr) return;  // the connection is gone: nothing reads the image
    // A refused last request (its window gone) has no completion to wait for.
    const bool done =
        (event->response_type & 0x7F) == direct.completion ||
        (event->response_type == 0 &&
         reinterpret_cast<const xcb_generic_error_t*>(event)->full_sequence == direct.lastPut);
    std::free(event);
    if (done) return;
    event = nullptr;
  }
}

}  // namespace

bool openDirectDraw(SDL_Window* window, int width, int height) {
  closeDirectDraw();
  Display* sdlDisplay = nullptr;
  ::Window xwindow = 0;
  if (!x11Window(window, sdlDisplay, xwindow)) return false;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(sdlDisplay, xwindow, &attributes) == 0) return false;
  // The pixels SDL's own window surface would hold there (its visual may be TrueColor or
  // DirectColor; either way the server reads the same values).
  const Visual* visual = attributes.visual;
  if (attributes.depth != 24 || visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 ||
      visual->blue_mask != 0xFF) {
    return false;
  }
  DirectDraw& d = direct;
  d.connection = xcb_connect(XDisplayString(sdlDisplay), nullptr);
  d.window = static_cast<xcb_window_t>(xwindow);
  d.width = width;
  d.height = height;
  const xcb_query_extension_reply_t* shm = nullptr;
  if (xcb_connection_has_error(d.connection) != 0 || !takesLittleEndianWords(d.connection) ||
      (shm = xcb_get_extension_data(d.connection, &xcb_shm_id)) == nullptr || !shm->present) {
    release(d);
    return false;
  }
  d.completion = static_cast<uint8_t>(shm->first_event + XCB_SHM_COMPLETION);
  const int id = shmget(IPC_PRIVATE, static_cast<size_t>(width) * height * 4, IPC_CREAT | 0600);
  if (id < 0) {
    release(d);
    return false;
  }
  void* memory = shmat(id, nullptr, 0);
  if (memory == reinterpret_cast<void*>(-1)) {
    shmctl(id, IPC_RMID, nullptr);
    release(d);
    return false;
  }
  d.pixels = static_cast<uint8_t*>(memory);
  // A server on another machine cannot attach it, which is why this one request waits
  // for its answer.
  const xcb_shm_seg_t segment = xcb_generate_id(d.connection);
  xcb_generic_error_t* error =
      xcb_request_check(d.connection, xcb_shm_attach_checked(d.connection, segment, id, 0));
  // Removed now, the segment goes when both sides let go of it, however the game ends.
  shmctl(id, IPC_RMID, nullptr);
  if (error != nullptr) {
    std::free(error);
    release(d);
    return false;
  }
  d.segment = segment;
  d.gc = xcb_generate_id(d.connection);
  const uint32_t noExposures = 0;
  xcb_create_gc(d.connection, d.gc, d.window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  return true;
}

uint32_t* directDrawImage(size_t& pitch) {
  if (direct.pixels == nullptr) return nullptr;
  waitUntilRead();
  pitch = static_cast<size_t>(direct.width) * 4;
  return reinterpret_cast<uint32_t*>(direct.pixels);
}

void directDrawShow(const WindowRect* rects, int count) {
  if (direct.pixels == nullptr || count == 0) return;
  // One show at a time, so that the completion awaited is always the last show's.
  waitUntilRead();
  // Requests are carried out in order, so the last one's completion covers them all.
  for (int i = 0; i < count; ++i) {
    const WindowRect& r = rects[i];
    const xcb_void_cookie_t put = xcb_shm_put_image(
        direct.connection, direct.window, direct.gc, static_cast<uint16_t>(direct.width),
        static_cast<uint16_t>(direct.height), static_cast<uint16_t>(r.x),
        static_cast<uint16_t>(r.y), static_cast<uint16_t>(r.w), static_cast<uint16_t>(r.h),
        static_cast<int16_t>(r.x), static_cast<int16_t>(r.y), 24, XCB_IMAGE_FORMAT_Z_PIXMAP,
        i == count - 1 ? 1 : 0, direct.segment, 0);
    direct.lastPut = put.sequence;
  }
  direct.reading = true;
  xcb_flush(direct.connection);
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
