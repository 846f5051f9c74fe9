// The SDL pump's translation of events into window messages, on SDL's dummy video
// driver (no display needed): key codes, typed characters in code page 1250, mouse
// positions and double-clicks, focus, close, and the order of posted messages; and the
// frame hand-over. With QUOBEX_TEST_X11 set the window is a real one on $DISPLAY, where
// the window thread sleeps on the X connection and what it draws is read back from the
// server (tests/e2e/run_sdl_tests_on_x11.sh).
#include <SDL.h>
#include <stdlib.h>

#include <atomic>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "tests/sdl/pump.h"
#include "tests/sdl/x11_window.h"

namespace {

using platform::Message;
using platform::MessageId;
namespace vk = platform::vk;

// Draws the frame handed over, as the window thread does when its pump hands out what is
// queued (any input with it is dropped).
void drawPresentedFrame() { sdltest::pumpQueued(); }

// Replaces the window with a new one that shows the frame magnified by scale.
void newWindow(int scale) {
  platform::setWindowScale(scale);
  platform::destroyWindow();
  std::string error;
  ASSERT_TRUE(platform::initVideo(error)) << error;
  ASSERT_TRUE(platform::createWindow(0, 0, 320 * scale, 240 * scale, error)) << error;
  platform::showWindow();
}

class SdlInput : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (getenv("QUOBEX_TEST_X11") == nullptr) setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string error;
    ASSERT_TRUE(platform::initVideo(error)) << error;
    ASSERT_TRUE(platform::createWindow(0, 0, 320, 240, error)) << error;
    platform::showWindow();
  }
  static void TearDownTestSuite() { platform::destroyWindow(); }

  void SetUp() override { drain(); }

  // Hands out what is queued, up to a quit request posted after the events.
  static std::vector<Message> drain() {
    platform::postQuit();
    std::vector<Message> messages;
    Message m;
    while (platform::getMessage(m)) messages.push_back(m);
    resetQuit();
    return messages;
  }

  // A fresh window, so that nothing of one test (a quit, a release to drop) reaches the next.
  static void resetQuit() { newWindow(1); }

  static void key(Uint32 type, SDL_Keycode sym, Uint16 mod = KMOD_NUM, Uint8 repeat = 0) {
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    SDL_PushEvent(&e);
  }

  // A key event as SDL on X11 reports it: the key's position and what the layout types there.
  static void keyAt(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod) {
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }

  static void text(const char* utf8) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    SDL_PushEvent(&e);
  }

  static void button(Uint32 type, int x, int y, Uint8 clicks = 1, Uint8 which = SDL_BUTTON_LEFT) {
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    e.button.button = which;
    e.button.x = x;
    e.button.y = y;
    e.button.clicks = clicks;
    SDL_PushEvent(&e);
  }

  static void windowEvent(Uint8 event) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    SDL_PushEvent(&e);
  }
};

TEST_F(SdlInput, KeysBecomeVirtualKeyCodes) {
  struct Case {
    SDL_Keycode sym;
    Uint16 mod;
    uint32_t vk;
  } cases[] = {
      {SDLK_LEFT, KMOD_NUM, 0x25},   {SDLK_UP, KMOD_NUM, 0x26},
      {SDLK_RIGHT, KMOD_NUM, 0x27},  {SDLK_DOWN, KMOD_NUM, 0x28},
      {SDLK_RETURN, KMOD_NUM, 0x0D}, {SDLK_KP_ENTER, KMOD_NUM, 0x0D},
      {SDLK_ESCAPE, KMOD_NUM, 0x1B}, {SDLK_BACKSPACE, KMOD_NUM, 0x08},
      {SDLK_DELETE, KMOD_NUM, 0x2E}, {SDLK_PAUSE, KMOD_NUM, 0x13},
      {SDLK_p, KMOD_NUM, 0x50},      {SDLK_a, KMOD_NUM, 0x41},
      {SDLK_z, KMOD_NUM, 0x5A},      {SDLK_0, KMOD_NUM, 0x30},
      {SDLK_9, KMOD_NUM, 0x39},      {SDLK_SPACE, KMOD_NUM, 0x20},
      {SDLK_KP_4, KMOD_NUM, 0x64},   {SDLK_KP_4, KMOD_NONE, 0x25},
      {SDLK_KP_8, KMOD_NONE, 0x26},  {SDLK_KP_2, KMOD_NONE, 0x28},
      {SDLK_KP_6, KMOD_NONE, 0x27},
  };
  for (const Case& c : cases) {
    key(SDL_KEYDOWN, c.sym, c.mod);
    key(SDL_KEYUP, c.sym, c.mod);
    std::vector<Message> messages = drain();
    // Backspace, Return and Escape also type their control character.
    const bool typed = c.vk == 0x08 || c.vk == 0x0D || c.vk == 0x1B;
    ASSERT_EQ(messages.size(), typed ? 3u : 2u) << c.sym;
    EXPECT_EQ(messages[0].id, MessageId::KeyDown);
    EXPECT_EQ(messages[0].wParam, c.vk) << c.sym;
    if (typed) {
      EXPECT_EQ(messages[1].id, MessageId::Char);
      EXPECT_EQ(messages[1].wParam, c.vk);
    }
    EXPECT_EQ(messages.back().id, MessageId::KeyUp);
    EXPECT_EQ(messages.back().wParam, c.vk);
  }
}

TEST_F(SdlInput, AutoRepeatsArriveAndSystemKeysDoNot) {
  key(SDL_KEYDOWN, SDLK_LEFT, KMOD_NUM, 0);
  key(SDL_KEYDOWN, SDLK_LEFT, KMOD_NUM, 1);
  key(SDL_KEYDOWN, SDLK_BACKSPACE, KMOD_NUM, 1);
  key(SDL_KEYDOWN, SDLK_x, KMOD_LALT);
  key(SDL_KEYDOWN, SDLK_F10, KMOD_NUM);
  const std::vector<Message> messages = drain();
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[0].wParam, 0x25u);
  EXPECT_EQ(messages[1].wParam, 0x25u) << "the mailbox, not the pump, drops repeats";
  EXPECT_EQ(messages[2].id, MessageId::KeyDown);
  EXPECT_EQ(messages[3].id, MessageId::Char) << "a repeated Backspace types again";
}

// A key as SDL on X11 reports it, and the code its press and release must carry.
struct KeyCase {
  SDL_Scancode scancode;
  SDL_Keycode sym;
  uint8_t vk;
  Uint16 mod = KMOD_NUM;
};

// The key code SDL gives a key that types nothing on its own.
constexpr SDL_Keycode typesNothing = SDL_SCANCODE_TO_KEYCODE(SDL_SCANCODE_UNKNOWN);

// The keys SDL 2.26 on X11 (evdev rules, pc105) reports alike under the US and the German
// layout: all of a 105-key keyboard but the character keys the layouts move, and the usual
// extra keys. F10 and the left Alt are system keys (see the tests of those).
std::vector<KeyCase> keysAlikeOnBothLayouts() {
  std::vector<KeyCase> keys;
  for (int i = 0; i < 26; ++i) {
    const auto scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_A + i);
    if (scancode == SDL_SCANCODE_Y || scancode == SDL_SCANCODE_Z) continue;
    keys.push_back({scancode, SDLK_a + i, static_cast<uint8_t>(vk::A + i)});
  }
  for (int i = 0; i < 10; ++i) {
    // SDL gives the digit row its digits on every layout.
    const int digit = (i + 1) % 10;
    keys.push_back({static_cast<SDL_Scancode>(SDL_SCANCODE_1 + i), SDLK_0 + digit,
                    static_cast<uint8_t>(vk::Key0 + digit)});
  }
  for (int i = 0; i < 12; ++i) {
    if (i == 9) continue;  // F10
    const auto scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i);
    keys.push_back({scancode, SDL_SCANCODE_TO_KEYCODE(scancode), static_cast<uint8_t>(vk::F1 + i)});
  }
  for (int i = 0; i < 12; ++i) {
    const auto scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_F13 + i);
    // Under evdev, X11 gives F19 and F20 keysyms SDL has no key code for.
    const bool nameless = scancode == SDL_SCANCODE_F19 || scancode == SDL_SCANCODE_F20;
    keys.push_back({scancode, nameless ? typesNothing : SDL_SCANCODE_TO_KEYCODE(scancode),
                    static_cast<uint8_t>(vk::F13 + i)});
  }
  const KeyCase fixed[] = {
      {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, vk::Escape},
      {SDL_SCANCODE_RETURN, SDLK_RETURN, vk::Return},
      {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, vk::Back},
      {SDL_SCANCODE_TAB, SDLK_TAB, vk::Tab},
      {SDL_SCANCODE_SPACE, SDLK_SPACE, vk::Space},
      {SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, vk::Capital},
      {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, vk::Shift, KMOD_NUM | KMOD_LSHIFT},
      {SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, vk::Shift, KMOD_NUM | KMOD_RSHIFT},
      {SDL_SCANCODE_LCTRL, SDLK_LCTRL, vk::Control, KMOD_NUM | KMOD_LCTRL},
      {SDL_SCANCODE_RCTRL, SDLK_RCTRL, vk::Control, KMOD_NUM | KMOD_RCTRL},
      {SDL_SCANCODE_RALT, SDLK_RALT, vk::Menu, KMOD_NUM | KMOD_RALT},
      {SDL_SCANCODE_LGUI, SDLK_LGUI, vk::LWin, KMOD_NUM | KMOD_LGUI},
      {SDL_SCANCODE_RGUI, SDLK_RGUI, vk::RWin, KMOD_NUM | KMOD_RGUI},
      {SDL_SCANCODE_APPLICATION, SDLK_APPLICATION, vk::Apps},
      {SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, vk::Snapshot},
      {SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK, vk::Scroll},
      {SDL_SCANCODE_PAUSE, SDLK_PAUSE, vk::Pause},
      {SDL_SCANCODE_INSERT, SDLK_INSERT, vk::Insert},
      {SDL_SCANCODE_HOME, SDLK_HOME, vk::Home},
      {SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, vk::Prior},
      {SDL_SCANCODE_DELETE, SDLK_DELETE, vk::Delete},
      {SDL_SCANCODE_END, SDLK_END, vk::End},
      {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, vk::Next},
      {SDL_SCANCODE_LEFT, SDLK_LEFT, vk::Left},
      {SDL_SCANCODE_UP, SDLK_UP, vk::Up},
      {SDL_SCANCODE_RIGHT, SDLK_RIGHT, vk::Right},
      {SDL_SCANCODE_DOWN, SDLK_DOWN, vk::Down},
      {SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, vk::NumLock},
      {SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, vk::Divide},
      {SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, vk::Multiply},
      {SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, vk::Subtract},
      {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, vk::Add},
      {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, vk::Return},
      {SDL_SCANCODE_KP_0, SDLK_KP_0, vk::Numpad0},
      {SDL_SCANCODE_KP_1, SDLK_KP_1, vk::Numpad0 + 1},
      {SDL_SCANCODE_KP_5, SDLK_KP_5, vk::Numpad0 + 5},
      {SDL_SCANCODE_KP_9, SDLK_KP_9, vk::Numpad0 + 9},
      {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, vk::Decimal},
      // The keypad without NumLock.
      {SDL_SCANCODE_KP_0, SDLK_KP_0, vk::Insert, KMOD_NONE},
      {SDL_SCANCODE_KP_1, SDLK_KP_1, vk::End, KMOD_NONE},
      {SDL_SCANCODE_KP_2, SDLK_KP_2, vk::Down, KMOD_NONE},
      {SDL_SCANCODE_KP_3, SDLK_KP_3, vk::Next, KMOD_NONE},
      {SDL_SCANCODE_KP_4, SDLK_KP_4, vk::Left, KMOD_NONE},
      {SDL_SCANCODE_KP_5, SDLK_KP_5, vk::Clear, KMOD_NONE},
      {SDL_SCANCODE_KP_6, SDLK_KP_6, vk::Right, KMOD_NONE},
      {SDL_SCANCODE_KP_7, SDLK_KP_7, vk::Home, KMOD_NONE},
      {SDL_SCANCODE_KP_8, SDLK_KP_8, vk::Up, KMOD_NONE},
      {SDL_SCANCODE_KP_9, SDLK_KP_9, vk::Prior, KMOD_NONE},
      {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, vk::Delete, KMOD_NONE},
      // Media, browser and launch keys.
      {SDL_SCANCODE_MUTE, SDLK_MUTE, vk::VolumeMute},
      {SDL_SCANCODE_VOLUMEDOWN, SDLK_VOLUMEDOWN, vk::VolumeDown},
      {SDL_SCANCODE_VOLUMEUP, SDLK_VOLUMEUP, vk::VolumeUp},
      {SDL_SCANCODE_AUDIONEXT, SDLK_AUDIONEXT, vk::MediaNextTrack},
      {SDL_SCANCODE_AUDIOPREV, SDLK_AUDIOPREV, vk::MediaPrevTrack},
      {SDL_SCANCODE_AUDIOSTOP, SDLK_AUDIOSTOP, vk::MediaStop},
      {SDL_SCANCODE_AUDIOPLAY, SDLK_AUDIOPLAY, vk::MediaPlayPause},
      {SDL_SCANCODE_MAIL, SDLK_MAIL, vk::LaunchMail},
      {SDL_SCANCODE_WWW, SDLK_WWW, vk::BrowserHome},
      {SDL_SCANCODE_COMPUTER, SDLK_COMPUTER, vk::LaunchApp1},
      {SDL_SCANCODE_CALCULATOR, SDLK_CALCULATOR, vk::LaunchApp2},
      {SDL_SCANCODE_AC_SEARCH, SDLK_AC_SEARCH, vk::BrowserSearch},
      {SDL_SCANCODE_AC_HOME, SDLK_AC_HOME, vk::BrowserHome},
      {SDL_SCANCODE_AC_BACK, SDLK_AC_BACK, vk::BrowserBack},
      {SDL_SCANCODE_AC_FORWARD, SDLK_AC_FORWARD, vk::BrowserForward},
      {SDL_SCANCODE_AC_REFRESH, SDLK_AC_REFRESH, vk::BrowserRefresh},
      {SDL_SCANCODE_AC_BOOKMARKS, SDLK_AC_BOOKMARKS, vk::BrowserFavorites},
      {SDL_SCANCODE_STOP, SDLK_STOP, vk::BrowserStop},
      {SDL_SCANCODE_SLEEP, SDLK_SLEEP, vk::Sleep},
      {SDL_SCANCODE_HELP, SDLK_HELP, vk::Help},
      {SDL_SCANCODE_MENU, SDLK_MENU, vk::Apps},
      // Keys the Windows model has no code for.
      {SDL_SCANCODE_POWER, SDLK_POWER, vk::Unassigned},
      {SDL_SCANCODE_COPY, SDLK_COPY, vk::Unassigned},
      {SDL_SCANCODE_EJECT, SDLK_EJECT, vk::Unassigned},
      {SDL_SCANCODE_BRIGHTNESSUP, SDLK_BRIGHTNESSUP, vk::Unassigned},
  };
  keys.insert(keys.end(), std::begin(fixed), std::end(fixed));
  return keys;
}

// A key to a line, the same line in both layouts: clang-format would pack them.
// clang-format off
// The character keys the layouts move, with the codes Windows' US and German layouts give them.
const KeyCase usKeys[] = {
    {SDL_SCANCODE_Y, SDLK_y, vk::A + 24},
    {SDL_SCANCODE_Z, SDLK_z, vk::A + 25},
    {SDL_SCANCODE_GRAVE, '`', vk::Oem3},
    {SDL_SCANCODE_MINUS, '-', vk::OemMinus},
    {SDL_SCANCODE_EQUALS, '=', vk::OemPlus},
    {SDL_SCANCODE_LEFTBRACKET, '[', vk::Oem4},
    {SDL_SCANCODE_RIGHTBRACKET, ']', vk::Oem6},
    {SDL_SCANCODE_BACKSLASH, '\\', vk::Oem5},
    {SDL_SCANCODE_SEMICOLON, ';', vk::Oem1},
    {SDL_SCANCODE_APOSTROPHE, '\'', vk::Oem7},
    {SDL_SCANCODE_COMMA, ',', vk::OemComma},
    {SDL_SCANCODE_PERIOD, '.', vk::OemPeriod},
    {SDL_SCANCODE_SLASH, '/', vk::Oem2},
    {SDL_SCANCODE_NONUSBACKSLASH, '<', vk::Oem102},
};
const KeyCase germanKeys[] = {
    {SDL_SCANCODE_Y, SDLK_z, vk::A + 25},
    {SDL_SCANCODE_Z, SDLK_y, vk::A + 24},
    {SDL_SCANCODE_GRAVE, typesNothing, vk::Oem5},  // dead ^
    {SDL_SCANCODE_MINUS, 0xDF, vk::Oem4},          // ß
    {SDL_SCANCODE_EQUALS, typesNothing, vk::Oem6}, // dead ´
    {SDL_SCANCODE_LEFTBRACKET, 0xFC, vk::Oem1},    // ü
    {SDL_SCANCODE_RIGHTBRACKET, '+', vk::OemPlus},
    {SDL_SCANCODE_BACKSLASH, '#', vk::Oem2},
    {SDL_SCANCODE_SEMICOLON, 0xF6, vk::Oem3},   // ö
    {SDL_SCANCODE_APOSTROPHE, 0xE4, vk::Oem7},  // ä
    {SDL_SCANCODE_COMMA, ',', vk::OemComma},
    {SDL_SCANCODE_PERIOD, '.', vk::OemPeriod},
    {SDL_SCANCODE_SLASH, '-', vk::OemMinus},
    {SDL_SCANCODE_NONUSBACKSLASH, '<', vk::Oem102},
};
// clang-format on

TEST_F(SdlInput, EveryKeyOfTheUsAndGermanLayoutsIsAKey) {
  struct Layout {
    const char* name;
    const KeyCase* begin;
    const KeyCase* end;
  } layouts[] = {{"us", std::begin(usKeys), std::end(usKeys)},
                 {"de", std::begin(germanKeys), std::end(germanKeys)}};
  for (const Layout& layout : layouts) {
    std::vector<KeyCase> keys = keysAlikeOnBothLayouts();
    keys.insert(keys.end(), layout.begin, layout.end);
    for (const KeyCase& k : keys) {
      keyAt(SDL_KEYDOWN, k.scancode, k.sym, k.mod);
      keyAt(SDL_KEYUP, k.scancode, k.sym, k.mod);
    }
    const std::vector<Message> messages = drain();
    size_t at = 0;
    for (const KeyCase& k : keys) {
      SCOPED_TRACE(std::string(layout.name) + " scancode " + std::to_string(k.scancode) + " " +
                   SDL_GetScancodeName(k.scancode));
      ASSERT_LT(at, messages.size());
      EXPECT_EQ(messages[at].id, MessageId::KeyDown);
      EXPECT_EQ(messages[at].wParam, k.vk);
      ++at;
      if (k.vk == vk::Back || k.vk == vk::Return || k.vk == vk::Escape) ++at;  // and its Char
      ASSERT_LT(at, messages.size());
      EXPECT_EQ(messages[at].id, MessageId::KeyUp);
      EXPECT_EQ(messages[at].wParam, k.vk);
      ++at;
    }
    EXPECT_EQ(at, messages.size());
  }
}

TEST_F(SdlInput, AltGrAndCtrlAltPressesAreKeysAltAlonePressesAndReleasesAreNot) {
  struct Event {
    Uint32 type;
    SDL_Scancode scancode;
    SDL_Keycode sym;
    Uint16 mod;
  };
  // As SDL on X11 reports them: a modifier's own bit is set in its press, not its release.
  const Event events[] = {
      // AltGr+Q (types @ on a German layout).
      {SDL_KEYDOWN, SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT},
      {SDL_KEYDOWN, SDL_SCANCODE_Q, SDLK_q, KMOD_RALT},
      {SDL_KEYUP, SDL_SCANCODE_Q, SDLK_q, KMOD_RALT},
      {SDL_KEYUP, SDL_SCANCODE_RALT, SDLK_RALT, KMOD_NONE},
      // AltGr+E where the layout makes AltGr Mode_switch.
      {SDL_KEYDOWN, SDL_SCANCODE_MODE, SDLK_MODE, KMOD_MODE},
      {SDL_KEYDOWN, SDL_SCANCODE_E, SDLK_e, KMOD_MODE},
      {SDL_KEYUP, SDL_SCANCODE_E, SDLK_e, KMOD_MODE},
      {SDL_KEYUP, SDL_SCANCODE_MODE, SDLK_MODE, KMOD_NONE},
      // Ctrl+Alt+E.
      {SDL_KEYDOWN, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL},
      {SDL_KEYDOWN, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LCTRL | KMOD_LALT},
      {SDL_KEYDOWN, SDL_SCANCODE_E, SDLK_e, KMOD_LCTRL | KMOD_LALT},
      {SDL_KEYUP, SDL_SCANCODE_E, SDLK_e, KMOD_LCTRL | KMOD_LALT},
      {SDL_KEYUP, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LCTRL},
      {SDL_KEYUP, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_NONE},
      // Alt+X: the window manager's.
      {SDL_KEYDOWN, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT},
      {SDL_KEYDOWN, SDL_SCANCODE_X, SDLK_x, KMOD_LALT},
      {SDL_KEYUP, SDL_SCANCODE_X, SDLK_x, KMOD_LALT},
      {SDL_KEYUP, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_NONE},
      // A, released while Alt alone is held: its release is a system key too.
      {SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a, KMOD_NONE},
      {SDL_KEYDOWN, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT},
      {SDL_KEYUP, SDL_SCANCODE_A, SDLK_a, KMOD_LALT},
      {SDL_KEYUP, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_NONE},
  };
  for (const Event& e : events) keyAt(e.type, e.scancode, e.sym, e.mod);
  std::vector<std::pair<int, uint32_t>> got;
  for (const Message& m : drain()) got.emplace_back(static_cast<int>(m.id), m.wParam);
  const int down = static_cast<int>(MessageId::KeyDown), up = static_cast<int>(MessageId::KeyUp);
  const std::vector<std::pair<int, uint32_t>> expected = {
      {down, vk::Menu},    {down, vk::A + 16}, {up, vk::A + 16},  {up, vk::Menu},
      {down, vk::Menu},    {down, vk::A + 4},  {up, vk::A + 4},   {up, vk::Menu},
      {down, vk::Control}, {down, vk::Menu},   {down, vk::A + 4}, {up, vk::A + 4},
      {up, vk::Menu},      {up, vk::Control},  {down, vk::A},
  };
  EXPECT_EQ(got, expected);
}

// Fills SDL's event queue with events the pump ignores; returns how many it took.
int fillEventQueue() {
  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_LASTEVENT - 1;
  int count = 0;
  while (SDL_PushEvent(&e) == 1) ++count;
  return count;
}

// On X11, expects the X server to show frame (B, G, R, bottom row first) magnified by scale
// in the window: what reached the screen, however it was sent.
void expectOnScreen(const std::vector<uint8_t>& frame, int scale) {
  if (getenv("QUOBEX_TEST_X11") == nullptr) return;
  std::vector<uint32_t> shown;
  int w = 0, h = 0;
  ASSERT_TRUE(sdltest::xWindowPixels(sdltest::gameWindow(), shown, w, h));
  ASSERT_GE(w, 320 * scale);
  ASSERT_GE(h, 240 * scale);
  int wrong = 0;
  for (int y = 0; y < 240 * scale; ++y) {
    for (int x = 0; x < 320 * scale; ++x) {
      const uint8_t* p = &frame[(static_cast<size_t>(239 - y / scale) * 320 + x / scale) * 3];
      const uint32_t want = uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
      if (shown[static_cast<size_t>(y) * w + x] != want) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0) << "pixels on the screen that differ from the frame";
}

// Expects the window to show frame (B, G, R, bottom row first) magnified by scale: in
// SDL's window surface, and on X11 on the screen.
void expectShown(const std::vector<uint8_t>& frame, int scale = 1) {
  expectOnScreen(frame, scale);
  SDL_Surface* surface = SDL_GetWindowSurface(sdltest::gameWindow());
  ASSERT_NE(surface, nullptr);
  ASSERT_GE(surface->w, 320 * scale);
  ASSERT_GE(surface->h, 240 * scale);
  const int bytes = surface->format->BytesPerPixel;
  int wrong = 0;
  for (int y = 0; y < 240 * scale; ++y) {
    for (int x = 0; x < 320 * scale; ++x) {
      Uint32 pixel = 0;
      std::memcpy(&pixel, static_cast<uint8_t*>(surface->pixels) + y * surface->pitch + x * bytes,
                  bytes);
      Uint8 r = 0, g = 0, b = 0;
      SDL_GetRGB(pixel, surface->format, &r, &g, &b);
      const uint8_t* want = &frame[(static_cast<size_t>(239 - y / scale) * 320 + x / scale) * 3];
      if ((b != want[0] || g != want[1] || r != want[2]) && ++wrong <= 3)
        ADD_FAILURE() << "window pixel " << x << "," << y;
    }
  }
  EXPECT_EQ(wrong, 0) << "pixels that differ from the frame";
}

// Ends a getMessage loop that nothing else ends, so that a lost wake fails the test
// instead of hanging it; true when it had to.
class Watchdog {
 public:
  Watchdog() {
    fired = false;
    timer = SDL_AddTimer(
        5000,
        [](Uint32, void*) -> Uint32 {
          fired = true;
          platform::postQuit();
          return 0;
        },
        nullptr);
  }
  ~Watchdog() { SDL_RemoveTimer(timer); }
  bool hasFired() const { return fired; }

 private:
  static inline std::atomic<bool> fired{false};
  SDL_TimerID timer;
};

TEST_F(SdlInput, RequestsAFullQueueRefusedAreCarriedOutWhenItDrains) {
  std::vector<uint8_t> frame(320 * 240 * 3);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 7 + i / 960);
  ASSERT_GT(fillEventQueue(), 0);
  platform::present(frame.data());
  platform::postQuit();
  // Should the refused quit be lost, a watchdog ends the loop so the test fails, not hangs.
  Message m;
  int handedOut = 0;
  {
    const Watchdog watchdog;
    while (platform::getMessage(m)) ++handedOut;
    EXPECT_FALSE(watchdog.hasFired()) << "the refused quit did not end the loop";
  }
  EXPECT_EQ(handedOut, 0);
  expectShown(frame);

  // The refused frame is no longer pending: the next one is handed over and drawn as usual.
  resetQuit();
  for (uint8_t& byte : frame) byte = static_cast<uint8_t>(255 - byte);
  platform::present(frame.data());
  platform::postQuitMessage(0);
  while (platform::getMessage(m)) {
  }
  expectShown(frame);
  resetQuit();

  // A refused address is freed with the window if nothing opened it (LeakSanitizer in the
  // ASan build checks it); opening it here would start the desktop's browser.
  ASSERT_GT(fillEventQueue(), 0);
  platform::openUrl("https://quobex.invalid/");
  resetQuit();
}

TEST_F(SdlInput, TextBecomesCodePage1250Bytes) {
  text("Zoë");
  text("Łukasz");
  text("€ 日");  // the CJK character has no byte in the code page
  std::vector<uint32_t> bytes;
  for (const Message& m : drain()) {
    EXPECT_EQ(m.id, MessageId::Char);
    bytes.push_back(m.wParam);
  }
  const std::vector<uint32_t> expected = {'Z', 'o', 0xEB, 0xA3, 'u', 'k', 'a', 's', 'z', 0x80, ' '};
  EXPECT_EQ(bytes, expected);
}

TEST_F(SdlInput, MousePositionsArePackedAndSecondClicksAreDoubleClicks) {
  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_MOUSEMOTION;
  e.motion.x = -3;
  e.motion.y = 250;
  SDL_PushEvent(&e);
  button(SDL_MOUSEBUTTONUP, 5, 6, 1, SDL_BUTTON_RIGHT);  // only the left button counts
  button(SDL_MOUSEBUTTONUP, 7, 8);
  button(SDL_MOUSEBUTTONDOWN, 9, 10, 2);
  const std::vector<Message> messages = drain();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].id, MessageId::MouseMove);
  EXPECT_EQ(messages[0].lParam, platform::packPosition(-3, 250));
  EXPECT_EQ(messages[1].id, MessageId::LButtonUp);
  EXPECT_EQ(messages[1].lParam, platform::packPosition(7, 8));
  EXPECT_EQ(messages[2].id, MessageId::LButtonDoubleClick);
  EXPECT_EQ(messages[2].lParam, platform::packPosition(9, 10));
}

TEST_F(SdlInput, FocusLossAndCloseRequests) {
  windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  windowEvent(SDL_WINDOWEVENT_CLOSE);
  const std::vector<Message> messages = drain();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].id, MessageId::FocusLost);
  EXPECT_EQ(messages[1].id, MessageId::Close);
  EXPECT_FALSE(platform::windowActive());
}

TEST_F(SdlInput, TheScreenSaverIsLeftToTheDesktop) { EXPECT_TRUE(SDL_IsScreenSaverEnabled()); }

TEST_F(SdlInput, PostedMessagesComeBeforeQueuedInput) {
  button(SDL_MOUSEBUTTONDOWN, 20, 30, 2);
  button(SDL_MOUSEBUTTONUP, 20, 30, 2);
  Message m;
  ASSERT_TRUE(platform::getMessage(m));
  ASSERT_EQ(m.id, MessageId::LButtonDoubleClick);
  platform::postMessage(Message{MessageId::LButtonDown, 0, m.lParam});
  ASSERT_TRUE(platform::getMessage(m));
  EXPECT_EQ(m.id, MessageId::LButtonDown) << "the repost comes before the queued release";
  ASSERT_TRUE(platform::getMessage(m));
  EXPECT_EQ(m.id, MessageId::LButtonUp);
}

TEST_F(SdlInput, QuitEndsTheLoopAfterWhatWasQueuedWithItsCode) {
  key(SDL_KEYDOWN, SDLK_a);
  platform::postQuitMessage(0);
  Message m;
  ASSERT_TRUE(platform::getMessage(m));
  EXPECT_EQ(m.id, MessageId::KeyDown);
  EXPECT_FALSE(platform::getMessage(m));
  EXPECT_EQ(m.id, MessageId::Quit);
  EXPECT_EQ(m.wParam, 0u);
  resetQuit();
}

// A fresh window at scale 3 for one test, and a fresh one at scale 1 after it, however the
// test ends.
class AtScaleThree {
 public:
  AtScaleThree() { newWindow(3); }
  ~AtScaleThree() { newWindow(1); }
  AtScaleThree(const AtScaleThree&) = delete;
  AtScaleThree& operator=(const AtScaleThree&) = delete;
};

TEST_F(SdlInput, AtScaleNTheFrameIsMagnified) {
  const AtScaleThree scaled;
  // Window pixel (x, y) shows frame pixel (x / 3, 239 - y / 3): blocks, rows top first.
  std::vector<uint8_t> frame(320 * 240 * 3);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 7 + i / 960);
  // The whole frame first, then frames that differ in one block: what changed must reach
  // the screen on its own.
  for (const size_t changed : {size_t{0}, size_t{1000}, frame.size() - 1}) {
    SCOPED_TRACE(testing::Message() << "after byte " << changed);
    frame[changed] ^= 0x5A;
    if (changed == 0) {
      platform::present(frame.data());
    } else {
      EXPECT_TRUE(platform::presentChanged(frame.data()));
    }
    drawPresentedFrame();
    SDL_Surface* surface = SDL_GetWindowSurface(sdltest::gameWindow());
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(surface->w, 960);
    ASSERT_EQ(surface->h, 720);
    expectShown(frame, 3);
  }
}

TEST_F(SdlInput, AtScaleNPositionsAreFramePixels) {
  const AtScaleThree scaled;
  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_MOUSEMOTION;
  e.motion.x = 959;
  e.motion.y = -1;  // just above the window while the button is held
  SDL_PushEvent(&e);
  button(SDL_MOUSEBUTTONDOWN, 890, 8);  // the minimise button's corner, 296 x 2
  button(SDL_MOUSEBUTTONUP, 926, 35);   // the close button's, 308 x 11
  button(SDL_MOUSEBUTTONDOWN, 2, 719, 2);
  const std::vector<Message> messages = drain();
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[0].lParam, platform::packPosition(319, -1));
  EXPECT_EQ(messages[1].lParam, platform::packPosition(296, 2));
  EXPECT_EQ(messages[2].lParam, platform::packPosition(308, 11));
  EXPECT_EQ(messages[3].id, MessageId::LButtonDoubleClick);
  EXPECT_EQ(messages[3].lParam, platform::packPosition(0, 239));
}

}  // namespace

TEST_F(SdlInput, FramesAndQuitFromAnotherThreadWakeTheWaitingLoop) {
  std::vector<uint8_t> frame(320 * 240 * 3);
  // The game thread's part: frames some time apart, so the window thread is asleep in
  // its wait when each arrives, then the quit request.
  std::thread game([&frame] {
    for (int n = 1; n <= 5; ++n) {
      SDL_Delay(20);
      for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * n + n);
      platform::present(frame.data());
    }
    SDL_Delay(20);
    platform::postQuit();
  });
  const Watchdog watchdog;
  Message m;
  while (platform::getMessage(m)) {
  }
  game.join();
  EXPECT_FALSE(watchdog.hasFired()) << "the quit request did not wake the loop";
  expectShown(frame);
  resetQuit();
}

TEST_F(SdlInput, AWindowUncoveredShowsTheLastFrameAgain) {
  if (getenv("QUOBEX_TEST_X11") == nullptr) GTEST_SKIP() << "needs a real X server";
  std::vector<uint8_t> frame(320 * 240 * 3);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 3 + i / 960);
  platform::present(frame.data());
  drawPresentedFrame();
  expectOnScreen(frame, 1);
  ASSERT_TRUE(sdltest::xCoverWindow(sdltest::gameWindow()));
  // The window thread redraws when the pump hands it the exposure.
  std::thread quitter([] {
    SDL_Delay(300);
    platform::postQuit();
  });
  Message m;
  while (platform::getMessage(m)) {
  }
  quitter.join();
  expectOnScreen(frame, 1);
  resetQuit();
}

TEST_F(SdlInput, AFrameLikeTheLastOneHandedOverIsNotHandedOverAgain) {
  std::vector<uint8_t> frame(320 * 240 * 3);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 5 + i / 960);
  platform::present(frame.data());
  drawPresentedFrame();
  EXPECT_FALSE(platform::presentChanged(frame.data()));
  // One byte changed anywhere, in the first or last block or across a block boundary,
  // is a new picture, and the whole of it is shown.
  const size_t changes[] = {0, 4095, 4096, 100000, frame.size() - 1};
  for (const size_t at : changes) {
    frame[at] ^= 0x40;
    frame[frame.size() - 1 - at] ^= 0x01;
    EXPECT_TRUE(platform::presentChanged(frame.data())) << "byte " << at;
    drawPresentedFrame();
    expectShown(frame);
    EXPECT_FALSE(platform::presentChanged(frame.data())) << "byte " << at << ", again";
  }
  drain();
}
