// The pads' binding to keys, whatever library reads the pads: every control's key, the
// stick's dead zone and hysteresis, sources sharing a key on one pad and across pads, and a
// pad pulled out mid-press.
#include "platform/common/pad_keys.h"

#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/key_message_text.h"

namespace {

using platform::Message;
using platform::PadControl;
using platform::PadKeys;
namespace vk = platform::vk;

using keytext::down;
using keytext::typed;
using keytext::up;

// What the calls appended since the last take, as text.
class Recorder {
 public:
  std::vector<std::string> take() {
    std::vector<std::string> text = keytext::describe(out);
    out.clear();
    return text;
  }
  std::deque<Message> out;
};

TEST(PadKeys, EveryButtonGivesItsKeyDownAndUp) {
  struct Case {
    PadControl control;
    std::vector<std::string> press, release;
  } cases[] = {
      {PadControl::DpadLeft, {down(vk::Left)}, {up(vk::Left)}},
      {PadControl::DpadRight, {down(vk::Right)}, {up(vk::Right)}},
      {PadControl::DpadUp, {down(vk::Up)}, {up(vk::Up)}},
      {PadControl::DpadDown, {down(vk::Down)}, {up(vk::Down)}},
      {PadControl::A, {down(vk::Return), typed(13)}, {up(vk::Return)}},
      {PadControl::B, {down(vk::Escape), typed(27)}, {up(vk::Escape)}},
      {PadControl::Back, {down(vk::Escape), typed(27)}, {up(vk::Escape)}},
      {PadControl::X, {down(vk::Up)}, {up(vk::Up)}},
      {PadControl::Y, {down(vk::Up)}, {up(vk::Up)}},
      {PadControl::Start, {down(vk::P)}, {up(vk::P)}},
      // The stick's axes are not buttons: pressing one does nothing.
      {PadControl::LeftStickX, {}, {}},
  };
  PadKeys keys;
  Recorder r;
  for (const Case& c : cases) {
    keys.button(0, c.control, true, r.out);
    EXPECT_EQ(r.take(), c.press) << static_cast<int>(c.control);
    keys.button(0, c.control, false, r.out);
    EXPECT_EQ(r.take(), c.release) << static_cast<int>(c.control);
  }
}

TEST(PadKeys, StickDeadZoneWithHysteresis) {
  // Each axis moved step by step: taken beyond a third of the range, let go only below a
  // quarter.
  struct Step {
    PadControl axis;
    int value;
    std::vector<std::string> messages;
  } steps[] = {
      {PadControl::LeftStickX, 3000, {}},
      {PadControl::LeftStickX, 10922, {}},  // a third of the range: still resting
      {PadControl::LeftStickX, 10923, {down(vk::Right)}},
      {PadControl::LeftStickX, 9000, {}},  // between a quarter and a third: stays held
      {PadControl::LeftStickX, 8191, {}},  // a quarter: still held
      {PadControl::LeftStickX, 10923, {}},
      {PadControl::LeftStickX, 8190, {up(vk::Right)}},
      {PadControl::LeftStickX, 10000, {}},  // back up, but not beyond a third: nothing
      {PadControl::LeftStickX, -10922, {}},
      {PadControl::LeftStickX, -10923, {down(vk::Left)}},
      {PadControl::LeftStickX, -8191, {}},
      {PadControl::LeftStickX, -8190, {up(vk::Left)}},
      {PadControl::LeftStickX, -32768, {down(vk::Left)}},
      {PadControl::LeftStickX, 32767, {up(vk::Left), down(vk::Right)}},  // swung across at once
      {PadControl::LeftStickX, 0, {up(vk::Right)}},
      {PadControl::LeftStickY, -32768, {down(vk::Up)}},
      {PadControl::LeftStickY, -8191, {}},
      {PadControl::LeftStickY, 32767, {up(vk::Up), down(vk::Down)}},
      {PadControl::LeftStickY, 8190, {up(vk::Down)}},
      // A button is not an axis: moving one does nothing.
      {PadControl::A, 32767, {}},
  };
  PadKeys keys;
  Recorder r;
  for (const Step& s : steps) {
    keys.axis(0, s.axis, s.value, r.out);
    EXPECT_EQ(r.take(), s.messages) << static_cast<int>(s.axis) << " at " << s.value;
  }
}

TEST(PadKeys, SourcesOfOneKeyGiveOnePressAndOneRelease) {
  PadKeys keys;
  Recorder r;
  keys.button(0, PadControl::X, true, r.out);
  keys.button(0, PadControl::Y, true, r.out);
  EXPECT_EQ(r.take(), std::vector<std::string>{down(vk::Up)});
  keys.button(0, PadControl::X, false, r.out);
  EXPECT_EQ(r.take(), std::vector<std::string>{}) << "Y still holds Up";
  keys.axis(0, PadControl::LeftStickY, -32768, r.out);
  keys.button(0, PadControl::Y, false, r.out);
  EXPECT_EQ(r.take(), std::vector<std::string>{}) << "the stick still holds Up";
  keys.button(0, PadControl::DpadLeft, true, r.out);
  keys.axis(0, PadControl::LeftStickX, -32768, r.out);
  keys.axis(0, PadControl::LeftStickY, 0, r.out);
  EXPECT_EQ(r.take(), (std::vector<std::string>{down(vk::Left), up(vk::Up)}));
  keys.button(0, PadControl::DpadLeft, false, r.out);
  EXPECT_EQ(r.take(), std::vector<std::string>{});
  keys.axis(0, PadControl::LeftStickX, 0, r.out);
  EXPECT_EQ(r.take(), std::vector<std::string>{up(vk::Left)});
}

TEST(PadKeys, APadGoneLetsGoOnlyOfWhatNoOtherPadHolds) {
  PadKeys keys;
  Recorder r;
  keys.button(7, PadControl::Start, true, r.out);
  keys.button(-3, PadControl::Start, true, r.out);
  keys.button(-3, PadControl::A, true, r.out);
  keys.axis(-3, PadControl::LeftStickX, 32767, r.out);
  EXPECT_EQ(r.take(),
            (std::vector<std::string>{down(vk::P), down(vk::Return), typed(13), down(vk::Right)}));
  keys.gone(-3, r.out);
  EXPECT_EQ(r.take(), (std::vector<std::string>{up(vk::Right), up(vk::Return)}));
  keys.gone(-3, r.out);
  keys.gone(12, r.out);
  EXPECT_EQ(r.take(), std::vector<std::string>{}) << "a pad not known gives nothing";
  // The pad that stays goes on as before, and a pad that comes back starts with nothing held.
  keys.button(-3, PadControl::A, false, r.out);
  EXPECT_EQ(r.take(), std::vector<std::string>{});
  keys.button(7, PadControl::Start, false, r.out);
  EXPECT_EQ(r.take(), std::vector<std::string>{up(vk::P)});
}

TEST(PadKeys, ResetForgetsEverythingWithoutMessages) {
  PadKeys keys;
  Recorder r;
  keys.button(1, PadControl::B, true, r.out);
  r.take();
  keys.reset();
  EXPECT_EQ(r.take(), std::vector<std::string>{});
  // After a reset the same press is a new press, and its release is not owed.
  keys.button(1, PadControl::B, true, r.out);
  EXPECT_EQ(r.take(), (std::vector<std::string>{down(vk::Escape), typed(27)}));
  keys.reset();
  keys.button(1, PadControl::B, false, r.out);
  EXPECT_EQ(r.take(), std::vector<std::string>{});
}

}  // namespace
