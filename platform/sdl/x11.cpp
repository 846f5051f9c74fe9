// What the SDL platform asks of X11 directly (SDL's answers fall short there).
// Implements: the pointer's desktop position and button for the move loop, the window's
//   real place on the desktop (XTranslateCoordinates: SDL reports the place asked for,
//   which a manager may have refused), the window manager's own move of the window
//   (_NET_WM_MOVERESIZE, where the manager lists it as supported and the button is still
//   down), and left presses read from the raw X events that SDL drops after a manager's
//   move kept the release.
// Lacks: nothing when the window is not an X11 one: every call then answers false and the
//   caller falls back to SDL's own answer or to moving the window itself.

// sdl.h before x11.h: the X11 headers define None, Window... which would clash with its names.
#include "platform/sdl/sdl.h"

#include "platform/sdl/x11.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform {

bool x11Window(SDL_Window* window, Display*& display, ::Window& xwindow) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  display = info.info.x11.display;
  xwindow = info.info.x11.window;
  return true;
}

namespace {

// Whether a window manager runs and lists the atom among what it supports
// (_NET_SUPPORTED): a manager that has gone leaves its list behind, so its check window
// must still be there too.
bool managerSupports(Display* display, Atom wanted) {
  const ::Window root = DefaultRootWindow(display);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool running = false;
  if (XGetWindowProperty(display, root, XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False), 0,
                         1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    running = count == 1 && format == 32 && *reinterpret_cast<::Window*>(data) != 0;
    XFree(data);
  }
  if (!running) return false;
  data = nullptr;
  bool listed = false;
  if (XGetWindowProperty(display, root, XInternAtom(display, "_NET_SUPPORTED", False), 0, 4096,
                         False, XA_ATOM, &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count && !listed; ++i) listed = atoms[i] == wanted;
    XFree(data);
  }
  return listed;
}

}  // namespace

// On X11 the server is asked directly: SDL's own answer is cached and refreshed only by
// raw input events, which not every X server sends for synthetic input.
bool globalPointer(SDL_Window* window, int& x, int& y) {
  Display* display = nullptr;
  ::Window xwindow = 0;
  if (x11Window(window, display, xwindow)) {
    ::Window root, child;
    int rootX = 0, rootY = 0, childX = 0, childY = 0;
    unsigned mask = 0;
    if (XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &childX,
                      &childY, &mask)) {
      x = rootX;
      y = rootY;
      return (mask & Button1Mask) != 0;
    }
  }
  return (SDL_GetGlobalMouseState(&x, &y) & SDL_BUTTON_LMASK) != 0;
}

bool x11WindowCorner(SDL_Window* window, int& x, int& y) {
  Display* display = nullptr;
  ::Window xwindow = 0;
  if (!x11Window(window, display, xwindow)) return false;
  ::Window child = 0;
  return XTranslateCoordinates(display, xwindow, DefaultRootWindow(display), 0, 0, &x, &y,
                               &child) != 0;
}

bool x11StartMove(SDL_Window* window, int rootX, int rootY) {
  Display* display = nullptr;
  ::Window xwindow = 0;
  if (!x11Window(window, display, xwindow)) return false;
  const Atom moveResize = XInternAtom(display, "_NET_WM_MOVERESIZE", False);
  if (!managerSupports(display, moveResize)) return false;
  // A manager asked to move the window after the button came up would move it with no
  // button held, until the next click.
  int x = 0, y = 0;
  if (!globalPointer(window, x, y)) return false;
  // The press gave this client the pointer; the manager must be able to take it.
  XUngrabPointer(display, CurrentTime);
  constexpr long moveFromPointer = 8;  // _NET_WM_MOVERESIZE_MOVE
  constexpr long fromApplication = 1;  // the request's source: a normal application
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = xwindow;
  event.xclient.message_type = moveResize;
  event.xclient.format = 32;
  event.xclient.data.l[0] = rootX;
  event.xclient.data.l[1] = rootY;
  event.xclient.data.l[2] = moveFromPointer;
  event.xclient.data.l[3] = Button1;
  event.xclient.data.l[4] = fromApplication;
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
  return true;
}

bool x11LeftPress(const SDL_SysWMmsg* message, int& x, int& y, int& rootX, int& rootY) {
  if (message == nullptr || message->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& event = message->msg.x11.event;
  if (event.type != ButtonPress || event.xbutton.button != Button1) return false;
  x = event.xbutton.x;
  y = event.xbutton.y;
  rootX = event.xbutton.x_root;
  rootY = event.xbutton.y_root;
  return true;
}

}  // namespace platform
