// Gamepads on Windows: XInput's pads, polled by the window thread, as a second keyboard
// through the binding table every platform shares (platform/common/pad_keys.h).
#pragma once

#include <windows.h>
#include <xinput.h>

#include <cstdint>
#include <deque>

#include "platform/messages.h"
#include "platform/common/pad_keys.h"

namespace platform {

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
