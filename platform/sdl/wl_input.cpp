// The input of the SDL platform's own Wayland window: every seat's pointer and keyboard,
// put into SDL's event queue as the events SDL's Wayland driver gives, so that the pump
// and input.cpp treat them as they treat SDL's.
// Implements: seats, pointers and keyboards that come and go at any time (a keyboard's
//   keymap replaced whenever the compositor sends another, keys ignored while there is
//   none); keys by position, with the character the layout's first level types; typed
//   text through xkbcommon, dead keys and compose sequences (wl_compose.cpp); the
//   compositor's key repeat; SDL's click counting; the serial of the last left press for
//   the compositor's move.
// Lacks: an input method's text.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/sdl/sdl.h"
#include "platform/sdl/wl_pointer.h"

namespace platform {
namespace {

struct Seat {
  uint32_t name = 0;
  wl_seat* seat = nullptr;
  wl_pointer* pointer = nullptr;
  wl_keyboard* keyboard = nullptr;
  xkb_keymap* keymap = nullptr;
  xkb_state* state = nullptr;
  xkb_compose_state* compose = nullptr;  // null without a compose table
  bool focused = false;                  // this seat's keyboard is on the window
  int x = 0, y = 0;                      // the pointer, in buffer pixels
};

std::vector<std::unique_ptr<Seat>> seats;
xkb_context* context = nullptr;
// The last left press, for the compositor's move; SDL's click count.
Seat* pressSeat = nullptr;
uint32_t pressSerial = 0;
bool leftDown = false;
Uint64 lastPressTicks = 0;
int lastPressX = 0, lastPressY = 0, clicks = 0;
// The modifier keys held, as SDL counts them (by the key's position).
Uint16 held = 0;
// The key that repeats: its seat, code and when it next repeats.
Seat* repeatSeat = nullptr;
uint32_t repeatCode = 0;
Uint64 repeatNext = 0;
int repeatRate = 25, repeatDelay = 600;

void push(SDL_Event& e) {
  e.common.timestamp = static_cast<Uint32>(SDL_GetTicks64());
  SDL_PushEvent(&e);
}

// A keyboard on the window or off it: one that leaves holds no keys any more.
void setFocused(Seat& s, bool focused) {
  s.focused = focused;
  // A sequence begun elsewhere does not carry over to the window's next key.
  if (s.compose != nullptr) xkb_compose_state_reset(s.compose);
  if (focused) return;
  if (repeatSeat == &s) repeatSeat = nullptr;
  held = 0;
}

// ---- the pointer ---------------------------------------------------------------------------

void pointerAt(Seat& s, wl_fixed_t x, wl_fixed_t y) {
  int num = 1, den = 1;
  wlPointerRatio(num, den);
  s.x = static_cast<int>(wl_fixed_to_double(x) * num / den);
  s.y = static_cast<int>(wl_fixed_to_double(y) * num / den);
}
void onEnter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface*, wl_fixed_t x,
             wl_fixed_t y) {
  pointerAt(*static_cast<Seat*>(data), x, y);
  wlPointerEntered(pointer, serial);
}
void onLeave(void*, wl_pointer* pointer, uint32_t, wl_surface*) { wlPointerLeft(pointer); }
void onMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
  Seat& s = *static_cast<Seat*>(data);
  const int oldX = s.x, oldY = s.y;
  pointerAt(s, x, y);
  // SDL reports no motion that stays on the same pixel.
  if (s.x == oldX && s.y == oldY) return;
  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_MOUSEMOTION;
  e.motion.x = s.x;
  e.motion.y = s.y;
  e.motion.xrel = s.x - oldX;
  e.motion.yrel = s.y - oldY;
  if (leftDown) e.motion.state = SDL_BUTTON_LMASK;
  push(e);
}

// Counts presses as SDL does: within its double-click time and radius of the last press.
int countClicks(int x, int y) {
  const Uint64 now = SDL_GetTicks64();
  if (now > lastPressTicks + 500 || std::abs(x - lastPressX) > 32 ||
      std::abs(y - lastPressY) > 32) {
    clicks = 0;
  }
  lastPressTicks = now;
  lastPressX = x;
  lastPressY = y;
  if (clicks < 255) ++clicks;
  return clicks;
}

void onButton(void* data, wl_pointer*, uint32_t serial, uint32_t, uint32_t button, uint32_t state) {
  Seat& s = *static_cast<Seat*>(data);
  constexpr uint32_t kernelLeft = 0x110, kernelRight = 0x111, kernelMiddle = 0x112;
  Uint8 which = 0;
  if (button == kernelLeft) which = SDL_BUTTON_LEFT;
  if (button == kernelRight) which = SDL_BUTTON_RIGHT;
  if (button == kernelMiddle) which = SDL_BUTTON_MIDDLE;
  if (which == 0) return;
  const bool pressed = state == WL_POINTER_BUTTON_STATE_PRESSED;
  if (which == SDL_BUTTON_LEFT) {
    leftDown = pressed;
    if (pressed) pressSeat = &s, pressSerial = serial;
  }
  SDL_Event e;
  SDL_zero(e);
  e.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = which;
  e.button.state = pressed ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = static_cast<Uint8>(pressed ? countClicks(s.x, s.y) : clicks);
  e.button.x = s.x;
  e.button.y = s.y;
  push(e);
}
const wl_pointer_listener pointerListener = pointerListenerOf(onEnter, onLeave, onMotion, onButton);

// ---- the keyboard --------------------------------------------------------------------------

void dropKeymap(Seat& s) {
  if (s.state != nullptr) xkb_state_unref(s.state);
  if (s.keymap != nullptr) xkb_keymap_unref(s.keymap);
  if (s.compose != nullptr) xkb_compose_state_unref(s.compose);
  s.compose = nullptr;
  s.state = nullptr;
  s.keymap = nullptr;
  if (repeatSeat == &s) repeatSeat = nullptr;
}

// A new keymap replaces the old; one that cannot be read leaves the keyboard without any,
// its keys ignored until the next.
void onKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
  Seat& s = *static_cast<Seat*>(data);
  dropKeymap(s);
  void* text = format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0
                   ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0)
                   : MAP_FAILED;
  close(fd);
  if (text == MAP_FAILED) return;
  const char* chars = static_cast<const char*>(text);
  s.keymap = xkb_keymap_new_from_buffer(context, chars, strnlen(chars, size),
                                        XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(text, size);
  if (s.keymap == nullptr) return;
  s.state = xkb_state_new(s.keymap);
  s.compose = wlNewComposeState(context);
}
void onKeyboardEnter(void* data, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {
  setFocused(*static_cast<Seat*>(data), true);
}
void onKeyboardLeave(void* data, wl_keyboard*, uint32_t, wl_surface*) {
  setFocused(*static_cast<Seat*>(data), false);
}

// The modifiers as SDL has them: the keys held, and Num Lock and Caps Lock as locked.
Uint16 modifiers(const Seat& s) {
  Uint16 mods = held;
  if (xkb_state_mod_name_is_active(s.state, XKB_MOD_NAME_NUM, XKB_STATE_MODS_LOCKED) > 0) {
    mods |= KMOD_NUM;
  }
  if (xkb_state_mod_name_is_active(s.state, XKB_MOD_NAME_CAPS, XKB_STATE_MODS_LOCKED) > 0) {
    mods |= KMOD_CAPS;
  }
  return mods;
}

// What SDL gives as a key's code: the character the layout's first level types on it, the
// code of no key for a dead key, else the key's position.
SDL_Keycode keycodeOf(const Seat& s, uint32_t code, SDL_Scancode position) {
  const xkb_keycode_t key = code + 8;
  const xkb_keysym_t* syms = nullptr;
  const xkb_layout_index_t layout = xkb_state_key_get_layout(s.state, key);
  if (layout == XKB_LAYOUT_INVALID ||
      xkb_keymap_key_get_syms_by_level(s.keymap, key, layout, 0, &syms) <= 0) {
    return SDL_SCANCODE_TO_KEYCODE(position);
  }
  const uint32_t typed = xkb_keysym_to_utf32(syms[0]);
  if (typed >= 0x20 && typed != 0x7F) return static_cast<SDL_Keycode>(typed);
  if (syms[0] >= XKB_KEY_dead_grave && syms[0] <= XKB_KEY_dead_greek) {
    return SDL_SCANCODE_TO_KEYCODE(SDL_SCANCODE_UNKNOWN);
  }
  switch (position) {
    case SDL_SCANCODE_RETURN: return SDLK_RETURN;
    case SDL_SCANCODE_ESCAPE: return SDLK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE: return SDLK_BACKSPACE;
    case SDL_SCANCODE_TAB: return SDLK_TAB;
    default: return SDL_SCANCODE_TO_KEYCODE(position);
  }
}

// Queues the key's event and, for a press, the text it types.
void sendKey(Seat& s, uint32_t code, bool down, bool repeat) {
  const SDL_Scancode position = scancodeFromEvdev(code);
  if (!repeat) held = down ? (held | modifierOfKey(position)) : (held & ~modifierOfKey(position));
  SDL_Event e;
  SDL_zero(e);
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.scancode = position;
  e.key.keysym.sym = keycodeOf(s, code, position);
  e.key.keysym.mod = modifiers(s);
  SDL_SetModState(static_cast<SDL_Keymod>(e.key.keysym.mod));
  push(e);
  if (!down) return;
  SDL_Event text;
  SDL_zero(text);
  text.type = SDL_TEXTINPUT;
  if (wlTypedText(s.state, s.compose, code + 8, repeat, text.text.text, sizeof text.text.text)) {
    push(text);
  }
}

void onKey(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t code, uint32_t state) {
  Seat& s = *static_cast<Seat*>(data);
  if (s.state == nullptr) return;
  const bool down = state == WL_KEYBOARD_KEY_STATE_PRESSED;
  sendKey(s, code, down, false);
  if (down && xkb_keymap_key_repeats(s.keymap, code + 8) && repeatRate > 0) {
    repeatSeat = &s;
    repeatCode = code;
    repeatNext = SDL_GetTicks64() + static_cast<Uint64>(repeatDelay);
  } else if (!down && repeatSeat == &s && repeatCode == code) {
    repeatSeat = nullptr;
  }
}
void onModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
                 uint32_t locked, uint32_t group) {
  Seat& s = *static_cast<Seat*>(data);
  if (s.state != nullptr) xkb_state_update_mask(s.state, depressed, latched, locked, 0, 0, group);
}
void onRepeatInfo(void*, wl_keyboard*, int32_t rate, int32_t delay) {
  repeatRate = std::max(0, rate);
  repeatDelay = std::max(0, delay);
  if (repeatRate == 0) repeatSeat = nullptr;
}
const wl_keyboard_listener keyboardListener = {onKeymap, onKeyboardEnter, onKeyboardLeave,
                                               onKey,    onModifiers,     onRepeatInfo};

// ---- seats ---------------------------------------------------------------------------------

void releaseKeyboard(Seat& s) {
  if (s.keyboard == nullptr) return;
  setFocused(s, false);
  dropKeymap(s);
  if (wl_keyboard_get_version(s.keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
    wl_keyboard_release(s.keyboard);
  } else {
    wl_keyboard_destroy(s.keyboard);
  }
  s.keyboard = nullptr;
}

void releasePointer(Seat& s) {
  if (s.pointer == nullptr) return;
  if (pressSeat == &s) pressSeat = nullptr, leftDown = false;
  wlPointerLeft(s.pointer);
  if (wl_pointer_get_version(s.pointer) >= WL_POINTER_RELEASE_SINCE_VERSION) {
    wl_pointer_release(s.pointer);
  } else {
    wl_pointer_destroy(s.pointer);
  }
  s.pointer = nullptr;
}

void onCapabilities(void* data, wl_seat* seat, uint32_t capabilities) {
  Seat& s = *static_cast<Seat*>(data);
  const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  if (pointer && s.pointer == nullptr) {
    s.pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(s.pointer, &pointerListener, &s);
  } else if (!pointer) {
    releasePointer(s);
  }
  if (keyboard && s.keyboard == nullptr) {
    s.keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(s.keyboard, &keyboardListener, &s);
  } else if (!keyboard) {
    releaseKeyboard(s);
  }
}
void onSeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener seatListener = {onCapabilities, onSeatName};

void removeSeat(std::unique_ptr<Seat>& s) {
  releasePointer(*s);
  releaseKeyboard(*s);
  if (wl_seat_get_version(s->seat) >= WL_SEAT_RELEASE_SINCE_VERSION) {
    wl_seat_release(s->seat);
  } else {
    wl_seat_destroy(s->seat);
  }
}

}  // namespace

void wlAddSeat(void* registry, uint32_t name, uint32_t version) {
  if (context == nullptr) context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (context == nullptr) return;
  auto s = std::make_unique<Seat>();
  s->name = name;
  s->seat = static_cast<wl_seat*>(wl_registry_bind(static_cast<wl_registry*>(registry), name,
                                                   &wl_seat_interface, std::min(version, 7u)));
  wl_seat_add_listener(s->seat, &seatListener, s.get());
  seats.push_back(std::move(s));
}

void wlRemoveSeat(uint32_t name) {
  for (auto s = seats.begin(); s != seats.end(); ++s) {
    if ((*s)->name != name) continue;
    removeSeat(*s);
    seats.erase(s);
    return;
  }
}

void wlRemoveSeats() {
  for (auto& s : seats) removeSeat(s);
  seats.clear();
  wlFreeCompose();
  if (context != nullptr) xkb_context_unref(context);
  context = nullptr;
  held = 0;
  leftDown = false;
  clicks = 0;
}

bool wlLastLeftPress(void*& seat, uint32_t& serial) {
  if (!leftDown || pressSeat == nullptr) return false;
  seat = pressSeat->seat;
  serial = pressSerial;
  return true;
}

int wlRepeatKeys() {
  if (repeatSeat == nullptr || repeatSeat->state == nullptr) return -1;
  const Uint64 now = SDL_GetTicks64();
  const Uint64 interval = static_cast<Uint64>(1000 / std::max(1, repeatRate));
  // After a long stall (a suspended machine) the key repeats once, not for every interval.
  if (now >= repeatNext) {
    sendKey(*repeatSeat, repeatCode, true, true);
    repeatNext = std::max(repeatNext + interval, now + 1);
  }
  return static_cast<int>(repeatNext - now);
}

}  // namespace platform
