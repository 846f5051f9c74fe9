// Gamepads through the real pump on SDL's dummy video driver, with SDL's virtual joystick
// as the pad: every SDL button and axis reaches its key (the binding itself is tested in
// tests/platform/test_pad_keys.cpp), plugging in and pulling out mid-press, and a press
// and a pad plugged in reaching a pump that sleeps. With QUOBEX_TEST_X11 set the window is
// a real one on $DISPLAY (tests/e2e/run_sdl_tests_on_x11.sh).
#include <SDL.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "tests/platform/key_message_text.h"
#include "tests/sdl/pump.h"

namespace {

using platform::Message;
namespace vk = platform::vk;

using keytext::describe;
using keytext::down;
using keytext::typed;
using keytext::up;

// For inputs made at once, whose events SDL orders as it likes.
std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// A standard pad: every game-controller button and axis, numbered as SDL numbers them.
class VirtualPad {
 public:
  VirtualPad() {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = "Quobex test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    joystick = SDL_JoystickOpen(index);
    EXPECT_NE(joystick, nullptr) << SDL_GetError();
  }
  ~VirtualPad() { unplug(); }

  void button(SDL_GameControllerButton b, bool pressed) {
    SDL_JoystickSetVirtualButton(joystick, b, pressed ? 1 : 0);
  }
  void axis(SDL_GameControllerAxis a, int value) {
    SDL_JoystickSetVirtualAxis(joystick, a, static_cast<Sint16>(value));
  }
  void unplug() {
    if (joystick == nullptr) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
    SDL_JoystickClose(joystick);
    joystick = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
  }

 private:
  SDL_Joystick* joystick = nullptr;
};

class SdlGamepad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (getenv("QUOBEX_TEST_X11") == nullptr) setenv("SDL_VIDEODRIVER", "dummy", 1);
    // SDL hears pads only while one of its windows has the keyboard focus, which a window
    // of the dummy driver never gets.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    std::string error;
    ASSERT_TRUE(platform::initVideo(error)) << error;
    ASSERT_TRUE(platform::createWindow(0, 0, 320, 240, error)) << error;
    platform::showWindow();
  }
  void TearDown() override { platform::destroyWindow(); }

  // Hands out what the pump makes of everything up to now.
  static std::vector<std::string> pump() { return describe(sdltest::pumpQueued()); }
};

TEST_F(SdlGamepad, EveryButtonGivesItsKeyDownAndUp) {
  VirtualPad pad;
  pump();
  struct Case {
    SDL_GameControllerButton button;
    std::vector<std::string> press, release;
  } cases[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, {down(vk::Left)}, {up(vk::Left)}},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {down(vk::Right)}, {up(vk::Right)}},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, {down(vk::Up)}, {up(vk::Up)}},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, {down(vk::Down)}, {up(vk::Down)}},
      {SDL_CONTROLLER_BUTTON_A, {down(vk::Return), typed(13)}, {up(vk::Return)}},
      {SDL_CONTROLLER_BUTTON_B, {down(vk::Escape), typed(27)}, {up(vk::Escape)}},
      {SDL_CONTROLLER_BUTTON_BACK, {down(vk::Escape), typed(27)}, {up(vk::Escape)}},
      {SDL_CONTROLLER_BUTTON_X, {down(vk::Up)}, {up(vk::Up)}},
      {SDL_CONTROLLER_BUTTON_Y, {down(vk::Up)}, {up(vk::Up)}},
      {SDL_CONTROLLER_BUTTON_START, {down(vk::P)}, {up(vk::P)}},
      {SDL_CONTROLLER_BUTTON_GUIDE, {}, {}},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, {}, {}},
      {SDL_CONTROLLER_BUTTON_RIGHTSTICK, {}, {}},
  };
  for (const Case& c : cases) {
    pad.button(c.button, true);
    EXPECT_EQ(pump(), c.press) << SDL_GameControllerGetStringForButton(c.button);
    pad.button(c.button, false);
    EXPECT_EQ(pump(), c.release) << SDL_GameControllerGetStringForButton(c.button);
  }
}

TEST_F(SdlGamepad, TheLeftStickSteersAndTheOthersDoNot) {
  VirtualPad pad;
  pump();
  struct Case {
    SDL_GameControllerAxis axis;
    int value;
    std::vector<std::string> push;  // pushed to value; letting go gives the matching ups
  } cases[] = {
      {SDL_CONTROLLER_AXIS_LEFTX, -32768, {down(vk::Left)}},
      {SDL_CONTROLLER_AXIS_LEFTX, 32767, {down(vk::Right)}},
      {SDL_CONTROLLER_AXIS_LEFTY, -32768, {down(vk::Up)}},
      {SDL_CONTROLLER_AXIS_LEFTY, 32767, {down(vk::Down)}},
      {SDL_CONTROLLER_AXIS_RIGHTX, 32767, {}},
      {SDL_CONTROLLER_AXIS_RIGHTY, -32768, {}},
      {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, {}},
  };
  for (const Case& c : cases) {
    pad.axis(c.axis, c.value);
    EXPECT_EQ(pump(), c.push) << SDL_GameControllerGetStringForAxis(c.axis) << " " << c.value;
    pad.axis(c.axis, 0);
    std::vector<std::string> release;
    for (const std::string& d : c.push) release.push_back("up" + d.substr(4));
    EXPECT_EQ(pump(), release) << SDL_GameControllerGetStringForAxis(c.axis);
  }
}

TEST_F(SdlGamepad, PullingOutMidPressReleasesAndAnotherPadTakesOver) {
  {
    VirtualPad pad;
    pump();
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    EXPECT_EQ(sorted(pump()),
              sorted({down(vk::Right), down(vk::Down), down(vk::Return), typed(13)}));
    pad.unplug();
    EXPECT_EQ(sorted(pump()), sorted({up(vk::Right), up(vk::Down), up(vk::Return)}));
  }
  // Two pads at once, plugged in while the game runs: each is heard; pulling one out
  // lets go only of what no other pad still holds.
  VirtualPad first;
  VirtualPad second;
  pump();
  first.button(SDL_CONTROLLER_BUTTON_START, true);
  second.button(SDL_CONTROLLER_BUTTON_START, true);
  second.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
  EXPECT_EQ(sorted(pump()), sorted({down(vk::Right), down(vk::P)}));
  second.unplug();
  EXPECT_EQ(pump(), std::vector<std::string>{up(vk::Right)});
  first.button(SDL_CONTROLLER_BUTTON_START, false);
  EXPECT_EQ(pump(), std::vector<std::string>{up(vk::P)});
}

TEST_F(SdlGamepad, APressReachesThePumpWhileItSleeps) {
  VirtualPad pad;
  pump();
  // The press comes from another thread once the pump is asleep with nothing else to do.
  // Should the pump not wake for it, a quit request wakes it after a while (so the test
  // fails instead of hanging), and the press then comes only with that.
  std::atomic<bool> handedOut{false}, quitPosted{false};
  std::thread presser([&] {
    SDL_Delay(100);
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    for (int i = 0; i < 300 && !handedOut; ++i) SDL_Delay(10);
    if (!handedOut) {
      quitPosted = true;
      platform::postQuit();
    }
  });
  Message m;
  EXPECT_TRUE(platform::getMessage(m));
  handedOut = true;
  presser.join();
  EXPECT_EQ(describe(std::vector<Message>{m}), std::vector<std::string>{down(vk::Return)});
  EXPECT_FALSE(quitPosted) << "the press did not wake the pump";
  pad.button(SDL_CONTROLLER_BUTTON_A, false);
  pump();
}

TEST_F(SdlGamepad, APadPluggedInWhileThePumpSleepsIsHeard) {
  // Plugged in and pressed from another thread once the pump is asleep with nothing else
  // to do; a quit request ends the wait after a while should the pad not be heard.
  std::atomic<bool> handedOut{false}, quitPosted{false};
  std::thread player([&] {
    SDL_Delay(100);
    VirtualPad pad;
    for (int i = 0; i < 300 && !handedOut; ++i) {
      pad.button(SDL_CONTROLLER_BUTTON_START, (i / 10) % 2 == 0);
      SDL_Delay(10);
    }
    if (!handedOut) {
      quitPosted = true;
      platform::postQuit();
    }
  });
  Message m;
  EXPECT_TRUE(platform::getMessage(m));
  handedOut = true;
  player.join();
  EXPECT_EQ(describe(std::vector<Message>{m}), std::vector<std::string>{down(vk::P)});
  EXPECT_FALSE(quitPosted) << "the new pad was not heard";
  pump();
}

}  // namespace
