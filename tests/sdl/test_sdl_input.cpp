// The SDL pump's translation of events into window messages, on SDL's dummy video
// driver (no display needed): key codes, typed characters in code page 1250, mouse
// positions and double-clicks, focus, close, and the order of posted messages.
#include <SDL.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/window.h"

namespace {

using platform::Message;
using platform::MessageId;

class SdlInput : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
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

  // getMessage keeps answering "quit" once it has; a fresh window starts over.
  static void resetQuit() {
    platform::destroyWindow();
    std::string error;
    ASSERT_TRUE(platform::initVideo(error)) << error;
    ASSERT_TRUE(platform::createWindow(0, 0, 320, 240, error)) << error;
    platform::showWindow();
  }

  static void key(Uint32 type, SDL_Keycode sym, Uint16 mod = KMOD_NUM, Uint8 repeat = 0) {
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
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
      {SDLK_LEFT, KMOD_NUM, 0x25},   {SDLK_UP, KMOD_NUM, 0x26},    {SDLK_RIGHT, KMOD_NUM, 0x27},
      {SDLK_DOWN, KMOD_NUM, 0x28},   {SDLK_RETURN, KMOD_NUM, 0x0D}, {SDLK_KP_ENTER, KMOD_NUM, 0x0D},
      {SDLK_ESCAPE, KMOD_NUM, 0x1B}, {SDLK_BACKSPACE, KMOD_NUM, 0x08}, {SDLK_DELETE, KMOD_NUM, 0x2E},
      {SDLK_PAUSE, KMOD_NUM, 0x13},  {SDLK_p, KMOD_NUM, 0x50},     {SDLK_a, KMOD_NUM, 0x41},
      {SDLK_z, KMOD_NUM, 0x5A},      {SDLK_0, KMOD_NUM, 0x30},     {SDLK_9, KMOD_NUM, 0x39},
      {SDLK_SPACE, KMOD_NUM, 0x20},  {SDLK_KP_4, KMOD_NUM, 0x64},  {SDLK_KP_4, KMOD_NONE, 0x25},
      {SDLK_KP_8, KMOD_NONE, 0x26},  {SDLK_KP_2, KMOD_NONE, 0x28}, {SDLK_KP_6, KMOD_NONE, 0x27},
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
  key(SDL_KEYDOWN, SDLK_VOLUMEUP, KMOD_NUM);
  const std::vector<Message> messages = drain();
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[0].wParam, 0x25u);
  EXPECT_EQ(messages[1].wParam, 0x25u) << "the mailbox, not the pump, drops repeats";
  EXPECT_EQ(messages[2].id, MessageId::KeyDown);
  EXPECT_EQ(messages[3].id, MessageId::Char) << "a repeated Backspace types again";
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

TEST_F(SdlInput, AtScaleNPositionsAreFramePixelsAndTheFrameIsMagnified) {
  platform::setWindowScale(3);
  platform::destroyWindow();
  std::string error;
  ASSERT_TRUE(platform::initVideo(error)) << error;
  ASSERT_TRUE(platform::createWindow(0, 0, 960, 720, error)) << error;
  platform::showWindow();

  // Window pixel (x, y) shows frame pixel (x / 3, 239 - y / 3): blocks, rows top first.
  std::vector<uint8_t> frame(320 * 240 * 3);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 7 + i / 960);
  platform::present(frame.data());
  platform::drawPresentedFrame();
  SDL_Window* window = nullptr;
  for (Uint32 id = 1; id < 64 && window == nullptr; ++id) window = SDL_GetWindowFromID(id);
  ASSERT_NE(window, nullptr);
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  ASSERT_NE(surface, nullptr);
  ASSERT_EQ(surface->w, 960);
  ASSERT_EQ(surface->h, 720);
  int wrong = 0;
  for (int y = 0; y < 720; ++y) {
    for (int x = 0; x < 960; ++x) {
      Uint32 pixel = 0;
      std::memcpy(&pixel, static_cast<uint8_t*>(surface->pixels) + y * surface->pitch +
                              x * surface->format->BytesPerPixel,
                  surface->format->BytesPerPixel);
      Uint8 r, g, b;
      SDL_GetRGB(pixel, surface->format, &r, &g, &b);
      const uint8_t* want = &frame[(static_cast<size_t>(239 - y / 3) * 320 + x / 3) * 3];
      if ((b != want[0] || g != want[1] || r != want[2]) && ++wrong <= 3)
        ADD_FAILURE() << "window pixel " << x << "," << y;
    }
  }
  EXPECT_EQ(wrong, 0);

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

  platform::setWindowScale(1);
  resetQuit();
}

}  // namespace
