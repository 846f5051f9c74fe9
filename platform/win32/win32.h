// What the files of the Win32 platform share among themselves and with its own tests
// (tests/win32/): nothing outside platform/win32/ and tests/win32/ includes it.
//   window.cpp     the window, its window procedure and message loop, the move loop, requests
//   input.cpp      window messages as the game's messages
//   frames.cpp     frames drawn into the window through GDI
//   sound.cpp      the system's PlaySound
//   pads.cpp       XInput's pads as a second keyboard
//   resources.cpp  the files built into the executable as Windows resources
#pragma once

// windows.h first: the headers below build on its types.
#include <windows.h>

#include <xinput.h>

#include <cstdint>
#include <deque>

#include "platform/common/pad_keys.h"
#include "platform/messages.h"

namespace platform {

// ---- input.cpp ---------------------------------------------------------------------------

// Appends to out the messages one window message gives, with mouse positions in frame
// pixels; nothing for messages that are not the game's input. System keys (Alt
// combinations, F10) are the window manager's, never the game's. Called by the window
// procedure, window thread.
void translateInput(UINT message, WPARAM wParam, LPARAM lParam, std::deque<Message>& out);

// ---- frames.cpp --------------------------------------------------------------------------

// The window frames are drawn into, or null when there is none (before createWindow, after
// destroyWindow, which also forgets the last frame). Called by the window thread.
void setFrameWindow(HWND window);
// The system asks for part of the window again: paints the last frame, or before the first
// one fills it with background. Called by the window procedure for WM_PAINT.
void paintFrame(HWND window, HBRUSH background);

// ---- pads.cpp ----------------------------------------------------------------------------

// Hands the controls that differ between two states of pad `pad` to keys (buttons let go,
// then the stick, then buttons pressed), appending the key messages they give to out.
// XInput's stick counts up as positive, the shared table up as negative. Called by
// XInputPads::poll, and by tests on made-up states.
void padStateChanged(PadKeys& keys, int32_t pad, const XINPUT_GAMEPAD& before,
                     const XINPUT_GAMEPAD& now, std::deque<Message>& out);

// XInput's four pad slots (xinput9_1_0, which every Windows since Vista has). Owned by the
// Win32 platform, window thread only.
class XInputPads {
 public:
  // Starts reading pads: the first poll looks at every slot.
  void open();
  // Reads the pads that are plugged in, and every few seconds looks for new ones, appending
  // the key messages they give to out. Called by the window thread's wait whenever
  // waitMs has passed.
  void poll(std::deque<Message>& out);
  // How long the window thread may wait before the next poll: a few milliseconds while a
  // pad is plugged in, so that its latency stays below a frame, otherwise until the next
  // look for new pads.
  DWORD waitMs() const;
  // Stops reading pads and forgets every pad and held key.
  void close();

 private:
  static constexpr int slots = XUSER_MAX_COUNT;
  void look(int slot, std::deque<Message>& out);

  bool open_ = false;
  bool connected_[slots] = {};
  XINPUT_STATE last_[slots] = {};
  DWORD lastSearch_ = 0;
  DWORD lastPoll_ = 0;
  PadKeys keys_;
};

}  // namespace platform
