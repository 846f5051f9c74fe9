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
      {295, 5, false, false},      {296, 5, true, false},  {305, 5, true, false},
      {306, 5, false, false},      {307, 5, false, false}, {308, 5, false, true},
      {317, 5, false, true},       {318, 5, false, false}, {300, 1, false, false},
      {300, 2, true, false},       {300, 11, true, false}, {300, 12, false, false},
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

// A press at (150, 120), the pointer then at `to` with the button held, then (when
// `release`) the release there: what the screens get and what the window does.
TEST_F(WindowProcTest, PressMoveReleaseTellsAClickFromADrag) {
  struct Case {
    const char* what;
    int toX, toY;
    int dragX, dragY;  // how far the move loop moves the window
    bool byDesktop;    // the desktop's own move: the release comes back only when refused
    bool release;
    int moveLoops;
    bool released;  // the screens got a release (always at the press position)
    int left, top;
  } cases[] = {
      {"still", 150, 120, 0, 0, false, true, 0, true, 352, 264},
      {"a pixel of wobble", 151, 121, 0, 0, false, true, 0, true, 352, 264},
      {"wobble upwards", 149, 119, 0, 0, false, true, 0, true, 352, 264},
      {"own loop moves", 152, 120, 100, 50, false, false, 1, false, 452, 314},
      {"own loop, window stays", 150, 122, 0, 0, false, false, 1, true, 352, 264},
      {"desktop moves, keeps the release", 148, 120, 100, 50, true, false, 1, false, 452, 314},
      {"desktop refuses", 160, 130, 0, 0, true, true, 1, true, 352, 264},
      {"desktop moves, release comes back", 160, 130, 10, 5, true, true, 1, false, 362, 269},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    headless::setNextDrag(c.dragX, c.dragY, c.byDesktop);
    press(150, 120);
    windowProc(Message{MessageId::MouseMove, 1, packPosition(c.toX, c.toY)});
    if (c.release) release(c.toX, c.toY);
    EXPECT_EQ(headless::moveLoopCount(), c.moveLoops);
    const Buttons b = takeButtons();
    EXPECT_TRUE(b.pressed);
    EXPECT_EQ(b.pressX, 150);
    EXPECT_EQ(b.pressY, 120);
    EXPECT_EQ(b.released, c.released);
    EXPECT_EQ(b.down, !c.released);
    if (c.released) {
      EXPECT_EQ(b.releaseX, 150);
      EXPECT_EQ(b.releaseY, 120);
    }
    const platform::Rect r = platform::windowRect();
    EXPECT_EQ(r.left, c.left);
    EXPECT_EQ(r.top, c.top);
  }
}

// A tap is over with its release: the pointer moving afterwards, with no button down,
// does not drag the window.
TEST_F(WindowProcTest, MovingAfterATapDoesNotDrag) {
  headless::setNextDrag(100, 50);
  press(150, 120);
  release(150, 120);
  windowProc(Message{MessageId::MouseMove, 0, packPosition(200, 160)});
  EXPECT_EQ(headless::moveLoopCount(), 0);
  EXPECT_EQ(platform::windowRect().left, 352);
}

// After the desktop moved the window and kept the release, the next click is a click.
TEST_F(WindowProcTest, FirstClickAfterADesktopDragArrives) {
  headless::setNextDrag(50, 40, true);
  press(150, 120);
  windowProc(Message{MessageId::MouseMove, 1, packPosition(170, 135)});
  takeButtons();
  press(40, 60);
  release(40, 60);
  const Buttons b = takeButtons();
  EXPECT_TRUE(b.pressed);
  EXPECT_TRUE(b.released);
  EXPECT_EQ(b.releaseX, 40);
  EXPECT_EQ(b.releaseY, 60);
  EXPECT_EQ(headless::moveLoopCount(), 1);
  // The pointer moving on with no button down drags nothing.
  windowProc(Message{MessageId::MouseMove, 0, packPosition(90, 90)});
  EXPECT_EQ(headless::moveLoopCount(), 1);
}

TEST_F(WindowProcTest, PressInTheBandBetweenButtonsDragsAndKeepsFlags) {
  press(300, 5);  // arms minimise
  headless::setNextDrag(0, 0);
  press(200, 5);
  windowProc(Message{MessageId::MouseMove, 1, packPosition(200, 8)});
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
  } cases[] = {{1024, 768, 352, 264},
               {1920, 1080, 800, 420},
               {321, 241, 0, 0},
               {200, 100, 0, 0},
               {0, 0, 0, 0}};
  for (const Case& c : cases) {
    int x = -1, y = -1;
    centredPosition(c.desktopW, c.desktopH, 320, 240, x, y);
    EXPECT_EQ(x, c.x) << c.desktopW;
    EXPECT_EQ(y, c.y) << c.desktopH;
  }
}

}  // namespace
