// Gamepads through the real pump on SDL's dummy video driver, with SDL's virtual joystick
// as the pad: every SDL button and axis reaches its key (the binding itself is tested in
// tests/platform/test_pad_keys.cpp), plugging in and pulling out mid-press, and a press
// reaching a pump that sleeps. With QUOBEX_TEST_X11 set the window is a real one on
// $DISPLAY (tests/e2e/run_sdl_tests_on_x11.sh). And the watch that opens SDL's pads only
// once the kernel lists one, on scratch directories standing for /sys/class/input and
// /dev/input.
#include <SDL.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/sdl/gamepad.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/window.h"

namespace {

using platform::Message;
using platform::MessageId;
namespace vk = platform::vk;

// What the pump handed out, as comparable text: "down 37", "up 37", "char 13".
std::vector<std::string> describe(const std::vector<Message>& messages) {
  std::vector<std::string> out;
  for (const Message& m : messages) {
    const char* kind = m.id == MessageId::KeyDown ? "down "
                       : m.id == MessageId::KeyUp ? "up "
                       : m.id == MessageId::Char  ? "char "
                                                  : "other ";
    out.push_back(kind + std::to_string(m.wParam));
  }
  return out;
}

std::string down(int vk) { return "down " + std::to_string(vk); }
std::string up(int vk) { return "up " + std::to_string(vk); }
std::string typed(int ch) { return "char " + std::to_string(ch); }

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
    // On X11 the pads open only once one is plugged in, and a virtual one is not seen.
    platform::openGamepads();
  }
  void TearDown() override { platform::destroyWindow(); }

  // Hands out what the pump makes of everything up to now.
  static std::vector<std::string> pump() {
    std::vector<Message> messages;
    Message m;
    while (platform::pollMessage(m)) messages.push_back(m);
    return describe(messages);
  }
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
    EXPECT_EQ(sorted(pump()), sorted({down(vk::Right), down(vk::Down), down(vk::Return),
                                      typed(13)}));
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
  EXPECT_EQ(describe({m}), std::vector<std::string>{down(vk::Return)});
  EXPECT_FALSE(quitPosted) << "the press did not wake the pump";
  pad.button(SDL_CONTROLLER_BUTTON_A, false);
  pump();
}

// A kernel's input devices as sysfs lists them and as their nodes appear, in a scratch
// directory: what the watch for pads looks at.
class FakeInputDevices {
 public:
  FakeInputDevices() {
    root = std::filesystem::temp_directory_path() /
           ("quobex-pads-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "sys");
    paths.sysClassInput = (root / "sys").string();
    paths.devInput = (root / "dev" / "input").string();
  }
  ~FakeInputDevices() { std::filesystem::remove_all(root); }
  FakeInputDevices(const FakeInputDevices&) = delete;
  FakeInputDevices& operator=(const FakeInputDevices&) = delete;

  void makeNodeDirectory() { std::filesystem::create_directories(paths.devInput); }
  // Lists device n with these capabilities, then makes its node, as the kernel does.
  void plug(int n, const std::string& key, const std::string& abs) {
    const std::filesystem::path caps = root / "sys" / ("input" + std::to_string(n)) / "capabilities";
    std::filesystem::create_directories(caps);
    std::ofstream(caps / "key") << key << "\n";
    std::ofstream(caps / "abs") << abs << "\n";
    if (std::filesystem::exists(paths.devInput))
      std::ofstream(std::filesystem::path(paths.devInput) / ("event" + std::to_string(n)));
  }

  std::filesystem::path root;
  platform::PadWatchPaths paths;

 private:
  static inline int counter = 0;
};

// A sysfs capability bitmap with these bits set: hexadecimal words of an unsigned long,
// the most significant first, as the kernel writes them.
std::string bitmap(std::initializer_list<unsigned> bits) {
  constexpr unsigned wordBits = sizeof(unsigned long) * 8;
  std::vector<unsigned long> words(1);
  for (const unsigned bit : bits) {
    if (bit / wordBits >= words.size()) words.resize(bit / wordBits + 1);
    words[bit / wordBits] |= 1ul << (bit % wordBits);
  }
  std::string text;
  char word[32];
  for (size_t i = words.size(); i-- > 0;) {
    std::snprintf(word, sizeof word, "%lx", words[i]);
    text += word;
    if (i > 0) text += ' ';
  }
  return text;
}

// Devices as the kernel describes them (key and button codes, absolute axes).
const std::string keyboardKeys = bitmap({1, 2, 16, 28, 30, 57, 103, 108, 116});
const std::string padKeys = bitmap({0x130, 0x131, 0x133, 0x134, 0x136, 0x137, 0x13a, 0x13b, 0x13c});
const std::string padAxes = bitmap({0, 1, 2, 3, 4, 5, 16, 17});
const std::string mouseKeys = bitmap({0x110, 0x111, 0x112, 0x113, 0x114});
const std::string touchpadKeys = bitmap({0x110, 0x145, 0x14a, 0x14d, 0x14e});
const std::string touchpadAxes = bitmap({0, 1, 24, 47, 53, 54, 57});
const std::string tabletKeys = bitmap({0x140, 0x141, 0x14a, 0x14b, 0x14c});

TEST(PadLooks, FromTheKernelsCapabilities) {
  struct Case {
    const char* what;
    std::string key;
    std::string abs;
    bool pad;
  };
  const Case cases[] = {
      {"a game pad", padKeys, padAxes, true},
      {"a pad with buttons only", padKeys, "0", true},
      {"a joystick: BTN_TRIGGER and a stick", bitmap({0x120, 0x121}), bitmap({0, 1}), true},
      {"a stick with numbered buttons", bitmap({0x101, 0x102}), bitmap({0, 1}), true},
      {"a wheel: a stick and pedals", "0", bitmap({0, 1, 9, 10}), true},
      {"extra buttons only (BTN_TRIGGER_HAPPY1)", bitmap({0x2c0}), "0", true},
      {"a keyboard", keyboardKeys, "0", false},
      {"a mouse", mouseKeys, "0", false},
      {"a touchpad", touchpadKeys, touchpadAxes, false},
      {"a pen tablet", tabletKeys, bitmap({0, 1, 24, 26, 27}), false},
      {"a stick with numbered buttons but no Y axis", bitmap({0x101}), bitmap({0}), false},
      {"nothing readable", "", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::looksLikePad(c.key, c.abs), c.pad) << c.what << ": " << c.key << " / " << c.abs;
  }
}

class PadWatch : public ::testing::Test {
 protected:
  void SetUp() override { closePads(); }
  void TearDown() override { closePads(); }
  static void closePads() {
    platform::stopGamepads();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
  static bool padsOpen() { return SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0; }
  FakeInputDevices devices;
};

TEST_F(PadWatch, KeyboardsAndMiceLeaveThePadsClosedUntilAPadIsPluggedIn) {
  devices.makeNodeDirectory();
  devices.plug(0, keyboardKeys, "0");
  devices.plug(1, mouseKeys, "0");
  platform::watchForGamepads(devices.paths);
  EXPECT_FALSE(padsOpen());
  EXPECT_GE(platform::gamepadWatchFd(), 0);
  devices.plug(2, touchpadKeys, touchpadAxes);
  platform::checkGamepadWatch();
  EXPECT_FALSE(padsOpen()) << "a touchpad is not a pad";
  devices.plug(3, padKeys, padAxes);
  platform::checkGamepadWatch();
  EXPECT_TRUE(padsOpen());
  EXPECT_EQ(platform::gamepadWatchFd(), -1) << "once open, SDL watches for pads itself";
}

TEST_F(PadWatch, APadPluggedInAtStartOpensThePadsAtOnce) {
  devices.makeNodeDirectory();
  devices.plug(0, keyboardKeys, "0");
  devices.plug(5, padKeys, padAxes);
  platform::watchForGamepads(devices.paths);
  EXPECT_TRUE(padsOpen());
  EXPECT_EQ(platform::gamepadWatchFd(), -1);
}

TEST_F(PadWatch, WhereDevicesCannotBeListedThePadsOpenAtOnce) {
  devices.makeNodeDirectory();
  std::filesystem::remove_all(devices.root / "sys");
  platform::watchForGamepads(devices.paths);
  EXPECT_TRUE(padsOpen());
}

TEST_F(PadWatch, ANodeDirectoryMadeLaterIsWatchedFromThen) {
  std::filesystem::create_directories(devices.root / "dev");
  platform::watchForGamepads(devices.paths);
  EXPECT_FALSE(padsOpen());
  devices.makeNodeDirectory();
  platform::checkGamepadWatch();
  EXPECT_FALSE(padsOpen());
  devices.plug(7, padKeys, padAxes);
  platform::checkGamepadWatch();
  EXPECT_TRUE(padsOpen());
}

TEST_F(SdlGamepad, APadPluggedInWakesTheWaitingPumpWhichOpensThePads) {
  if (getenv("QUOBEX_TEST_X11") == nullptr) GTEST_SKIP() << "only the X11 wait watches for pads";
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  FakeInputDevices devices;
  devices.makeNodeDirectory();
  platform::watchForGamepads(devices.paths);
  ASSERT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
  std::thread plugger([&devices] {
    SDL_Delay(100);  // the pump is asleep by then
    devices.plug(3, padKeys, padAxes);
    SDL_Delay(200);
    platform::postQuit();
  });
  Message m;
  while (platform::getMessage(m)) {
  }
  plugger.join();
  EXPECT_NE(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
}

}  // namespace
