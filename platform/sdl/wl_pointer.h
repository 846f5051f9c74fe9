// The pointer listener both of the SDL platform's Wayland paths build (wayland.cpp beside
// SDL's own window, wl_input.cpp for the game's own): the four events they read, and the
// others (scrolling and the end of each group of events) answered by handlers that do
// nothing, since libwayland aborts on an event that has none. Every event up to seat
// version 7 has one; later versions' events are never sent to the seats they bind.
#pragma once

#include <wayland-client.h>

namespace platform {

// A listener with enter, leave, motion and button as given and the rest doing nothing.
inline wl_pointer_listener pointerListenerOf(decltype(wl_pointer_listener::enter) enter,
                                             decltype(wl_pointer_listener::leave) leave,
                                             decltype(wl_pointer_listener::motion) motion,
                                             decltype(wl_pointer_listener::button) button) {
  wl_pointer_listener l{};
  l.enter = enter;
  l.leave = leave;
  l.motion = motion;
  l.button = button;
  l.axis = [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {};
  l.frame = [](void*, wl_pointer*) {};
  l.axis_source = [](void*, wl_pointer*, uint32_t) {};
  l.axis_stop = [](void*, wl_pointer*, uint32_t, uint32_t) {};
  l.axis_discrete = [](void*, wl_pointer*, uint32_t, int32_t) {};
  return l;
}

}  // namespace platform
