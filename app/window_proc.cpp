#include "app/window_proc.h"

#include <cstdlib>

#include "screen/window_buttons.h"

InputMailbox* inputMailbox = nullptr;
WindowButtons windowButtons;

namespace {

using platform::Message;
using platform::MessageId;

// A coordinate lies in a button's range when its distance from the start, taken as an
// unsigned 16-bit number, is below the button's size; negative distances wrap and fall
// outside.
bool inRange(int v, int start) { return static_cast<uint16_t>(v - start) < windowButtonSize; }

// The window procedure's writes to the mailbox.
bool toMailbox(const InputRoute& route, const Message& message, bool mayWait) {
  return route.deliver(route.via, *inputMailbox, message, mayWait);
}

bool sameCorner(const platform::Rect& a, const platform::Rect& b) {
  return a.left == b.left && a.top == b.top;
}

void onRelease(const InputRoute& route, const Message& message);

// The drag is over with the button up: if the window stayed where it was, the desktop did
// not move it, and the press was a click after all: its release goes to the screens at the
// press position.
void endDrag(const InputRoute& route, const Message& message) {
  WindowButtons& b = windowButtons;
  b.dragging = false;
  if (sameCorner(platform::windowRect(), b.rectAtPress)) {
    onRelease(route, Message{MessageId::LButtonUp, message.wParam, b.pressPosition});
  }
}

void onPress(const InputRoute& route, const Message& message) {
  WindowButtons& b = windowButtons;
  // A drag whose release went to the desktop has ended by the time the button comes down
  // again.
  b.dragging = false;
  b.mayDrag = false;
  b.rectAtPress = platform::windowRect();
  b.pressPosition = message.lParam;
  toMailbox(route, message, true);
  const int x = platform::positionX(message.lParam);
  const int y = platform::positionY(message.lParam);
  if (!inRange(y, windowButtonsTop)) {
    b.armMinimise = false;
    b.armClose = false;
  } else if (inRange(x, minimiseButtonX)) {
    b.armMinimise = true;
    b.armClose = false;
    return;
  } else if (inRange(x, closeButtonX)) {
    b.armMinimise = false;
    b.armClose = true;
    return;
  }
  // Anywhere else the press drags the window, but only once the pointer has gone a few
  // pixels with the button held (onMove): until then it is a click.
  b.mayDrag = true;
}

bool onMove(const InputRoute& route, const Message& message, bool mayWait) {
  const bool delivered = toMailbox(route, message, mayWait);
  WindowButtons& b = windowButtons;
  if (!b.mayDrag) return delivered;
  const int dx = platform::positionX(message.lParam) - platform::positionX(b.pressPosition);
  const int dy = platform::positionY(message.lParam) - platform::positionY(b.pressPosition);
  if (std::abs(dx) < dragDistance && std::abs(dy) < dragDistance) return delivered;
  b.mayDrag = false;
  b.dragging = true;
  // A move loop of the platform's own ends with the button up and keeps the release; the
  // desktop's move goes on after the call, and its release comes back only if the
  // desktop refused to move the window.
  if (platform::runMoveLoop()) endDrag(route, message);
  return delivered;
}

void onRelease(const InputRoute& route, const Message& message) {
  WindowButtons& b = windowButtons;
  if (b.dragging) {
    endDrag(route, message);
    return;
  }
  // A press that never became a drag is a click where it was pressed.
  const uint32_t position = b.mayDrag ? b.pressPosition : message.lParam;
  b.mayDrag = false;
  toMailbox(route, Message{MessageId::LButtonUp, message.wParam, position}, true);
  const int x = platform::positionX(position);
  const int y = platform::positionY(position);
  if (!inRange(y, windowButtonsTop)) {
    b.armMinimise = false;
    b.armClose = false;
  }
  if (inRange(x, minimiseButtonX)) {
    if (b.armMinimise) platform::minimiseWindow();
    b.armMinimise = false;
    b.armClose = false;
  } else if (inRange(x, closeButtonX)) {
    if (b.armClose) platform::postQuitMessage(0);
    b.armMinimise = false;
    b.armClose = false;
  }
}

}  // namespace

bool deliverInput(InputMailbox& mailbox, const Message& message, bool mayWait) {
  switch (message.id) {
    case MessageId::KeyDown: {
      const auto vk = static_cast<uint8_t>(message.wParam);
      if (!mayWait) return mailbox.tryKeyDown(vk);
      mailbox.onKeyDown(vk);
      break;
    }
    case MessageId::KeyUp: mailbox.onKeyUp(static_cast<uint8_t>(message.wParam)); break;
    case MessageId::Char: {
      const auto ch = static_cast<uint8_t>(message.wParam);
      if (!mayWait) return mailbox.tryChar(ch);
      mailbox.onChar(ch);
      break;
    }
    case MessageId::MouseMove: mailbox.onMouseMove(message.lParam); break;
    case MessageId::FocusLost: mailbox.onFocusLost(); break;
    case MessageId::LButtonDown: mailbox.onButtonDown(message.lParam); break;
    case MessageId::LButtonUp: mailbox.onButtonUp(message.lParam); break;
    default: break;
  }
  return true;
}

bool deliverStraight(void*, InputMailbox& mailbox, const Message& message, bool mayWait) {
  return deliverInput(mailbox, message, mayWait);
}

bool windowProc(const Message& message, bool mayWait, const InputRoute& route) {
  switch (message.id) {
    case MessageId::KeyDown:
    case MessageId::KeyUp:
    case MessageId::Char:
    case MessageId::FocusLost: return toMailbox(route, message, mayWait);
    case MessageId::MouseMove: return onMove(route, message, mayWait);
    case MessageId::LButtonDown: onPress(route, message); break;
    case MessageId::LButtonUp: onRelease(route, message); break;
    case MessageId::LButtonDoubleClick:
      // The second press of a double-click is handled like any other press.
      platform::postMessage(Message{MessageId::LButtonDown, message.wParam, message.lParam});
      break;
    case MessageId::Close: platform::postQuitMessage(0); break;
    default: break;
  }
  return true;
}

void centredPosition(int desktopWidth, int desktopHeight, int width, int height, int& x, int& y) {
  x = (desktopWidth - width) / 2;
  y = (desktopHeight - height) / 2;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
}
