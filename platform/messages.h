// The messages the window thread's pump hands to windowProc: one per input event.
#pragma once

#include <cstdint>

namespace platform {

enum class MessageId : uint32_t {
  None,
  KeyDown,             // wParam: virtual-key code (auto-repeats included)
  KeyUp,               // wParam: virtual-key code
  Char,                // wParam: one code page 1250 byte; 8/13/27 for Backspace/Return/Escape
  MouseMove,           // lParam: packPosition(x, y) in client coordinates, y down from the top
  LButtonDown,         // lParam as MouseMove
  LButtonUp,           // lParam as MouseMove
  LButtonDoubleClick,  // the second press of a double-click; lParam as MouseMove
  FocusLost,           // the window lost the keyboard focus
  Close,               // the window manager asks the window to close
  Quit,                // ends the message loop; wParam is the exit code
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

// Virtual-key codes delivered with KeyDown and KeyUp: the codes of the Windows keyboard
// model the game's input was designed around. The pump (platform/sdl/input.cpp) gives every
// key one of them; the screens test only a few.
namespace vk {
constexpr uint8_t Cancel = 0x03;
constexpr uint8_t Back = 0x08;
constexpr uint8_t Tab = 0x09;
constexpr uint8_t Clear = 0x0C;  // keypad 5 without NumLock, keypad =
constexpr uint8_t Return = 0x0D;
constexpr uint8_t Shift = 0x10;
constexpr uint8_t Control = 0x11;
constexpr uint8_t Menu = 0x12;  // either Alt key, AltGr included
constexpr uint8_t Pause = 0x13;
constexpr uint8_t Capital = 0x14;  // CapsLock
constexpr uint8_t Kana = 0x15;     // also Hangul
constexpr uint8_t Hanja = 0x19;    // also Kanji
constexpr uint8_t Escape = 0x1B;
constexpr uint8_t Convert = 0x1C;
constexpr uint8_t NonConvert = 0x1D;
constexpr uint8_t Space = 0x20;
constexpr uint8_t Prior = 0x21;  // Page Up
constexpr uint8_t Next = 0x22;   // Page Down
constexpr uint8_t End = 0x23;
constexpr uint8_t Home = 0x24;
constexpr uint8_t Left = 0x25;
constexpr uint8_t Up = 0x26;
constexpr uint8_t Right = 0x27;
constexpr uint8_t Down = 0x28;
constexpr uint8_t Select = 0x29;
constexpr uint8_t Execute = 0x2B;
constexpr uint8_t Snapshot = 0x2C;  // Print Screen
constexpr uint8_t Insert = 0x2D;
constexpr uint8_t Delete = 0x2E;
constexpr uint8_t Help = 0x2F;
constexpr uint8_t Key0 = 0x30;  // the digits 0 to 9 are Key0 + digit
constexpr uint8_t A = 0x41;     // the letters A to Z are A + their place in the alphabet
constexpr uint8_t P = 0x50;
constexpr uint8_t LWin = 0x5B;
constexpr uint8_t RWin = 0x5C;
constexpr uint8_t Apps = 0x5D;  // the Menu key beside the right Windows key
constexpr uint8_t Sleep = 0x5F;
constexpr uint8_t Numpad0 = 0x60;  // keypad digits with NumLock: Numpad0 + digit
constexpr uint8_t Multiply = 0x6A;
constexpr uint8_t Add = 0x6B;
constexpr uint8_t Separator = 0x6C;
constexpr uint8_t Subtract = 0x6D;
constexpr uint8_t Decimal = 0x6E;
constexpr uint8_t Divide = 0x6F;
constexpr uint8_t F1 = 0x70;  // F1 to F12 are F1 + n - 1
constexpr uint8_t F10 = 0x79;
constexpr uint8_t F13 = 0x7C;  // F13 to F24 (0x87) are F13 + n - 13
constexpr uint8_t NumLock = 0x90;
constexpr uint8_t Scroll = 0x91;  // ScrollLock
constexpr uint8_t BrowserBack = 0xA6;
constexpr uint8_t BrowserForward = 0xA7;
constexpr uint8_t BrowserRefresh = 0xA8;
constexpr uint8_t BrowserStop = 0xA9;
constexpr uint8_t BrowserSearch = 0xAA;
constexpr uint8_t BrowserFavorites = 0xAB;
constexpr uint8_t BrowserHome = 0xAC;
constexpr uint8_t VolumeMute = 0xAD;
constexpr uint8_t VolumeDown = 0xAE;
constexpr uint8_t VolumeUp = 0xAF;
constexpr uint8_t MediaNextTrack = 0xB0;
constexpr uint8_t MediaPrevTrack = 0xB1;
constexpr uint8_t MediaStop = 0xB2;
constexpr uint8_t MediaPlayPause = 0xB3;
constexpr uint8_t LaunchMail = 0xB4;
constexpr uint8_t LaunchMediaSelect = 0xB5;
constexpr uint8_t LaunchApp1 = 0xB6;
constexpr uint8_t LaunchApp2 = 0xB7;
// The punctuation and national-letter keys: which key gets which of these depends on the
// keyboard layout (platform/sdl/input.cpp). Plus, Comma, Minus and Period go to the key
// that types that character on any layout.
constexpr uint8_t Oem1 = 0xBA;
constexpr uint8_t OemPlus = 0xBB;
constexpr uint8_t OemComma = 0xBC;
constexpr uint8_t OemMinus = 0xBD;
constexpr uint8_t OemPeriod = 0xBE;
constexpr uint8_t Oem2 = 0xBF;
constexpr uint8_t Oem3 = 0xC0;
constexpr uint8_t Oem4 = 0xDB;
constexpr uint8_t Oem5 = 0xDC;
constexpr uint8_t Oem6 = 0xDD;
constexpr uint8_t Oem7 = 0xDE;
constexpr uint8_t Oem102 = 0xE2;  // the extra key beside the left Shift on ISO keyboards
constexpr uint8_t DbeKatakana = 0xF1;
constexpr uint8_t DbeHiragana = 0xF2;
constexpr uint8_t DbeSbcsChar = 0xF3;  // Japanese half-width/full-width
constexpr uint8_t CrSel = 0xF7;
constexpr uint8_t ExSel = 0xF8;
// Keys the Windows keyboard model has no code for: its own layouts give such keys this
// code, and the game tests for no key by it, so they act as "any other key".
constexpr uint8_t Unassigned = 0xFF;
}  // namespace vk

}  // namespace platform
