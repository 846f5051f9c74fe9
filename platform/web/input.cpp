// The page's keyboard and mouse as the game's messages: keys by where they sit on the
// keyboard (KeyboardEvent.code, so the same key works on every layout), typed characters in
// code page 1250, the mouse in frame coordinates, focus and visibility as the window's state.
// Touches, the pause button and the name's field are touch.cpp's.
// Implements: virtual-key codes by KeyboardEvent.code on every layout, typed characters as
//   code page 1250 bytes (platform/common/code_page_1250.h), left-button presses, releases
//   and pointer moves in frame pixels, the focus lost, the page hidden or shown.
// Lacks: double-click messages (a second press comes as a press), mouse buttons other than the
//   left one and the wheel (the game uses neither).
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstring>

#include "platform/common/code_page_1250.h"
#include "platform/common/window_state.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/web/web.h"

namespace platform::web {
namespace {

struct NamedKey {
  const char* code;
  uint8_t key;
};

// Two keys to a line keeps the table short: clang-format would give each key a line.
// clang-format off
// Every KeyboardEvent.code with a code of the Windows keyboard model, but for the letters,
// digits, function keys and keypad digits, which follow a pattern (see virtualKey). The
// punctuation keys get the OEM codes of the US layout's keys at those places.
constexpr NamedKey namedKeys[] = {
    {"Escape", vk::Escape},         {"Backspace", vk::Back},
    {"Tab", vk::Tab},               {"Enter", vk::Return},
    {"NumpadEnter", vk::Return},    {"ShiftLeft", vk::Shift},
    {"ShiftRight", vk::Shift},      {"ControlLeft", vk::Control},
    {"ControlRight", vk::Control},  {"AltLeft", vk::Menu},
    {"AltRight", vk::Menu},         {"Pause", vk::Pause},
    {"CapsLock", vk::Capital},      {"Space", vk::Space},
    {"PageUp", vk::Prior},          {"PageDown", vk::Next},
    {"End", vk::End},               {"Home", vk::Home},
    {"ArrowLeft", vk::Left},        {"ArrowUp", vk::Up},
    {"ArrowRight", vk::Right},      {"ArrowDown", vk::Down},
    {"PrintScreen", vk::Snapshot},  {"Insert", vk::Insert},
    {"Delete", vk::Delete},         {"Help", vk::Help},
    {"MetaLeft", vk::LWin},         {"OSLeft", vk::LWin},
    {"MetaRight", vk::RWin},        {"OSRight", vk::RWin},
    {"ContextMenu", vk::Apps},      {"NumLock", vk::NumLock},
    {"ScrollLock", vk::Scroll},     {"Semicolon", vk::Oem1},
    {"Equal", vk::OemPlus},         {"Comma", vk::OemComma},
    {"Minus", vk::OemMinus},        {"Period", vk::OemPeriod},
    {"Slash", vk::Oem2},            {"Backquote", vk::Oem3},
    {"BracketLeft", vk::Oem4},      {"Backslash", vk::Oem5},
    {"BracketRight", vk::Oem6},     {"Quote", vk::Oem7},
    {"IntlBackslash", vk::Oem102},  {"KanaMode", vk::Kana},
    {"Lang1", vk::Kana},            {"Lang2", vk::Hanja},
    {"Convert", vk::Convert},       {"NonConvert", vk::NonConvert},
    {"NumpadDivide", vk::Divide},   {"NumpadMultiply", vk::Multiply},
    {"NumpadSubtract", vk::Subtract}, {"NumpadAdd", vk::Add},
    {"NumpadEqual", vk::Clear},     {"NumpadComma", vk::Separator},
    {"BrowserBack", vk::BrowserBack}, {"BrowserForward", vk::BrowserForward},
    {"BrowserRefresh", vk::BrowserRefresh}, {"BrowserStop", vk::BrowserStop},
    {"BrowserSearch", vk::BrowserSearch}, {"BrowserFavorites", vk::BrowserFavorites},
    {"BrowserHome", vk::BrowserHome}, {"AudioVolumeMute", vk::VolumeMute},
    {"AudioVolumeDown", vk::VolumeDown}, {"AudioVolumeUp", vk::VolumeUp},
    {"VolumeMute", vk::VolumeMute}, {"VolumeDown", vk::VolumeDown},
    {"VolumeUp", vk::VolumeUp},     {"MediaTrackNext", vk::MediaNextTrack},
    {"MediaTrackPrevious", vk::MediaPrevTrack}, {"MediaStop", vk::MediaStop},
    {"MediaPlayPause", vk::MediaPlayPause}, {"LaunchMail", vk::LaunchMail},
    {"MediaSelect", vk::LaunchMediaSelect}, {"LaunchMediaPlayer", vk::LaunchMediaSelect},
    {"LaunchApp1", vk::LaunchApp1}, {"LaunchApp2", vk::LaunchApp2},
    {"Sleep", vk::Sleep},           {"Select", vk::Select},
};
// clang-format on

// The keypad's digit keys and point without NumLock, by the digit (10: the point): the
// navigation keys printed on them.
constexpr uint8_t keypadNavigation[11] = {vk::Insert, vk::End,   vk::Down,  vk::Next,
                                          vk::Left,   vk::Clear, vk::Right, vk::Home,
                                          vk::Up,     vk::Prior, vk::Delete};

bool startsWith(const char* s, const char* prefix) {
  return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// The number after prefix when the rest of s is a decimal number of 1 or 2 digits, else -1.
int numberAfter(const char* s, const char* prefix) {
  if (!startsWith(s, prefix)) return -1;
  const char* digits = s + std::strlen(prefix);
  const size_t length = std::strlen(digits);
  if (length == 0 || length > 2) return -1;
  int n = 0;
  for (size_t i = 0; i < length; ++i) {
    if (digits[i] < '0' || digits[i] > '9') return -1;
    n = n * 10 + (digits[i] - '0');
  }
  return n;
}

// The left button was pressed over the game and is still down: the pointer is followed
// outside the game until it comes up, as a window that captured it would.
bool buttonHeld = false;

EM_BOOL onKeyDown(int, const EmscriptenKeyboardEvent* e, void*) {
  if (gameEnded()) return false;
  const uint8_t code = virtualKey(e->code, e->key);
  // A held key repeats its KeyDown in the system's rhythm; the game acts on fresh presses
  // only, so the repeats go no further (typed characters do repeat, below).
  if (!e->repeat) queueMessage(Message{MessageId::KeyDown, code, 0});
  // These keys type control characters, auto-repeats included.
  if (code == vk::Back || code == vk::Return || code == vk::Escape) {
    queueMessage(Message{MessageId::Char, code, 0});
  } else if (!(e->ctrlKey && !e->altKey) && !e->metaKey) {
    // Ctrl with Alt is AltGr on Windows, which types the national letters.
    if (const uint8_t byte = typedByte(e->key); byte != 0) {
      queueMessage(Message{MessageId::Char, byte, 0});
    }
  }
  return !browserKeepsKey(e->code, e->ctrlKey, e->altKey, e->metaKey) && !inputMethodKey(e->key);
}

EM_BOOL onKeyUp(int, const EmscriptenKeyboardEvent* e, void*) {
  if (gameEnded()) return false;
  queueMessage(Message{MessageId::KeyUp, virtualKey(e->code, e->key), 0});
  return !browserKeepsKey(e->code, e->ctrlKey, e->altKey, e->metaKey);
}

// The EM_JS bodies are JavaScript, which clang-format would break (!== into != =).
// clang-format off
// The mouse, focus and visibility handlers: positions in frame pixels from the canvas's
// rectangle on the page, whatever its scale.
EM_JS(void, installPageHandlers, (), {
  var canvas = document.getElementById('screen');
  var position = function(e) {
    var r = canvas.getBoundingClientRect();
    var x = Math.floor((e.clientX - r.left) * 320 / r.width);
    var y = Math.floor((e.clientY - r.top) * 240 / r.height);
    return [Math.max(-32768, Math.min(32767, x)), Math.max(-32768, Math.min(32767, y))];
  };
  canvas.addEventListener('mousedown', function(e) {
    if (e.button != 0) return;
    e.preventDefault();
    canvas.focus();
    var p = position(e);
    _webPointer(1, p[0], p[1]);
  });
  window.addEventListener('mouseup', function(e) {
    if (e.button != 0) return;
    var p = position(e);
    _webPointer(2, p[0], p[1]);
  });
  window.addEventListener('mousemove', function(e) {
    var p = position(e);
    _webPointer(0, p[0], p[1]);
  });
  canvas.addEventListener('contextmenu', function(e) { e.preventDefault(); });
  window.addEventListener('focus', function() { _webFocus(1); });
  window.addEventListener('blur', function() { _webFocus(0); });
  document.addEventListener('visibilitychange', function() { _webHidden(document.hidden ? 1 : 0); });
  _webFocus(document.hasFocus() ? 1 : 0);
  _webHidden(document.hidden ? 1 : 0);
});

// clang-format on

}  // namespace

uint8_t virtualKey(const char* code, const char* key) {
  if (const int letter = startsWith(code, "Key") && std::strlen(code) == 4 ? code[3] : 0;
      letter >= 'A' && letter <= 'Z') {
    return static_cast<uint8_t>(letter);
  }
  if (const int digit = numberAfter(code, "Digit"); digit >= 0 && digit <= 9) {
    return static_cast<uint8_t>(vk::Key0 + digit);
  }
  if (const int f = numberAfter(code, "F"); f >= 1 && f <= 24) {
    return static_cast<uint8_t>(vk::F1 + f - 1);
  }
  // The keypad's digits and point: with NumLock they type (key is the digit or the
  // decimal separator), without it they are the navigation keys printed on them.
  const int keypadDigit = numberAfter(code, "Numpad");
  const bool keypadPoint = std::strcmp(code, "NumpadDecimal") == 0;
  if ((keypadDigit >= 0 && keypadDigit <= 9) || keypadPoint) {
    const bool typesDigit = key[0] >= '0' && key[0] <= '9' && key[1] == 0;
    if (keypadPoint) return key[0] != 0 && key[1] == 0 ? vk::Decimal : vk::Delete;
    if (typesDigit) return static_cast<uint8_t>(vk::Numpad0 + keypadDigit);
    return keypadNavigation[keypadDigit];
  }
  // A device's own keyboard tells no place for its keys: its named keys by their names,
  // which are those of their places ("Enter", "Backspace").
  const char* place = code[0] != 0 ? code : key;
  for (const NamedKey& k : namedKeys) {
    if (std::strcmp(place, k.code) == 0) return k.key;
  }
  return vk::Unassigned;
}

uint32_t singleCharacter(const char* key) {
  const auto* s = reinterpret_cast<const unsigned char*>(key);
  uint32_t cp = 0;
  int extra = 0;
  if (s[0] == 0) return 0;
  if (s[0] < 0x80) {
    cp = s[0];
  } else if ((s[0] & 0xE0) == 0xC0) {
    cp = s[0] & 0x1F;
    extra = 1;
  } else if ((s[0] & 0xF0) == 0xE0) {
    cp = s[0] & 0x0F;
    extra = 2;
  } else if ((s[0] & 0xF8) == 0xF0) {
    cp = s[0] & 0x07;
    extra = 3;
  } else {
    return 0;
  }
  for (int i = 1; i <= extra; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (s[i] & 0x3F);
  }
  return s[extra + 1] == 0 ? cp : 0;
}

uint8_t typedByte(const char* key) { return characterByte(singleCharacter(key)); }

uint8_t characterByte(uint32_t character) {
  // Control characters are typed by their keys (Backspace, Enter, Escape above), never
  // by a key's name or a field's text.
  if (character < 0x20 || character == 0x7F) return 0;
  return codePage1250(character);
}

bool inputMethodKey(const char* key) {
  return std::strcmp(key, "Process") == 0 || std::strcmp(key, "Unidentified") == 0;
}

bool browserKeepsKey(const char* code, bool ctrl, bool alt, bool meta) {
  // The browser's and the system's shortcuts (AltGr, which is Ctrl with Alt on Windows,
  // types letters and stays the game's).
  if (meta || (ctrl != alt)) return true;
  if (const int f = numberAfter(code, "F"); f >= 1 && f <= 24) return true;
  // Tab moves the focus to the page's buttons, as on any page.
  return std::strcmp(code, "Tab") == 0;
}

void installInput() {
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, false, onKeyDown);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, false, onKeyUp);
  installPageHandlers();
  installTouch();
}

}  // namespace platform::web

// Called by the page's handlers above (exported, so JavaScript reaches them by name).
extern "C" {

// kind 0: a move, 1: the left button pressed over the game, 2: the left button released.
EMSCRIPTEN_KEEPALIVE void webPointer(int kind, int x, int y) {
  using namespace platform;
  const uint32_t at = packPosition(x, y);
  if (kind == 1) {
    web::buttonHeld = true;
    web::queueMessage(Message{MessageId::LButtonDown, 0, at});
  } else if (kind == 2) {
    // Only the release of a press that began on the game, as a window sees it.
    if (!web::buttonHeld) return;
    web::buttonHeld = false;
    web::queueMessage(Message{MessageId::LButtonUp, 0, at});
  } else if (web::buttonHeld || (x >= 0 && y >= 0 && x < frameWidth && y < frameHeight)) {
    // A window hears of the pointer while it is over it, or while it holds the button.
    web::queueMessage(Message{MessageId::MouseMove, 0, at});
  }
}

EMSCRIPTEN_KEEPALIVE void webFocus(int active) {
  platform::setWindowActive(active != 0);
  if (active == 0)
    platform::web::queueMessage(platform::Message{platform::MessageId::FocusLost, 0, 0});
}

EMSCRIPTEN_KEEPALIVE void webHidden(int hidden) { platform::web::setMinimised(hidden != 0); }
}
