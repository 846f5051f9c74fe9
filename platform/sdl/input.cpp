// The SDL platform's input translation: SDL's keyboard, text and mouse events as the game's
// messages.
// Implements: virtual-key codes assigned the way the Windows keyboard layouts do (a fixed
//   code for every key that types no character, by its position; the letter or digit a
//   letter or digit key types; for punctuation and national letters the OEM code the
//   layout gives that key), the system keys the window manager takes, typed text as code
//   page 1250 bytes, mouse positions in frame pixels. X11 is x11.cpp's.
// Lacks: mouse buttons other than the left one and the wheel (the game uses neither);
//   text composed by an input method arrives only as the finished characters.
#include <SDL.h>

#include <deque>

#include "platform/common/code_page_1250.h"
#include "platform/common/window_state.h"
#include "platform/messages.h"
#include "platform/sdl/sdl.h"

namespace platform {
namespace {

// What SDL reports as the key code of a key that types nothing on its own, such as the
// dead accent keys of a German layout.
constexpr SDL_Keycode typesNothing = SDL_SCANCODE_TO_KEYCODE(SDL_SCANCODE_UNKNOWN);

// Keys whose code on Windows' German layout differs from the US code of the same position,
// told apart from the US keys by what they type. Plus and Minus, which the German layout
// moves, follow their character (see characterKey).
struct LayoutKey {
  SDL_Scancode position;
  SDL_Keycode types;
  uint8_t code;
};
constexpr LayoutKey layoutKeys[] = {
    {SDL_SCANCODE_GRAVE, typesNothing, vk::Oem5},   // dead ^
    {SDL_SCANCODE_MINUS, 0xDF, vk::Oem4},           // ß
    {SDL_SCANCODE_EQUALS, typesNothing, vk::Oem6},  // dead ´
    {SDL_SCANCODE_LEFTBRACKET, 0xFC, vk::Oem1},     // ü
    {SDL_SCANCODE_SEMICOLON, 0xF6, vk::Oem3},       // ö
    {SDL_SCANCODE_BACKSLASH, '#', vk::Oem2},
};

bool onKeypad(SDL_Scancode position) {
  return (position >= SDL_SCANCODE_KP_DIVIDE && position <= SDL_SCANCODE_KP_PERIOD) ||
         position == SDL_SCANCODE_KP_EQUALS || position == SDL_SCANCODE_KP_COMMA ||
         position == SDL_SCANCODE_KP_EQUALSAS400 ||
         (position >= SDL_SCANCODE_KP_00 && position <= SDL_SCANCODE_KP_HEXADECIMAL);
}

// The keypad: without NumLock its digits and point are the navigation keys.
uint8_t keypadKey(SDL_Scancode position, Uint16 mod) {
  const bool numLock = (mod & KMOD_NUM) != 0;
  if (numLock && position >= SDL_SCANCODE_KP_1 && position <= SDL_SCANCODE_KP_9) {
    return static_cast<uint8_t>(vk::Numpad0 + 1 + (position - SDL_SCANCODE_KP_1));
  }
  switch (position) {
    case SDL_SCANCODE_KP_DIVIDE: return vk::Divide;
    case SDL_SCANCODE_KP_MULTIPLY: return vk::Multiply;
    case SDL_SCANCODE_KP_MINUS: return vk::Subtract;
    case SDL_SCANCODE_KP_PLUS: return vk::Add;
    case SDL_SCANCODE_KP_ENTER: return vk::Return;
    case SDL_SCANCODE_KP_EQUALS: return vk::Clear;
    case SDL_SCANCODE_KP_COMMA: return vk::Separator;
    case SDL_SCANCODE_KP_0: return numLock ? vk::Numpad0 : vk::Insert;
    case SDL_SCANCODE_KP_PERIOD: return numLock ? vk::Decimal : vk::Delete;
    case SDL_SCANCODE_KP_1: return vk::End;
    case SDL_SCANCODE_KP_2: return vk::Down;
    case SDL_SCANCODE_KP_3: return vk::Next;
    case SDL_SCANCODE_KP_4: return vk::Left;
    case SDL_SCANCODE_KP_5: return vk::Clear;
    case SDL_SCANCODE_KP_6: return vk::Right;
    case SDL_SCANCODE_KP_7: return vk::Home;
    case SDL_SCANCODE_KP_8: return vk::Up;
    case SDL_SCANCODE_KP_9: return vk::Prior;
    default: return vk::Unassigned;
  }
}

// The code of a key by its position alone: the fixed keys, and the character keys as the
// US layout has them (the fallback for layouts and characters the tables above do not know).
uint8_t positionKey(SDL_Scancode position) {
  if (position >= SDL_SCANCODE_A && position <= SDL_SCANCODE_Z) {
    return static_cast<uint8_t>(vk::A + (position - SDL_SCANCODE_A));
  }
  if (position >= SDL_SCANCODE_1 && position <= SDL_SCANCODE_9) {
    return static_cast<uint8_t>(vk::Key0 + 1 + (position - SDL_SCANCODE_1));
  }
  if (position >= SDL_SCANCODE_F1 && position <= SDL_SCANCODE_F12) {
    return static_cast<uint8_t>(vk::F1 + (position - SDL_SCANCODE_F1));
  }
  if (position >= SDL_SCANCODE_F13 && position <= SDL_SCANCODE_F24) {
    return static_cast<uint8_t>(vk::F13 + (position - SDL_SCANCODE_F13));
  }
  switch (position) {
    case SDL_SCANCODE_0: return vk::Key0;
    case SDL_SCANCODE_GRAVE: return vk::Oem3;
    case SDL_SCANCODE_MINUS: return vk::OemMinus;
    case SDL_SCANCODE_EQUALS: return vk::OemPlus;
    case SDL_SCANCODE_LEFTBRACKET: return vk::Oem4;
    case SDL_SCANCODE_RIGHTBRACKET: return vk::Oem6;
    case SDL_SCANCODE_BACKSLASH: return vk::Oem5;
    case SDL_SCANCODE_NONUSHASH: return vk::Oem5;  // the same key as Backslash on Windows
    case SDL_SCANCODE_SEMICOLON: return vk::Oem1;
    case SDL_SCANCODE_APOSTROPHE: return vk::Oem7;
    case SDL_SCANCODE_COMMA: return vk::OemComma;
    case SDL_SCANCODE_PERIOD: return vk::OemPeriod;
    case SDL_SCANCODE_SLASH: return vk::Oem2;
    case SDL_SCANCODE_NONUSBACKSLASH: return vk::Oem102;
    case SDL_SCANCODE_RETURN: return vk::Return;
    case SDL_SCANCODE_RETURN2: return vk::Return;
    case SDL_SCANCODE_ESCAPE: return vk::Escape;
    case SDL_SCANCODE_BACKSPACE: return vk::Back;
    case SDL_SCANCODE_TAB: return vk::Tab;
    case SDL_SCANCODE_SPACE: return vk::Space;
    case SDL_SCANCODE_CAPSLOCK: return vk::Capital;
    case SDL_SCANCODE_PRINTSCREEN: return vk::Snapshot;
    case SDL_SCANCODE_SYSREQ: return vk::Snapshot;  // Alt+Print Screen
    case SDL_SCANCODE_SCROLLLOCK: return vk::Scroll;
    case SDL_SCANCODE_PAUSE: return vk::Pause;
    case SDL_SCANCODE_INSERT: return vk::Insert;
    case SDL_SCANCODE_HOME: return vk::Home;
    case SDL_SCANCODE_PAGEUP: return vk::Prior;
    case SDL_SCANCODE_PRIOR: return vk::Prior;
    case SDL_SCANCODE_DELETE: return vk::Delete;
    case SDL_SCANCODE_END: return vk::End;
    case SDL_SCANCODE_PAGEDOWN: return vk::Next;
    case SDL_SCANCODE_RIGHT: return vk::Right;
    case SDL_SCANCODE_LEFT: return vk::Left;
    case SDL_SCANCODE_DOWN: return vk::Down;
    case SDL_SCANCODE_UP: return vk::Up;
    case SDL_SCANCODE_NUMLOCKCLEAR: return vk::NumLock;
    case SDL_SCANCODE_LSHIFT: return vk::Shift;
    case SDL_SCANCODE_RSHIFT: return vk::Shift;
    case SDL_SCANCODE_LCTRL: return vk::Control;
    case SDL_SCANCODE_RCTRL: return vk::Control;
    case SDL_SCANCODE_LALT: return vk::Menu;
    case SDL_SCANCODE_RALT: return vk::Menu;
    case SDL_SCANCODE_MODE: return vk::Menu;  // AltGr on layouts that make it Mode_switch
    case SDL_SCANCODE_LGUI: return vk::LWin;
    case SDL_SCANCODE_RGUI: return vk::RWin;
    case SDL_SCANCODE_APPLICATION: return vk::Apps;
    case SDL_SCANCODE_MENU: return vk::Apps;
    case SDL_SCANCODE_CANCEL: return vk::Cancel;
    case SDL_SCANCODE_CLEAR: return vk::Clear;
    case SDL_SCANCODE_SELECT: return vk::Select;
    case SDL_SCANCODE_EXECUTE: return vk::Execute;
    case SDL_SCANCODE_HELP: return vk::Help;
    case SDL_SCANCODE_SEPARATOR: return vk::Separator;
    case SDL_SCANCODE_CRSEL: return vk::CrSel;
    case SDL_SCANCODE_EXSEL: return vk::ExSel;
    case SDL_SCANCODE_SLEEP: return vk::Sleep;
    // Japanese and Korean keys.
    case SDL_SCANCODE_INTERNATIONAL1: return vk::Oem102;  // ro
    case SDL_SCANCODE_INTERNATIONAL2: return vk::DbeHiragana;
    case SDL_SCANCODE_INTERNATIONAL3: return vk::Oem5;  // yen
    case SDL_SCANCODE_INTERNATIONAL4: return vk::Convert;
    case SDL_SCANCODE_INTERNATIONAL5: return vk::NonConvert;
    case SDL_SCANCODE_LANG1: return vk::Kana;  // Hangul
    case SDL_SCANCODE_LANG2: return vk::Hanja;
    case SDL_SCANCODE_LANG3: return vk::DbeKatakana;
    case SDL_SCANCODE_LANG4: return vk::DbeHiragana;
    case SDL_SCANCODE_LANG5: return vk::DbeSbcsChar;
    // Media and browser keys. Linux reports a browser's Stop key as the keyboard's Stop.
    case SDL_SCANCODE_STOP: return vk::BrowserStop;
    case SDL_SCANCODE_AC_STOP: return vk::BrowserStop;
    case SDL_SCANCODE_AC_BACK: return vk::BrowserBack;
    case SDL_SCANCODE_AC_FORWARD: return vk::BrowserForward;
    case SDL_SCANCODE_AC_REFRESH: return vk::BrowserRefresh;
    case SDL_SCANCODE_AC_SEARCH: return vk::BrowserSearch;
    case SDL_SCANCODE_AC_BOOKMARKS: return vk::BrowserFavorites;
    case SDL_SCANCODE_AC_HOME: return vk::BrowserHome;
    case SDL_SCANCODE_WWW: return vk::BrowserHome;
    case SDL_SCANCODE_MUTE: return vk::VolumeMute;
    case SDL_SCANCODE_AUDIOMUTE: return vk::VolumeMute;
    case SDL_SCANCODE_VOLUMEDOWN: return vk::VolumeDown;
    case SDL_SCANCODE_VOLUMEUP: return vk::VolumeUp;
    case SDL_SCANCODE_AUDIONEXT: return vk::MediaNextTrack;
    case SDL_SCANCODE_AUDIOPREV: return vk::MediaPrevTrack;
    case SDL_SCANCODE_AUDIOSTOP: return vk::MediaStop;
    case SDL_SCANCODE_AUDIOPLAY: return vk::MediaPlayPause;
    case SDL_SCANCODE_MAIL: return vk::LaunchMail;
    case SDL_SCANCODE_MEDIASELECT: return vk::LaunchMediaSelect;
    case SDL_SCANCODE_COMPUTER: return vk::LaunchApp1;
    case SDL_SCANCODE_APP1: return vk::LaunchApp1;
    case SDL_SCANCODE_CALCULATOR: return vk::LaunchApp2;
    case SDL_SCANCODE_APP2: return vk::LaunchApp2;
    default: return vk::Unassigned;
  }
}

// The code of a key that may type a character: letters and digits by the character (a
// German Z key is Z wherever it sits), the German layout's own keys by position and
// character, Plus, Comma, Minus and Period by the character, everything else by position.
uint8_t characterKey(SDL_Scancode position, SDL_Keycode types) {
  if (types >= SDLK_a && types <= SDLK_z) return static_cast<uint8_t>(vk::A + (types - SDLK_a));
  if (types >= SDLK_0 && types <= SDLK_9) return static_cast<uint8_t>(vk::Key0 + (types - SDLK_0));
  for (const LayoutKey& key : layoutKeys) {
    if (key.position == position && key.types == types) return key.code;
  }
  switch (types) {
    case '+': return vk::OemPlus;
    case ',': return vk::OemComma;
    case '-': return vk::OemMinus;
    case '.': return vk::OemPeriod;
    default: return positionKey(position);
  }
}

// Appends one Char message per code page byte of a UTF-8 text; other characters are dropped.
void queueText(const char* text, std::deque<Message>& out) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  while (*s != 0) {
    uint32_t cp = 0;
    int extra = 0;
    if (*s < 0x80) {
      cp = *s;
    } else if ((*s & 0xE0) == 0xC0) {
      cp = *s & 0x1F;
      extra = 1;
    } else if ((*s & 0xF0) == 0xE0) {
      cp = *s & 0x0F;
      extra = 2;
    } else if ((*s & 0xF8) == 0xF0) {
      cp = *s & 0x07;
      extra = 3;
    } else {
      ++s;
      continue;
    }
    ++s;
    bool valid = true;
    for (int i = 0; i < extra; ++i, ++s) {
      if ((*s & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      cp = (cp << 6) | (*s & 0x3F);
    }
    if (!valid) continue;
    const uint8_t byte = codePage1250(cp);
    if (byte != 0) out.push_back(Message{MessageId::Char, byte, 0});
  }
}

}  // namespace

uint8_t virtualKey(const SDL_Keysym& key) {
  SDL_Scancode position = key.scancode;
  // Events made by hand may carry only a key code: the key is where the layout has it.
  if (position == SDL_SCANCODE_UNKNOWN) position = SDL_GetScancodeFromKey(key.sym);
  if (onKeypad(position)) return keypadKey(position, key.mod);
  return characterKey(position, key.sym);
}

bool isSystemKey(const SDL_Keysym& key, uint8_t virtualKeyCode) {
  // F10, like Alt, opens the window's system menu rather than anything of the game's.
  if (virtualKeyCode == vk::F10) return true;
  // SDL counts an Alt key as held in its press but no longer in its release; both belong
  // to the Alt key.
  Uint16 held = key.mod;
  if (key.scancode == SDL_SCANCODE_LALT) held |= KMOD_LALT;
  if (key.scancode == SDL_SCANCODE_RALT) held |= KMOD_RALT;
  if (key.scancode == SDL_SCANCODE_MODE) held |= KMOD_MODE;
  // X11 reports AltGr as the right Alt (KMOD_RALT), or as Mode_switch (KMOD_MODE) on
  // layouts that map it so. The right Alt of a layout without AltGr counts as AltGr too:
  // SDL does not tell the two apart, and a key message too many costs the game nothing.
  const bool altGr = (held & (KMOD_RALT | KMOD_MODE)) != 0;
  return (held & KMOD_LALT) != 0 && (held & KMOD_CTRL) == 0 && !altGr;
}

bool translateInput(const SDL_Event& e, std::deque<Message>& out) {
  switch (e.type) {
    case SDL_KEYDOWN: {
      const uint8_t code = virtualKey(e.key.keysym);
      if (isSystemKey(e.key.keysym, code)) return true;
      out.push_back(Message{MessageId::KeyDown, code, 0});
      // These keys type control characters too, auto-repeats included.
      if (code == vk::Back || code == vk::Return || code == vk::Escape) {
        out.push_back(Message{MessageId::Char, code, 0});
      }
      return true;
    }
    case SDL_KEYUP: {
      const uint8_t code = virtualKey(e.key.keysym);
      if (!isSystemKey(e.key.keysym, code)) out.push_back(Message{MessageId::KeyUp, code, 0});
      return true;
    }
    case SDL_TEXTINPUT:
      // Left Alt combinations belong to the window manager (AltGr still types).
      if ((SDL_GetModState() & KMOD_LALT) == 0) queueText(e.text.text, out);
      return true;
    case SDL_MOUSEMOTION:
      out.push_back(Message{MessageId::MouseMove, 0, framePosition(e.motion.x, e.motion.y)});
      return true;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT) {
        out.push_back(Message{
            e.button.clicks % 2 == 0 ? MessageId::LButtonDoubleClick : MessageId::LButtonDown, 0,
            framePosition(e.button.x, e.button.y)});
      }
      return true;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT) {
        out.push_back(Message{MessageId::LButtonUp, 0, framePosition(e.button.x, e.button.y)});
      }
      return true;
    default: return false;
  }
}

}  // namespace platform
