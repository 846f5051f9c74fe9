// The messages the window thread's pump hands to windowProc: one per input event.
#pragma once

#include <cstdint>

namespace platform {

enum class MessageId : uint32_t {
  None,
  KeyDown,      // wParam: virtual-key code (auto-repeats included)
  KeyUp,        // wParam: virtual-key code
  Char,         // wParam: one code page 1250 byte; 8/13/27 for Backspace/Return/Escape
  MouseMove,    // lParam: packPosition(x, y) in client coordinates, y down from the top
  LButtonDown,  // lParam as MouseMove
  LButtonUp,    // lParam as MouseMove
  LButtonDoubleClick,  // the second press of a double-click; lParam as MouseMove
  FocusLost,    // the window lost the keyboard focus
  Close,        // the window manager asks the window to close
  Quit,         // ends the message loop; wParam is the exit code
};

struct Message {
  MessageId id = MessageId::None;
  uint32_t wParam = 0;
  uint32_t lParam = 0;
};

// Client position packed as the mouse messages carry it: x in the low 16 bits, y in the high.
constexpr uint32_t packPosition(int x, int y) {
  return (static_cast<uint32_t>(static_cast<uint16_t>(x))) |
         (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16);
}

// The client position a mouse message carries, each half read as a signed 16-bit number.
constexpr int32_t positionX(uint32_t lParam) { return static_cast<int16_t>(lParam & 0xFFFF); }
constexpr int32_t positionY(uint32_t lParam) { return static_cast<int16_t>(lParam >> 16); }

// Virtual-key codes delivered with KeyDown and KeyUp.
namespace vk {
constexpr uint8_t Back = 0x08;
constexpr uint8_t Tab = 0x09;
constexpr uint8_t Return = 0x0D;
constexpr uint8_t Shift = 0x10;
constexpr uint8_t Control = 0x11;
constexpr uint8_t Pause = 0x13;
constexpr uint8_t Escape = 0x1B;
constexpr uint8_t Space = 0x20;
constexpr uint8_t Left = 0x25;
constexpr uint8_t Up = 0x26;
constexpr uint8_t Right = 0x27;
constexpr uint8_t Down = 0x28;
constexpr uint8_t Delete = 0x2E;
constexpr uint8_t P = 0x50;
}  // namespace vk

}  // namespace platform
