// The window procedure on the headless platform: the window buttons, click versus drag,
// and the double-click repost.
#include <gtest/gtest.h>

#include "app/window_proc.h"
#include "platform/headless/headless.h"

namespace {

using platform::Message;
using platform::MessageId;
using platform::packPosition;
namespace headless = platform::headless;

struct Buttons {
  bool pressed = false, released = false, down = false;
  int32_t pressX = 0, pressY = 0, releaseX = 0, releaseY = 0;
};

class WindowProcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::reset();
    std::string error;
    ASSERT_TRUE(platform::createWindow(352, 264, 320, 240, error));
    inputMailbox = &mailbox;
    windowButtons = WindowButtons{};
  }
  void TearDown() override { inputMailbox = nullptr; }

  void press(int x, int y) { windowProc(Message{MessageId::LButtonDown, 1, packPosition(x, y)}); }
  void release(int x, int y) { windowProc(Message{MessageId::LButtonUp, 0, packPosition(x, y)}); }

  Buttons takeButtons() {
    Buttons b;
    mailbox.takeButtonEvents(b.pressed, b.pressX, b.pressY, b.released, b.releaseX, b.releaseY,
                             b.down);
    return b;
  }

  // Runs the pump on what is queued, as the message loop does; returns the quit code or -1.
  int pump() {
    Message m;
    while (platform::getMessage(m)) windowProc(m);
    return static_cast<int>(m.wParam);
  }

  InputMailbox mailbox;
};

TEST_F(WindowProcTest, PressAndReleaseOnMinimiseMinimises) {
  press(300, 5);
  release(301, 6);
  EXPECT_EQ(headless::minimiseCount(), 1);
  EXPECT_EQ(headless::moveLoopCount(), 0);
  EXPECT_FALSE(windowButtons.armMinimise);
}

TEST_F(WindowProcTest, PressAndReleaseOnCloseEndsTheLoop) {
  press(317, 11);
  release(308, 2);
  Message m;
  EXPECT_FALSE(platform::getMessage(m));
  EXPECT_EQ(m.id, MessageId::Quit);
  EXPECT_EQ(m.wParam, 0u);
}

TEST_F(WindowProcTest, PressOnMinimiseReleaseOnCloseDoesNothing) {
  press(296, 2);
  EXPECT_TRUE(windowButtons.armMinimise);
  release(310, 5);
  EXPECT_EQ(headless::minimiseCount(), 0);
  EXPECT_FALSE(windowButtons.armMinimise);
  EXPECT_FALSE(windowButtons.armClose);
  headless::injectMessage(Message{MessageId::KeyDown, 0x41, 0});
  Message m;
  EXPECT_TRUE(platform::getMessage(m)) << "no quit was posted";
}

TEST_F(WindowProcTest, ReleaseBetweenTheButtonsKeepsTheCloseArmed) {
  press(310, 5);
  release(200, 5);
  EXPECT_TRUE(windowButtons.armClose);
  // A release on the close button later still closes: the flag stayed set.
  release(312, 4);
  Message m;
  EXPECT_FALSE(platform::getMessage(m));
}

TEST_F(WindowProcTest, ReleaseBelowTheBandDisarms) {
  press(310, 5);
  release(310, 50);
  EXPECT_FALSE(windowButtons.armClose);
  EXPECT_FALSE(windowButtons.armMinimise);
}

TEST_F(WindowProcTest, ButtonBoundsAreTenPixels) {
  struct Case {
    int x, y;
    bool minimise, close;
  } cases[] = {
      {295, 5, false, false}, {296, 5, true, false},  {305, 5, true, false},
      {306, 5, false, false}, {307, 5, false, false}, {308, 5, false, true},
      {317, 5, false, true},  {318, 5, false, false}, {300, 1, false, false},
      {300, 2, true, false},  {300, 11, true, false}, {300, 12, false, false},
      {300, -65535, false, false},
  };
  for (const Case& c : cases) {
    windowButtons = WindowButtons{};
    headless::setNextDrag(0, 0);
    press(c.x, c.y);
    EXPECT_EQ(windowButtons.armMinimise, c.minimise) << c.x << "," << c.y;
    EXPECT_EQ(windowButtons.armClose, c.close) << c.x << "," << c.y;
  }
}

TEST_F(WindowProcTest, ClickThatDoesNotMoveTheWindowGivesPressAndRelease) {
  headless::setNextDrag(0, 0);
  press(150, 120);
  EXPECT_EQ(headless::moveLoopCount(), 1);
  const Buttons b = takeButtons();
  EXPECT_TRUE(b.pressed);
  EXPECT_TRUE(b.released);
  EXPECT_FALSE(b.down);
  EXPECT_EQ(b.pressX, 150);
  EXPECT_EQ(b.pressY, 120);
  EXPECT_EQ(b.releaseX, 150);
  EXPECT_EQ(b.releaseY, 120);
}

TEST_F(WindowProcTest, DragGivesThePressAndNoRelease) {
  headless::setNextDrag(100, 50);
  press(150, 120);
  const platform::Rect r = platform::windowRect();
  EXPECT_EQ(r.left, 452);
  EXPECT_EQ(r.top, 314);
  const Buttons b = takeButtons();
  EXPECT_TRUE(b.pressed);
  EXPECT_FALSE(b.released);
  EXPECT_TRUE(b.down);
}

TEST_F(WindowProcTest, PressInTheBandBetweenButtonsDragsAndKeepsFlags) {
  press(300, 5);  // arms minimise
  headless::setNextDrag(0, 0);
  press(200, 5);
  EXPECT_EQ(headless::moveLoopCount(), 1);
  // The click's own release at (200, 5) lies in the band on neither button: flags stay.
  EXPECT_TRUE(windowButtons.armMinimise);
}

TEST_F(WindowProcTest, DoubleClickSecondPressArrivesAsAPress) {
  headless::setNextDrag(0, 0);
  press(100, 100);
  takeButtons();
  headless::setNextDrag(0, 0);
  windowProc(Message{MessageId::LButtonDoubleClick, 1, packPosition(101, 102)});
  EXPECT_FALSE(takeButtons().pressed) << "handled only when the repost is pumped";
  platform::postQuitMessage(0);
  EXPECT_EQ(pump(), 0);
  const Buttons b = takeButtons();
  EXPECT_TRUE(b.pressed);
  EXPECT_EQ(b.pressX, 101);
  EXPECT_EQ(b.pressY, 102);
}

TEST_F(WindowProcTest, KeysCharsMovesAndFocusReachTheMailbox) {
  windowProc(Message{MessageId::KeyDown, 0x25, 0});
  windowProc(Message{MessageId::KeyDown, 0x25, 0});  // auto-repeat
  windowProc(Message{MessageId::Char, 0xA3, 0});
  windowProc(Message{MessageId::MouseMove, 0, packPosition(-3, 17)});
  EXPECT_TRUE(mailbox.isKeyDown(0x25));
  windowProc(Message{MessageId::FocusLost, 0, 0});
  EXPECT_FALSE(mailbox.isKeyDown(0x25));
  const uint8_t* keys;
  ASSERT_EQ(mailbox.takeKeys(keys), 1u);
  EXPECT_EQ(keys[0], 0x25);
  const uint8_t* chars;
  ASSERT_EQ(mailbox.takeChars(chars), 1u);
  EXPECT_EQ(chars[0], 0xA3);
  int32_t x, y;
  EXPECT_TRUE(mailbox.takeMouseMove(x, y));
  EXPECT_EQ(x, -3);
  EXPECT_EQ(y, 17);
}

TEST_F(WindowProcTest, CloseFromTheWindowManagerEndsTheLoopWithZero) {
  headless::injectMessage(Message{MessageId::Close, 0, 0});
  EXPECT_EQ(pump(), 0);
}

TEST(CentredPosition, FollowsTheDesktopAndNeverGoesNegative) {
  struct Case {
    int desktopW, desktopH, x, y;
  } cases[] = {{1024, 768, 352, 264}, {1920, 1080, 800, 420}, {321, 241, 0, 0},
               {200, 100, 0, 0},      {0, 0, 0, 0}};
  for (const Case& c : cases) {
    int x = -1, y = -1;
    centredPosition(c.desktopW, c.desktopH, 320, 240, x, y);
    EXPECT_EQ(x, c.x) << c.desktopW;
    EXPECT_EQ(y, c.y) << c.desktopH;
  }
}

}  // namespace
