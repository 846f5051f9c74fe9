#include "app/window_proc.h"

#include "app/recording.h"
#include "screen/window_buttons.h"

InputMailbox* inputMailbox = nullptr;
Recorder* inputRecorder = nullptr;
WindowButtons windowButtons;

namespace {

using platform::Message;
using platform::MessageId;

// A coordinate lies in a button's range when its distance from the start, taken as an
// unsigned 16-bit number, is below the button's size; negative distances wrap and fall
// outside.
bool inRange(int v, int start) { return static_cast<uint16_t>(v - start) < windowButtonSize; }

// The window procedure's writes to the mailbox.
bool toMailbox(const Message& message, bool mayWait) {
  if (inputRecorder != nullptr) return inputRecorder->deliver(*inputMailbox, message, mayWait);
  return deliverInput(*inputMailbox, message, mayWait);
}

void onPress(const Message& message) {
  WindowButtons& b = windowButtons;
  b.rectAtPress = platform::windowRect();
  toMailbox(message, true);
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
  // Anywhere else the press drags the window. A press that did not move it was a click:
  // the move loop kept the release, so hand one on at the press position.
  platform::runMoveLoop();
  const platform::Rect now = platform::windowRect();
  if (now.left == b.rectAtPress.left && now.top == b.rectAtPress.top) {
    windowProc(Message{MessageId::LButtonUp, message.wParam, message.lParam});
  }
}

void onRelease(const Message& message) {
  WindowButtons& b = windowButtons;
  toMailbox(message, true);
  const int x = platform::positionX(message.lParam);
  const int y = platform::positionY(message.lParam);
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
    case MessageId::KeyUp:
      mailbox.onKeyUp(static_cast<uint8_t>(message.wParam));
      break;
    case MessageId::Char: {
      const auto ch = static_cast<uint8_t>(message.wParam);
      if (!mayWait) return mailbox.tryChar(ch);
      mailbox.onChar(ch);
      break;
    }
    case MessageId::MouseMove:
      mailbox.onMouseMove(message.lParam);
      break;
    case MessageId::FocusLost:
      mailbox.onFocusLost();
      break;
    case MessageId::LButtonDown:
      mailbox.onButtonDown(message.lParam);
      break;
    case MessageId::LButtonUp:
      mailbox.onButtonUp(message.lParam);
      break;
    default:
      break;
  }
  return true;
}

bool windowProc(const Message& message, bool mayWait) {
  switch (message.id) {
    case MessageId::KeyDown:
    case MessageId::KeyUp:
    case MessageId::Char:
    case MessageId::MouseMove:
    case MessageId::FocusLost:
      return toMailbox(message, mayWait);
    case MessageId::LButtonDown:
      onPress(message);
      break;
    case MessageId::LButtonUp:
      onRelease(message);
      break;
    case MessageId::LButtonDoubleClick:
      // The second press of a double-click is handled like any other press.
      platform::postMessage(Message{MessageId::LButtonDown, message.wParam, message.lParam});
      break;
    case MessageId::Close:
      platform::postQuitMessage(0);
      break;
    default:
      break;
  }
  return true;
}

void centredPosition(int desktopWidth, int desktopHeight, int width, int height, int& x,
                     int& y) {
  x = (desktopWidth - width) / 2;
  y = (desktopHeight - height) / 2;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
}

