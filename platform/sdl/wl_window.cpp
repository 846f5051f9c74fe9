// The SDL platform's own window on a Wayland compositor: no OpenGL, the frame handed to the
// compositor in shared-memory buffers.
// Implements: the connection and the globals the window needs (compositor, shm, xdg_wm_base,
//   with viewporter and fractional scale where offered), a fixed-size xdg_toplevel with its
//   title and close (the buffers are wl_buffers.cpp's), a crisp picture at any output scale (the
//   buffer holds whole physical pixels per frame pixel: set_buffer_scale at an integer scale, a
//   viewport at a fractional one), the compositor's move, the wait on the connection and on a
//   wake-up pipe.
// Lacks: placing, centring and keeping the window on top, which Wayland leaves to the
//   compositor; knowing the window is minimised (xdg-shell does not tell).
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fractional-scale-v1-client-protocol.h"
#include "platform/common/window_state.h"
#include "platform/sdl/sdl.h"
#include "viewporter-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace platform {
namespace {

struct Output {
  wl_output* output;
  uint32_t name;
  int scale = 1;
  int width = 0, height = 0;  // the current mode, in the output's own pixels
};

struct Native {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  bool xrgb = false;
  xdg_wm_base* wmBase = nullptr;
  wp_viewporter* viewporter = nullptr;
  wp_fractional_scale_manager_v1* fractionalManager = nullptr;
  std::vector<Output> outputs;
  wl_surface* surface = nullptr;
  xdg_surface* xdgSurface = nullptr;
  xdg_toplevel* toplevel = nullptr;
  wp_viewport* viewport = nullptr;
  wp_fractional_scale_v1* fractional = nullptr;
  std::vector<wl_output*> entered;
  int fractional120 = 0;      // the compositor's preferred scale in 120ths, 0 before it says
  int width = 0, height = 0;  // the buffer, in pixels
  int logicalWidth = 0, logicalHeight = 0;  // the window, in surface units
  bool configured = false, activated = false;
  int wake[2] = {-1, -1};
};
Native* n = nullptr;

void pushWindowEvent(SDL_WindowEventID id) {
  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_WINDOWEVENT;
  e.window.event = static_cast<Uint8>(id);
  SDL_PushEvent(&e);
}

void onShmFormat(void*, wl_shm*, uint32_t format) {
  if (format == WL_SHM_FORMAT_XRGB8888) n->xrgb = true;
}
const wl_shm_listener shmListener = {onShmFormat};

void onPing(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener wmBaseListener = {onPing};

Output* outputOf(wl_output* output) {
  for (Output& o : n->outputs) {
    if (o.output == output) return &o;
  }
  return nullptr;
}
void onGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                const char*, int32_t) {}
void onMode(void*, wl_output* output, uint32_t flags, int32_t width, int32_t height, int32_t) {
  Output* o = outputOf(output);
  if (o == nullptr || (flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  o->width = width;
  o->height = height;
}
void onOutputDone(void*, wl_output*) {}
void applyScale();
void onOutputScale(void*, wl_output* output, int32_t factor) {
  if (Output* o = outputOf(output)) o->scale = std::max(1, factor);
  applyScale();
}
// Bound at version 2: later versions' events are never sent.
wl_output_listener makeOutputListener() {
  wl_output_listener l{};
  l.geometry = onGeometry;
  l.mode = onMode;
  l.done = onOutputDone;
  l.scale = onOutputScale;
  return l;
}
const wl_output_listener outputListener = makeOutputListener();

void onGlobal(void*, wl_registry* r, uint32_t name, const char* interface, uint32_t version) {
  auto bind = [&](const wl_interface* what, uint32_t most) {
    return wl_registry_bind(r, name, what, std::min(version, most));
  };
  const std::string i = interface;
  if (i == wl_compositor_interface.name && n->compositor == nullptr) {
    n->compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
  } else if (i == wl_shm_interface.name && n->shm == nullptr) {
    n->shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
    wl_shm_add_listener(n->shm, &shmListener, nullptr);
  } else if (i == xdg_wm_base_interface.name && n->wmBase == nullptr) {
    n->wmBase = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 2));
    xdg_wm_base_add_listener(n->wmBase, &wmBaseListener, nullptr);
  } else if (i == wp_viewporter_interface.name && n->viewporter == nullptr) {
    n->viewporter = static_cast<wp_viewporter*>(bind(&wp_viewporter_interface, 1));
  } else if (i == wp_fractional_scale_manager_v1_interface.name &&
             n->fractionalManager == nullptr) {
    n->fractionalManager = static_cast<wp_fractional_scale_manager_v1*>(
        bind(&wp_fractional_scale_manager_v1_interface, 1));
  } else if (i == wl_output_interface.name) {
    auto* output = static_cast<wl_output*>(bind(&wl_output_interface, 2));
    n->outputs.push_back(Output{output, name});
    wl_output_add_listener(output, &outputListener, nullptr);
  } else if (i == wl_seat_interface.name) {
    wlAddSeat(r, name, version);
  }
}
void onGlobalRemove(void*, wl_registry*, uint32_t name) {
  wlRemoveSeat(name);
  for (auto o = n->outputs.begin(); o != n->outputs.end(); ++o) {
    if (o->name != name) continue;
    std::erase(n->entered, o->output);
    wl_output_destroy(o->output);
    n->outputs.erase(o);
    applyScale();
    return;
  }
}
const wl_registry_listener registryListener = {onGlobal, onGlobalRemove};

// The scale of the outputs the window is on (the first output's before it is on any).
int integerScale() {
  int scale = 0;
  for (wl_output* output : n->entered) {
    if (const Output* o = outputOf(output)) scale = std::max(scale, o->scale);
  }
  if (scale == 0 && !n->outputs.empty()) scale = n->outputs.front().scale;
  return std::max(scale, 1);
}

// Sizes the window in surface units so that the compositor shows each buffer pixel as one
// physical pixel: by a viewport where there is one, else by the buffer scale when the
// buffer divides evenly by it (else unscaled, and the compositor enlarges it).
void applyScale() {
  if (n == nullptr || n->toplevel == nullptr) return;
  int lw = n->width, lh = n->height;
  if (n->viewport != nullptr) {
    const int scale120 = n->fractional120 > 0 ? n->fractional120 : 120 * integerScale();
    lw = (n->width * 120 + scale120 / 2) / scale120;
    lh = (n->height * 120 + scale120 / 2) / scale120;
    wp_viewport_set_destination(n->viewport, lw, lh);
  } else {
    const int scale = integerScale();
    const bool even = n->width % scale == 0 && n->height % scale == 0;
    wl_surface_set_buffer_scale(n->surface, even ? scale : 1);
    if (even) lw = n->width / scale, lh = n->height / scale;
  }
  if (lw == n->logicalWidth && lh == n->logicalHeight) return;
  n->logicalWidth = lw;
  n->logicalHeight = lh;
  xdg_toplevel_set_min_size(n->toplevel, lw, lh);
  xdg_toplevel_set_max_size(n->toplevel, lw, lh);
  if (n->configured) wl_surface_commit(n->surface);
}

void onEnter(void*, wl_surface*, wl_output* output) {
  n->entered.push_back(output);
  applyScale();
}
void onLeave(void*, wl_surface*, wl_output* output) {
  std::erase(n->entered, output);
  applyScale();
}
const wl_surface_listener surfaceListener = {onEnter, onLeave};

void onPreferredScale(void*, wp_fractional_scale_v1*, uint32_t scale120) {
  n->fractional120 = static_cast<int>(scale120);
  applyScale();
}
const wp_fractional_scale_v1_listener fractionalListener = {onPreferredScale};

void onXdgConfigure(void*, xdg_surface* surface, uint32_t serial) {
  xdg_surface_ack_configure(surface, serial);
  if (n->configured) return;
  n->configured = true;
  wlBuffersWanted();  // the first buffer goes out with the first draw
}
const xdg_surface_listener xdgSurfaceListener = {onXdgConfigure};

// The window has the focus while the compositor says it is activated: a seat need have no
// keyboard for that.
void onToplevelConfigure(void*, xdg_toplevel*, int32_t, int32_t, wl_array* states) {
  bool activated = false;
  const auto* state = static_cast<const uint32_t*>(states->data);
  for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i) {
    if (state[i] == XDG_TOPLEVEL_STATE_ACTIVATED) activated = true;
  }
  if (activated == n->activated) return;
  n->activated = activated;
  pushWindowEvent(activated ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
}
void onToplevelClose(void*, xdg_toplevel*) { pushWindowEvent(SDL_WINDOWEVENT_CLOSE); }
// xdg_wm_base is bound at version 2: later versions' events are never sent.
xdg_toplevel_listener makeToplevelListener() {
  xdg_toplevel_listener l{};
  l.configure = onToplevelConfigure;
  l.close = onToplevelClose;
  return l;
}
const xdg_toplevel_listener toplevelListener = makeToplevelListener();

}  // namespace

bool waylandNativeWanted() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver != nullptr) return std::strcmp(driver, "wayland") == 0;
  const bool compositor = std::getenv("WAYLAND_DISPLAY") != nullptr ||
                          std::getenv("WAYLAND_SOCKET") != nullptr;
  return compositor && std::getenv("DISPLAY") == nullptr;
}

bool wlActive() { return n != nullptr; }

wl_compositor* wlCompositor() { return n != nullptr ? n->compositor : nullptr; }

wl_shm* wlShm() { return n != nullptr ? n->shm : nullptr; }

// Connects and binds, naming the step that failed. Two round trips: the globals, then what
// they announce (shm formats, output modes and scales, seat capabilities).
bool wlOpen(std::string& error) {
  n = new Native;
  n->display = wl_display_connect(nullptr);
  if (n->display == nullptr) {
    error = "could not connect to the Wayland compositor";
  } else {
    n->registry = wl_display_get_registry(n->display);
    wl_registry_add_listener(n->registry, &registryListener, nullptr);
    if (wl_display_roundtrip(n->display) < 0 || wl_display_roundtrip(n->display) < 0) {
      error = "the Wayland compositor closed the connection at start-up";
    } else if (n->compositor == nullptr) {
      error = "the Wayland compositor offers no wl_compositor";
    } else if (n->shm == nullptr || !n->xrgb) {
      error = "the Wayland compositor offers no shared-memory buffers in XRGB8888 (wl_shm)";
    } else if (n->wmBase == nullptr) {
      error = "the Wayland compositor offers no xdg_wm_base (xdg-shell)";
    } else if (pipe2(n->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
      error = "no pipe to wake the window thread";
    }
  }
  if (error.empty()) return true;
  wlClose();
  return false;
}

Rect wlDesktop() {
  if (n == nullptr || n->outputs.empty()) return Rect{0, 0, 0, 0};
  const Output& o = n->outputs.front();
  return Rect{0, 0, o.width, o.height};
}

bool wlCreateWindow(int width, int height, std::string& error) {
  n->width = width;
  n->height = height;
  if (!wlMakeBuffers(n->shm, width, height, error)) return false;
  n->surface = wl_compositor_create_surface(n->compositor);
  wl_surface_add_listener(n->surface, &surfaceListener, nullptr);
  if (n->viewporter != nullptr) n->viewport = wp_viewporter_get_viewport(n->viewporter, n->surface);
  if (n->viewport != nullptr && n->fractionalManager != nullptr) {
    n->fractional =
        wp_fractional_scale_manager_v1_get_fractional_scale(n->fractionalManager, n->surface);
    wp_fractional_scale_v1_add_listener(n->fractional, &fractionalListener, nullptr);
  }
  n->xdgSurface = xdg_wm_base_get_xdg_surface(n->wmBase, n->surface);
  xdg_surface_add_listener(n->xdgSurface, &xdgSurfaceListener, nullptr);
  n->toplevel = xdg_surface_get_toplevel(n->xdgSurface);
  xdg_toplevel_add_listener(n->toplevel, &toplevelListener, nullptr);
  xdg_toplevel_set_app_id(n->toplevel, "quobex2");
  applyScale();
  // The first commit, without a buffer, asks for the first configure.
  wl_surface_commit(n->surface);
  if (wl_display_roundtrip(n->display) < 0) {
    error = "the Wayland compositor closed the connection when the window was made";
    return false;
  }
  return true;
}

void wlSetTitle(const char* title) { xdg_toplevel_set_title(n->toplevel, title); }

bool wlWait(int timeoutMs) {
  while (wl_display_prepare_read(n->display) != 0) wl_display_dispatch_pending(n->display);
  wl_display_flush(n->display);
  pollfd fds[2] = {{wl_display_get_fd(n->display), POLLIN, 0}, {n->wake[0], POLLIN, 0}};
  const int ready = poll(fds, 2, timeoutMs);
  if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
    if (wl_display_read_events(n->display) != 0) return false;
  } else {
    wl_display_cancel_read(n->display);
  }
  if ((fds[0].revents & (POLLERR | POLLHUP)) != 0) return false;
  char drained[64];
  while (read(n->wake[0], drained, sizeof drained) > 0) {
  }
  return wl_display_dispatch_pending(n->display) >= 0;
}

void wlDispatch() {
  wl_display_dispatch_pending(n->display);
  wl_display_flush(n->display);
}

void wlWake() {
  if (n == nullptr) return;
  const char byte = 1;
  // A full pipe already wakes the thread.
  [[maybe_unused]] const ssize_t written = write(n->wake[1], &byte, 1);
}

wl_surface* wlConfiguredSurface() { return n != nullptr && n->configured ? n->surface : nullptr; }

void wlPointerRatio(int& num, int& den) {
  num = n != nullptr ? n->width : 1;
  den = n != nullptr && n->logicalWidth > 0 ? n->logicalWidth : 1;
}

bool wlStartMove() {
  void* seat = nullptr;
  uint32_t serial = 0;
  if (n == nullptr || n->toplevel == nullptr || !wlLastLeftPress(seat, serial)) return false;
  xdg_toplevel_move(n->toplevel, static_cast<wl_seat*>(seat), serial);
  wl_display_flush(n->display);
  return true;
}

void wlMinimise() {
  if (n != nullptr && n->toplevel != nullptr) xdg_toplevel_set_minimized(n->toplevel);
}

void wlHide() {
  if (n == nullptr || n->surface == nullptr) return;
  wl_surface_attach(n->surface, nullptr, 0, 0);
  wl_surface_commit(n->surface);
  wl_display_flush(n->display);
}

void wlClose() {
  if (n == nullptr) return;
  if (n->display != nullptr) wlRemoveSeats();
  wlFreeCursor();
  wlFreeBuffers();
  if (n->fractional != nullptr) wp_fractional_scale_v1_destroy(n->fractional);
  if (n->viewport != nullptr) wp_viewport_destroy(n->viewport);
  if (n->toplevel != nullptr) xdg_toplevel_destroy(n->toplevel);
  if (n->xdgSurface != nullptr) xdg_surface_destroy(n->xdgSurface);
  if (n->surface != nullptr) wl_surface_destroy(n->surface);
  if (n->display != nullptr) wl_display_disconnect(n->display);
  for (int fd : n->wake) {
    if (fd >= 0) close(fd);
  }
  delete n;
  n = nullptr;
}

}  // namespace platform
