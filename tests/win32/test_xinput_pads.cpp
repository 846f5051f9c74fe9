// XInput's pad states as the key messages the game reads: made-up states through the
// shared binding table, as the window thread's poll hands them over.
#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "platform/common/pad_keys.h"
#include "platform/win32/win32.h"

namespace {

using platform::Message;
using platform::MessageId;
namespace vk = platform::vk;

XINPUT_GAMEPAD buttons(WORD held) {
  XINPUT_GAMEPAD g{};
  g.wButtons = held;
  return g;
}

XINPUT_GAMEPAD stick(SHORT x, SHORT y) {
  XINPUT_GAMEPAD g{};
  g.sThumbLX = x;
  g.sThumbLY = y;
  return g;
}

struct Step {
  int pad;
  XINPUT_GAMEPAD state;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
  std::vector<Message> expected;
};

// gtest shows a case by its description rather than its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

Message down(uint8_t key) { return Message{MessageId::KeyDown, key, 0}; }
Message up(uint8_t key) { return Message{MessageId::KeyUp, key, 0}; }
Message typed(uint8_t c) { return Message{MessageId::Char, c, 0}; }

class PadStates : public testing::TestWithParam<Case> {};

TEST_P(PadStates, GiveTheKeyMessagesOfTheSharedTable) {
  const Case& c = GetParam();
  platform::PadKeys keys;
  XINPUT_GAMEPAD last[2] = {};
  std::deque<Message> out;
  for (const Step& s : c.steps) {
    platform::padStateChanged(keys, s.pad, last[s.pad], s.state, out);
    last[s.pad] = s.state;
  }
  ASSERT_EQ(out.size(), c.expected.size()) << c.name;
  for (size_t i = 0; i < out.size(); ++i) {
    EXPECT_EQ(out[i].id, c.expected[i].id) << c.name << " message " << i;
    EXPECT_EQ(out[i].wParam, c.expected[i].wParam) << c.name << " message " << i;
  }
}

const Case cases[] = {
    {"A confirms and types Return",
     {{0, buttons(XINPUT_GAMEPAD_A)}, {0, buttons(0)}},
     {down(vk::Return), typed(13), up(vk::Return)}},
    {"B and Back both go back",
     {{0, buttons(XINPUT_GAMEPAD_B | XINPUT_GAMEPAD_BACK)},
      {0, buttons(XINPUT_GAMEPAD_BACK)},
      {0, buttons(0)}},
     {down(vk::Escape), typed(27), up(vk::Escape)}},
    {"Start pauses", {{0, buttons(XINPUT_GAMEPAD_START)}}, {down(vk::P)}},
    {"the D-pad steers",
     {{0, buttons(XINPUT_GAMEPAD_DPAD_RIGHT)}, {0, buttons(XINPUT_GAMEPAD_DPAD_DOWN)}},
     {down(vk::Right), up(vk::Right), down(vk::Down)}},
    {"the stick up, counted upwards by XInput",
     {{0, stick(0, 32767)}, {0, stick(0, 0)}},
     {down(vk::Up), up(vk::Up)}},
    {"the stick swung from full up to full down",
     {{0, stick(0, 32767)}, {0, stick(0, -32768)}},
     {down(vk::Up), up(vk::Up), down(vk::Down)}},
    {"the stick left then right",
     {{0, stick(-32768, 0)}, {0, stick(32767, 0)}},
     {down(vk::Left), up(vk::Left), down(vk::Right)}},
    {"a stick resting in the dead zone", {{0, stick(9000, -9000)}, {0, stick(-9000, 9000)}}, {}},
    {"the stick held between release and press thresholds stays down",
     {{0, stick(20000, 0)}, {0, stick(9000, 0)}, {0, stick(7000, 0)}},
     {down(vk::Right), up(vk::Right)}},
    {"D-pad and stick on one key give one press",
     {{0, buttons(XINPUT_GAMEPAD_DPAD_LEFT)},
      {0,
       [] {
         auto g = stick(-32768, 0);
         g.wButtons = XINPUT_GAMEPAD_DPAD_LEFT;
         return g;
       }()},
      {0, stick(-32768, 0)},
      {0, stick(0, 0)}},
     {down(vk::Left), up(vk::Left)}},
    {"X and Y on two pads give one Up until the last is let go",
     {{0, buttons(XINPUT_GAMEPAD_X)},
      {1, buttons(XINPUT_GAMEPAD_Y)},
      {0, buttons(0)},
      {1, buttons(0)}},
     {down(vk::Up), up(vk::Up)}},
    {"shoulders, triggers and the right stick steer nothing",
     {{0,
       [] {
         XINPUT_GAMEPAD g = buttons(XINPUT_GAMEPAD_LEFT_SHOULDER | XINPUT_GAMEPAD_RIGHT_THUMB);
         g.bLeftTrigger = 255;
         g.sThumbRX = 32767;
         return g;
       }()}},
     {}},
};

// Each case named after its description, in the letters a test name may hold.
std::string caseName(const testing::TestParamInfo<Case>& info) {
  std::string name;
  bool upper = true;
  for (const char* p = info.param.name; *p != 0; ++p) {
    const bool letter = std::isalnum(static_cast<unsigned char>(*p)) != 0;
    if (letter)
      name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
    upper = !letter;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(XInput, PadStates, testing::ValuesIn(cases), caseName);

}  // namespace
