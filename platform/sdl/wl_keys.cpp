// The key positions of the SDL platform's own Wayland window: a Wayland key event names its
// key by the kernel's input code, which is turned here into SDL's position (the USB usage).
// Implements: the keys of PC keyboards, the keypad, the Japanese and Korean keys and the
//   common media and browser keys.
//   The modifier each modifier key stands for, as SDL counts them.
// Lacks: keys beyond those (they arrive as SDL_SCANCODE_UNKNOWN, which the game ignores).
#include <cstddef>

#include "platform/sdl/sdl.h"

namespace platform {
namespace {

// The kernel's codes 0 to 127 in order, as SDL's positions.
constexpr SDL_Scancode firstCodes[128] = {SDL_SCANCODE_UNKNOWN,
                                          SDL_SCANCODE_ESCAPE,
                                          SDL_SCANCODE_1,
                                          SDL_SCANCODE_2,
                                          SDL_SCANCODE_3,
                                          SDL_SCANCODE_4,
                                          SDL_SCANCODE_5,
                                          SDL_SCANCODE_6,
                                          SDL_SCANCODE_7,
                                          SDL_SCANCODE_8,
                                          SDL_SCANCODE_9,
                                          SDL_SCANCODE_0,
                                          SDL_SCANCODE_MINUS,
                                          SDL_SCANCODE_EQUALS,
                                          SDL_SCANCODE_BACKSPACE,
                                          SDL_SCANCODE_TAB,
                                          SDL_SCANCODE_Q,
                                          SDL_SCANCODE_W,
                                          SDL_SCANCODE_E,
                                          SDL_SCANCODE_R,
                                          SDL_SCANCODE_T,
                                          SDL_SCANCODE_Y,
                                          SDL_SCANCODE_U,
                                          SDL_SCANCODE_I,
                                          SDL_SCANCODE_O,
                                          SDL_SCANCODE_P,
                                          SDL_SCANCODE_LEFTBRACKET,
                                          SDL_SCANCODE_RIGHTBRACKET,
                                          SDL_SCANCODE_RETURN,
                                          SDL_SCANCODE_LCTRL,
                                          SDL_SCANCODE_A,
                                          SDL_SCANCODE_S,
                                          SDL_SCANCODE_D,
                                          SDL_SCANCODE_F,
                                          SDL_SCANCODE_G,
                                          SDL_SCANCODE_H,
                                          SDL_SCANCODE_J,
                                          SDL_SCANCODE_K,
                                          SDL_SCANCODE_L,
                                          SDL_SCANCODE_SEMICOLON,
                                          SDL_SCANCODE_APOSTROPHE,
                                          SDL_SCANCODE_GRAVE,
                                          SDL_SCANCODE_LSHIFT,
                                          SDL_SCANCODE_BACKSLASH,
                                          SDL_SCANCODE_Z,
                                          SDL_SCANCODE_X,
                                          SDL_SCANCODE_C,
                                          SDL_SCANCODE_V,
                                          SDL_SCANCODE_B,
                                          SDL_SCANCODE_N,
                                          SDL_SCANCODE_M,
                                          SDL_SCANCODE_COMMA,
                                          SDL_SCANCODE_PERIOD,
                                          SDL_SCANCODE_SLASH,
                                          SDL_SCANCODE_RSHIFT,
                                          SDL_SCANCODE_KP_MULTIPLY,
                                          SDL_SCANCODE_LALT,
                                          SDL_SCANCODE_SPACE,
                                          SDL_SCANCODE_CAPSLOCK,
                                          SDL_SCANCODE_F1,
                                          SDL_SCANCODE_F2,
                                          SDL_SCANCODE_F3,
                                          SDL_SCANCODE_F4,
                                          SDL_SCANCODE_F5,
                                          SDL_SCANCODE_F6,
                                          SDL_SCANCODE_F7,
                                          SDL_SCANCODE_F8,
                                          SDL_SCANCODE_F9,
                                          SDL_SCANCODE_F10,
                                          SDL_SCANCODE_NUMLOCKCLEAR,
                                          SDL_SCANCODE_SCROLLLOCK,
                                          SDL_SCANCODE_KP_7,
                                          SDL_SCANCODE_KP_8,
                                          SDL_SCANCODE_KP_9,
                                          SDL_SCANCODE_KP_MINUS,
                                          SDL_SCANCODE_KP_4,
                                          SDL_SCANCODE_KP_5,
                                          SDL_SCANCODE_KP_6,
                                          SDL_SCANCODE_KP_PLUS,
                                          SDL_SCANCODE_KP_1,
                                          SDL_SCANCODE_KP_2,
                                          SDL_SCANCODE_KP_3,
                                          SDL_SCANCODE_KP_0,
                                          SDL_SCANCODE_KP_PERIOD,
                                          SDL_SCANCODE_UNKNOWN,
                                          SDL_SCANCODE_LANG5,
                                          SDL_SCANCODE_NONUSBACKSLASH,
                                          SDL_SCANCODE_F11,
                                          SDL_SCANCODE_F12,
                                          SDL_SCANCODE_INTERNATIONAL1,
                                          SDL_SCANCODE_LANG3,
                                          SDL_SCANCODE_LANG4,
                                          SDL_SCANCODE_INTERNATIONAL4,
                                          SDL_SCANCODE_INTERNATIONAL2,
                                          SDL_SCANCODE_INTERNATIONAL5,
                                          SDL_SCANCODE_KP_COMMA,
                                          SDL_SCANCODE_KP_ENTER,
                                          SDL_SCANCODE_RCTRL,
                                          SDL_SCANCODE_KP_DIVIDE,
                                          SDL_SCANCODE_PRINTSCREEN,
                                          SDL_SCANCODE_RALT,
                                          SDL_SCANCODE_UNKNOWN,
                                          SDL_SCANCODE_HOME,
                                          SDL_SCANCODE_UP,
                                          SDL_SCANCODE_PAGEUP,
                                          SDL_SCANCODE_LEFT,
                                          SDL_SCANCODE_RIGHT,
                                          SDL_SCANCODE_END,
                                          SDL_SCANCODE_DOWN,
                                          SDL_SCANCODE_PAGEDOWN,
                                          SDL_SCANCODE_INSERT,
                                          SDL_SCANCODE_DELETE,
                                          SDL_SCANCODE_UNKNOWN,
                                          SDL_SCANCODE_MUTE,
                                          SDL_SCANCODE_VOLUMEDOWN,
                                          SDL_SCANCODE_VOLUMEUP,
                                          SDL_SCANCODE_POWER,
                                          SDL_SCANCODE_KP_EQUALS,
                                          SDL_SCANCODE_KP_PLUSMINUS,
                                          SDL_SCANCODE_PAUSE,
                                          SDL_SCANCODE_UNKNOWN,
                                          SDL_SCANCODE_KP_COMMA,
                                          SDL_SCANCODE_LANG1,
                                          SDL_SCANCODE_LANG2,
                                          SDL_SCANCODE_INTERNATIONAL3,
                                          SDL_SCANCODE_LGUI,
                                          SDL_SCANCODE_RGUI,
                                          SDL_SCANCODE_APPLICATION};
static_assert(firstCodes[28] == SDL_SCANCODE_RETURN && firstCodes[57] == SDL_SCANCODE_SPACE);
static_assert(firstCodes[100] == SDL_SCANCODE_RALT && firstCodes[111] == SDL_SCANCODE_DELETE);

// The kernel's codes above 127 that a game's player may have.
struct LaterCode {
  uint32_t code;
  SDL_Scancode position;
};
constexpr LaterCode laterCodes[] = {
    {128, SDL_SCANCODE_STOP},         {138, SDL_SCANCODE_HELP},
    {139, SDL_SCANCODE_MENU},         {140, SDL_SCANCODE_CALCULATOR},
    {142, SDL_SCANCODE_SLEEP},        {155, SDL_SCANCODE_MAIL},
    {156, SDL_SCANCODE_AC_BOOKMARKS}, {157, SDL_SCANCODE_COMPUTER},
    {158, SDL_SCANCODE_AC_BACK},      {159, SDL_SCANCODE_AC_FORWARD},
    {163, SDL_SCANCODE_AUDIONEXT},    {164, SDL_SCANCODE_AUDIOPLAY},
    {165, SDL_SCANCODE_AUDIOPREV},    {166, SDL_SCANCODE_AUDIOSTOP},
    {172, SDL_SCANCODE_AC_HOME},      {173, SDL_SCANCODE_AC_REFRESH},
    {183, SDL_SCANCODE_F13},          {184, SDL_SCANCODE_F14},
    {185, SDL_SCANCODE_F15},          {186, SDL_SCANCODE_F16},
    {187, SDL_SCANCODE_F17},          {188, SDL_SCANCODE_F18},
    {189, SDL_SCANCODE_F19},          {190, SDL_SCANCODE_F20},
    {191, SDL_SCANCODE_F21},          {192, SDL_SCANCODE_F22},
    {193, SDL_SCANCODE_F23},          {194, SDL_SCANCODE_F24},
    {217, SDL_SCANCODE_AC_SEARCH},    {226, SDL_SCANCODE_MEDIASELECT},
};

}  // namespace

SDL_Scancode scancodeFromEvdev(uint32_t code) {
  if (code < std::size(firstCodes)) return firstCodes[code];
  for (const LaterCode& later : laterCodes) {
    if (later.code == code) return later.position;
  }
  return SDL_SCANCODE_UNKNOWN;
}

Uint16 modifierOfKey(SDL_Scancode position) {
  switch (position) {
    case SDL_SCANCODE_LSHIFT: return KMOD_LSHIFT;
    case SDL_SCANCODE_RSHIFT: return KMOD_RSHIFT;
    case SDL_SCANCODE_LCTRL: return KMOD_LCTRL;
    case SDL_SCANCODE_RCTRL: return KMOD_RCTRL;
    case SDL_SCANCODE_LALT: return KMOD_LALT;
    case SDL_SCANCODE_RALT: return KMOD_RALT;
    case SDL_SCANCODE_LGUI: return KMOD_LGUI;
    case SDL_SCANCODE_RGUI: return KMOD_RGUI;
    default: return 0;
  }
}

}  // namespace platform
