// What the SDL platform asks of Wayland directly, through a pointer and queue of its own on
// SDL's connection.
// Implements: the compositor's interactive move (xdg_toplevel.move with the serial of the
//   left press it continues, asked only while that button is down), the left presses SDL
//   drops after a move because the compositor kept the release, and a fixed size (equal
//   minimum and maximum), which tiling compositors take as a floating window.
// Lacks: placing, centring and keeping the window on top, which Wayland leaves to the
//   compositor; nothing at all when the window is not a Wayland one. The platform's own
//   Wayland window (wl_window.cpp) answers the move and onWayland itself.
#include "platform/sdl/sdl.h"

#include <SDL_syswm.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>

#include "platform/sdl/wl_pointer.h"

namespace platform {
namespace {

// Our own objects live on a queue of their own, so that dispatching them never runs SDL's
// handlers out of turn; SDL reads the connection, which fills this queue too.
wl_display* display = nullptr;
wl_event_queue* queue = nullptr;
wl_registry* registry = nullptr;
wl_seat* seat = nullptr;
wl_pointer* pointer = nullptr;
// The serial of the last left press, and whether that button is still down.
uint32_t pressSerial = 0;
bool leftDown = false;
// The pointer's last position on the window, and a left press not yet taken by
// waylandTakePress, with where it was.
double pointerX = 0, pointerY = 0;
bool pressWaiting = false;
int pressX = 0, pressY = 0;

constexpr uint32_t leftButton = 0x110;  // BTN_LEFT of the kernel's input codes

void onEnter(void*, wl_pointer*, uint32_t, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
  pointerX = wl_fixed_to_double(x);
  pointerY = wl_fixed_to_double(y);
}
void onLeave(void*, wl_pointer*, uint32_t, wl_surface*) {}
void onMotion(void*, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
  pointerX = wl_fixed_to_double(x);
  pointerY = wl_fixed_to_double(y);
}
void onButton(void*, wl_pointer*, uint32_t serial, uint32_t, uint32_t button, uint32_t state) {
  if (button != leftButton) return;
  leftDown = state == WL_POINTER_BUTTON_STATE_PRESSED;
  if (!leftDown) return;
  pressSerial = serial;
  pressWaiting = true;
  pressX = static_cast<int>(pointerX);
  pressY = static_cast<int>(pointerY);
}
const wl_pointer_listener pointerListener = pointerListenerOf(onEnter, onLeave, onMotion, onButton);

void onCapabilities(void*, wl_seat* s, uint32_t capabilities) {
  if ((capabilities & WL_SEAT_CAPABILITY_POINTER) != 0 && pointer == nullptr) {
    pointer = wl_seat_get_pointer(s);
    wl_pointer_add_listener(pointer, &pointerListener, nullptr);
  }
}
void onName(void*, wl_seat*, const char*) {}
const wl_seat_listener seatListener = {onCapabilities, onName};

void onGlobal(void*, wl_registry* r, uint32_t name, const char* interface, uint32_t version) {
  if (seat == nullptr && std::strcmp(interface, wl_seat_interface.name) == 0) {
    // Version 5 is as far as the listeners above go.
    seat = static_cast<wl_seat*>(
        wl_registry_bind(r, name, &wl_seat_interface, std::min<uint32_t>(version, 5)));
    wl_seat_add_listener(seat, &seatListener, nullptr);
  }
}
void onGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registryListener = {onGlobal, onGlobalRemove};

bool wmInfo(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
         info.subsystem == SDL_SYSWM_WAYLAND;
}

// Request numbers of xdg_toplevel in the xdg-shell protocol, whose generated code SDL keeps
// to itself: move(seat, serial), set_max_size(width, height), set_min_size(width, height).
constexpr uint32_t xdgToplevelMove = 5;
constexpr uint32_t xdgToplevelSetMaxSize = 7;
constexpr uint32_t xdgToplevelSetMinSize = 8;

}  // namespace

bool onWayland(SDL_Window* window) {
  if (wlActive()) return true;
  SDL_SysWMinfo info;
  return wmInfo(window, info);
}

void waylandWatchPresses(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!wmInfo(window, info) || queue != nullptr) return;
  display = info.info.wl.display;
  queue = wl_display_create_queue(display);
  auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue);
  registry = wl_display_get_registry(wrapped);
  wl_proxy_wrapper_destroy(wrapped);
  wl_registry_add_listener(registry, &registryListener, nullptr);
  // One round trip for the seat, one for its capabilities (and so the pointer).
  wl_display_roundtrip_queue(display, queue);
  wl_display_roundtrip_queue(display, queue);
}

bool waylandStartMove(SDL_Window* window) {
  if (wlActive()) return wlStartMove();
  SDL_SysWMinfo info;
  if (!wmInfo(window, info) || queue == nullptr || seat == nullptr) return false;
  // Takes in the button events SDL has read from the connection by now.
  wl_display_dispatch_queue_pending(display, queue);
  // The press being dragged reached SDL: only later ones are for waylandTakePress.
  pressWaiting = false;
  if (!leftDown || info.info.wl.xdg_toplevel == nullptr) return false;
  auto* toplevel = reinterpret_cast<wl_proxy*>(info.info.wl.xdg_toplevel);
  wl_proxy_marshal_flags(toplevel, xdgToplevelMove, nullptr, wl_proxy_get_version(toplevel), 0,
                         seat, pressSerial);
  wl_display_flush(display);
  return true;
}

bool waylandTakePress(int& x, int& y) {
  if (queue == nullptr) return false;
  wl_display_dispatch_queue_pending(display, queue);
  if (!pressWaiting) return false;
  pressWaiting = false;
  x = pressX;
  y = pressY;
  return true;
}

void waylandFixSize(SDL_Window* window, int width, int height) {
  SDL_SysWMinfo info;
  if (!wmInfo(window, info) || info.info.wl.xdg_toplevel == nullptr) return;
  auto* toplevel = reinterpret_cast<wl_proxy*>(info.info.wl.xdg_toplevel);
  const uint32_t version = wl_proxy_get_version(toplevel);
  wl_proxy_marshal_flags(toplevel, xdgToplevelSetMaxSize, nullptr, version, 0, width, height);
  wl_proxy_marshal_flags(toplevel, xdgToplevelSetMinSize, nullptr, version, 0, width, height);
}

void waylandStopWatching() {
  if (pointer != nullptr) wl_pointer_destroy(pointer);
  if (seat != nullptr) wl_seat_destroy(seat);
  if (registry != nullptr) wl_registry_destroy(registry);
  if (queue != nullptr) wl_event_queue_destroy(queue);
  pointer = nullptr;
  seat = nullptr;
  registry = nullptr;
  queue = nullptr;
  display = nullptr;
  leftDown = false;
  pressWaiting = false;
}

}  // namespace platform
