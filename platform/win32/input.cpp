// The Win32 platform's input translation: the window messages Windows' own keyboard and
// mouse handling gives, as the game's messages.
// Implements: keys as the virtual-key codes Windows gives (the game's keyboard model is
//   Windows' own), typed characters (from TranslateMessage's WM_CHAR) as code page 1250
//   bytes, left-button presses, double-clicks and releases and pointer moves in frame pixels,
//   the focus lost, the system's request to close.
// Lacks: mouse buttons other than the left one and the wheel (the game uses neither);
//   characters beyond the basic plane (surrogate pairs), which the page has none of.
#include <windows.h>

#include <cstdint>
#include <deque>

#include "platform/common/code_page_1250.h"
#include "platform/common/window_state.h"
#include "platform/messages.h"
#include "platform/win32/win32.h"

namespace platform {
namespace {

// A client position as the game sees it: in frame pixels. The halves are signed, since a
// press held while the pointer leaves the window reports positions left of or above it.
uint32_t clientPosition(LPARAM lParam) {
  const auto packed = static_cast<uint32_t>(lParam);
  return framePosition(positionX(packed), positionY(packed));
}

}  // namespace

void translateInput(UINT message, WPARAM wParam, LPARAM lParam, std::deque<Message>& out) {
  switch (message) {
    case WM_KEYDOWN:
      out.push_back(Message{MessageId::KeyDown, static_cast<uint8_t>(wParam), 0});
      break;
    case WM_KEYUP: out.push_back(Message{MessageId::KeyUp, static_cast<uint8_t>(wParam), 0}); break;
    case WM_CHAR: {
      const uint8_t byte = codePage1250(static_cast<uint32_t>(wParam & 0xFFFF));
      if (byte != 0) out.push_back(Message{MessageId::Char, byte, 0});
      break;
    }
    case WM_MOUSEMOVE:
      out.push_back(Message{MessageId::MouseMove, 0, clientPosition(lParam)});
      break;
    case WM_LBUTTONDOWN:
      out.push_back(Message{MessageId::LButtonDown, 0, clientPosition(lParam)});
      break;
    case WM_LBUTTONUP:
      out.push_back(Message{MessageId::LButtonUp, 0, clientPosition(lParam)});
      break;
    case WM_LBUTTONDBLCLK:
      out.push_back(Message{MessageId::LButtonDoubleClick, 0, clientPosition(lParam)});
      break;
    case WM_KILLFOCUS: out.push_back(Message{MessageId::FocusLost, 0, 0}); break;
    case WM_CLOSE: out.push_back(Message{MessageId::Close, 0, 0}); break;
    default: break;
  }
}

}  // namespace platform
