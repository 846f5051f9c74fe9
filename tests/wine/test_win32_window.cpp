// The Win32 platform on a real window (under Wine and Xvfb here: run_with_display.sh):
// window messages through the real queue, TranslateMessage and the window procedure into
// the game's messages, frames drawn through GDI and read back from the window, window
// state and the requests other threads post.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/common/frames.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/window.h"

namespace {

using platform::Message;
using platform::MessageId;
namespace vk = platform::vk;

// The game's window among this thread's windows, by its class, as any program finds one.
HWND gameWindow() {
  HWND found = nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hwnd, LPARAM result) -> BOOL {
        wchar_t name[32] = {};
        GetClassNameW(hwnd, name, 32);
        if (std::wstring(name) != L"quobex2") return TRUE;
        *reinterpret_cast<HWND*>(result) = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

class Win32Window : public testing::TestWithParam<int> {
 protected:
  void open(int scale) {
    std::string error;
    ASSERT_TRUE(platform::initVideo(error)) << error;
    platform::setWindowScale(scale);
    ASSERT_TRUE(platform::createWindow(40, 30, platform::frameWidth * scale,
                                       platform::frameHeight * scale, error))
        << error;
    platform::showWindow();
    window_ = gameWindow();
    ASSERT_NE(window_, nullptr);
    drain();
  }
  void TearDown() override { platform::destroyWindow(); }

  // Hands out what the pump makes of everything queued up to now: the quit posted behind
  // it comes once nothing else is waiting, and ends the loop.
  std::vector<Message> drain() {
    platform::postQuitMessage(0);
    std::vector<Message> got;
    Message m;
    while (platform::getMessage(m)) got.push_back(m);
    return got;
  }

  // The window's pixels as 0x00RRGGBB, top row first, read back through GDI.
  std::vector<uint32_t> readWindow(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC windowDc = GetDC(window_);
    HDC memoryDc = CreateCompatibleDC(windowDc);
    HBITMAP bitmap = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memoryDc, bitmap);
    BitBlt(memoryDc, 0, 0, width, height, windowDc, 0, 0, SRCCOPY);
    GdiFlush();
    const auto* p = static_cast<const uint32_t*>(bits);
    std::vector<uint32_t> pixels(p, p + static_cast<size_t>(width) * height);
    SelectObject(memoryDc, old);
    DeleteObject(bitmap);
    DeleteDC(memoryDc);
    ReleaseDC(window_, windowDc);
    for (uint32_t& px : pixels) px &= 0xFFFFFF;
    return pixels;
  }

  // What the window should show for frame at this scale, as readWindow reports it.
  static std::vector<uint32_t> magnified(const std::vector<uint8_t>& frame, int scale) {
    const int w = platform::frameWidth * scale, h = platform::frameHeight * scale;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    platform::magnifyFrame(frame.data(), scale, pixels.data(), w, h, static_cast<size_t>(w) * 4);
    for (uint32_t& px : pixels) px &= 0xFFFFFF;
    return pixels;
  }

  HWND window_ = nullptr;
};

// A frame in which every pixel differs from its neighbours, bottom row first.
std::vector<uint8_t> patternFrame(uint8_t seed) {
  std::vector<uint8_t> frame(platform::frameBytes);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 7 + i / 960 + seed);
  return frame;
}

// Counts the pixels that differ, so that a failure says how much is wrong, not 150000 lines.
size_t differences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  size_t n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
  return n + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

TEST_P(Win32Window, ShowsPresentedFramesPixelForPixelAndRepaintsThem) {
  const int scale = GetParam();
  open(scale);
  const int w = platform::frameWidth * scale, h = platform::frameHeight * scale;
  std::vector<uint8_t> frame = patternFrame(0);
  platform::present(frame.data());
  EXPECT_EQ(differences(readWindow(w, h), magnified(frame, scale)), 0u);

  // One block changed, near the top left (frame row 230): only it is drawn again.
  frame[(230 * 320 + 20) * 3] ^= 0xFF;
  EXPECT_TRUE(platform::presentChanged(frame.data()));
  EXPECT_FALSE(platform::presentChanged(frame.data()));
  EXPECT_EQ(differences(readWindow(w, h), magnified(frame, scale)), 0u);

  // The system asks for the window again after something drew over it.
  HDC dc = GetDC(window_);
  const RECT all{0, 0, w, h};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(window_, dc);
  InvalidateRect(window_, nullptr, TRUE);
  UpdateWindow(window_);
  EXPECT_EQ(differences(readWindow(w, h), magnified(frame, scale)), 0u);
}

INSTANTIATE_TEST_SUITE_P(Scales, Win32Window, testing::Values(1, 2, 3));

TEST_F(Win32Window, IsABorderlessTopmostPopupOfTheGamesSize) {
  open(2);
  const LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
  const LONG_PTR exStyle = GetWindowLongPtrW(window_, GWL_EXSTYLE);
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_FALSE(style & (WS_CAPTION | WS_THICKFRAME));
  EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
  wchar_t text[32] = {};
  GetWindowTextW(window_, text, 32);
  EXPECT_EQ(std::wstring(text), L"Quobex 2");
  GetClassNameW(window_, text, 32);
  EXPECT_EQ(std::wstring(text), L"quobex2");
  RECT client{};
  GetClientRect(window_, &client);
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 480);
  const platform::Rect r = platform::windowRect();
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.top, 30);
}

struct Posted {
  const char* name;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  std::vector<Message> expected;
};

class PostedMessages : public Win32Window {};

TEST_F(PostedMessages, BecomeTheGamesMessagesAtScaleTwo) {
  open(2);
  // A case to a line or two: clang-format would give each field of a case a line.
  // clang-format off
  const Posted cases[] = {
      {"an arrow key", WM_KEYDOWN, VK_LEFT, 0x014B0001, {{MessageId::KeyDown, vk::Left, 0}}},
      {"a key let go", WM_KEYUP, VK_SHIFT, 0xC02A0001, {{MessageId::KeyUp, vk::Shift, 0}}},
      // TranslateMessage types the control characters of these keys.
      {"Return", WM_KEYDOWN, VK_RETURN, 0x001C0001,
       {{MessageId::KeyDown, vk::Return, 0}, {MessageId::Char, 13, 0}}},
      {"Backspace", WM_KEYDOWN, VK_BACK, 0x000E0001,
       {{MessageId::KeyDown, vk::Back, 0}, {MessageId::Char, 8, 0}}},
      {"a Czech letter typed", WM_CHAR, 0x010D, 0, {{MessageId::Char, 0xE8, 0}}},
      {"a letter code page 1250 lacks", WM_CHAR, 0x0436, 0, {}},
      {"Alt held with a key", WM_SYSKEYDOWN, 'X', 0x20000001, {}},
      {"a move, divided by the scale", WM_MOUSEMOVE, 0, MAKELPARAM(639, 479),
       {{MessageId::MouseMove, 0, platform::packPosition(319, 239)}}},
      {"a press left of the window stays outside", WM_LBUTTONDOWN, MK_LBUTTON,
       MAKELPARAM(-1, 5), {{MessageId::LButtonDown, 0, platform::packPosition(-1, 2)}}},
      {"a release", WM_LBUTTONUP, 0, MAKELPARAM(20, 21),
       {{MessageId::LButtonUp, 0, platform::packPosition(10, 10)}}},
      {"a double-click's second press", WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(4, 4),
       {{MessageId::LButtonDoubleClick, 0, platform::packPosition(2, 2)}}},
      {"the system asks the window to close", WM_CLOSE, 0, 0, {{MessageId::Close, 0, 0}}},
  };
  // clang-format on
  for (const Posted& c : cases) {
    ASSERT_TRUE(PostMessageW(window_, c.message, c.wParam, c.lParam)) << c.name;
    const std::vector<Message> got = drain();
    ASSERT_EQ(got.size(), c.expected.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].id, c.expected[i].id) << c.name;
      EXPECT_EQ(got[i].wParam, c.expected[i].wParam) << c.name;
      EXPECT_EQ(got[i].lParam, c.expected[i].lParam) << c.name;
    }
  }
  // Close is the game's to act on: the window is still there.
  EXPECT_TRUE(IsWindow(window_));
}

TEST_F(Win32Window, QuitFromAnotherThreadComesAfterTheQueuedInput) {
  open(1);
  PostMessageW(window_, WM_KEYDOWN, VK_DOWN, 0x01500001);
  std::thread([] { platform::postQuit(); }).join();
  Message m;
  ASSERT_TRUE(platform::getMessage(m));
  EXPECT_EQ(m.id, MessageId::KeyDown);
  EXPECT_FALSE(platform::getMessage(m));
  EXPECT_EQ(m.id, MessageId::Quit);
  EXPECT_EQ(m.wParam, 0u);
}

TEST_F(Win32Window, TheWindowsOwnPostsComeBeforeQueuedInputAndQuitKeepsItsCode) {
  open(1);
  PostMessageW(window_, WM_LBUTTONUP, 0, MAKELPARAM(7, 8));
  platform::postMessage(Message{MessageId::LButtonDown, 0, platform::packPosition(7, 8)});
  platform::postQuitMessage(3);
  Message m;
  ASSERT_TRUE(platform::getMessage(m));
  EXPECT_EQ(m.id, MessageId::LButtonDown);
  ASSERT_TRUE(platform::getMessage(m));
  EXPECT_EQ(m.id, MessageId::LButtonUp);
  EXPECT_FALSE(platform::getMessage(m));
  EXPECT_EQ(m.wParam, 3u);
}

TEST_F(Win32Window, MinimisedAndActiveFollowTheWindow) {
  open(1);
  SetForegroundWindow(window_);
  SetFocus(window_);
  drain();
  EXPECT_TRUE(platform::windowActive());
  EXPECT_FALSE(platform::windowMinimised());
  platform::minimiseWindow();
  const std::vector<Message> got = drain();
  EXPECT_TRUE(platform::windowMinimised());
  EXPECT_FALSE(platform::windowActive());
  // Losing the focus reaches the game too, which lets its held keys go.
  bool focusLost = false;
  for (const Message& m : got) focusLost = focusLost || m.id == MessageId::FocusLost;
  EXPECT_TRUE(focusLost);
  ShowWindow(window_, SW_RESTORE);
  drain();
  EXPECT_FALSE(platform::windowMinimised());
}

TEST_F(Win32Window, CursorRequestsFromAnotherThreadSetTheClassCursor) {
  open(1);
  const auto classCursor = [&] {
    return reinterpret_cast<HCURSOR>(GetClassLongPtrW(window_, GCLP_HCURSOR));
  };
  EXPECT_EQ(classCursor(), LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)));  // IDC_ARROW
  std::thread([] { platform::setCursor(platform::Cursor::Hand); }).join();
  drain();
  EXPECT_EQ(classCursor(), LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)));  // IDC_HAND
  std::thread([] { platform::setCursor(platform::Cursor::Arrow); }).join();
  drain();
  EXPECT_EQ(classCursor(), LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)));
}

}  // namespace
