#include "platform/win32/win32_input.h"

#include "platform/scale.h"

namespace platform {
namespace {

// A client position as the game sees it: in frame pixels. The halves are signed, since a
// press held while the pointer leaves the window reports positions left of or above it.
uint32_t framePosition(LPARAM lParam, int scale) {
  const int x = static_cast<int16_t>(lParam & 0xFFFF);
  const int y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
  return packPosition(windowToFrame(x, scale), windowToFrame(y, scale));
}

}  // namespace

uint8_t codePage1250(wchar_t unit) {
  if (unit < 0x80) return static_cast<uint8_t>(unit);
  // The C1 controls would convert to themselves through the page's undefined bytes.
  if (unit < 0xA0 || (unit >= 0xD800 && unit <= 0xDFFF)) return 0;
  char byte = 0;
  BOOL substituted = FALSE;
  // Without best-fit, a character the page lacks is reported rather than approximated
  // (an ř must not become an r the player did not type).
  const int written = WideCharToMultiByte(1250, WC_NO_BEST_FIT_CHARS, &unit, 1, &byte, 1,
                                          nullptr, &substituted);
  if (written != 1 || substituted) return 0;
  return static_cast<uint8_t>(byte);
}

void translateInput(UINT message, WPARAM wParam, LPARAM lParam, int scale,
                    std::deque<Message>& out) {
  switch (message) {
    case WM_KEYDOWN:
      out.push_back(Message{MessageId::KeyDown, static_cast<uint8_t>(wParam), 0});
      break;
    case WM_KEYUP:
      out.push_back(Message{MessageId::KeyUp, static_cast<uint8_t>(wParam), 0});
      break;
    case WM_CHAR: {
      const uint8_t byte = codePage1250(static_cast<wchar_t>(wParam));
      if (byte != 0) out.push_back(Message{MessageId::Char, byte, 0});
      break;
    }
    case WM_MOUSEMOVE:
      out.push_back(Message{MessageId::MouseMove, 0, framePosition(lParam, scale)});
      break;
    case WM_LBUTTONDOWN:
      out.push_back(Message{MessageId::LButtonDown, 0, framePosition(lParam, scale)});
      break;
    case WM_LBUTTONUP:
      out.push_back(Message{MessageId::LButtonUp, 0, framePosition(lParam, scale)});
      break;
    case WM_LBUTTONDBLCLK:
      out.push_back(Message{MessageId::LButtonDoubleClick, 0, framePosition(lParam, scale)});
      break;
    case WM_KILLFOCUS:
      out.push_back(Message{MessageId::FocusLost, 0, 0});
      break;
    case WM_CLOSE:
      out.push_back(Message{MessageId::Close, 0, 0});
      break;
    default:
      break;
  }
}

}  // namespace platform
