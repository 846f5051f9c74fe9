// The Win32 platform's pads: XInput's four pad slots, polled by the window thread while it
// waits for messages, whose buttons and left stick become the key messages the keyboard
// gives (platform/common/pad_keys.h). Window thread only.
// Implements: plugging and unplugging while the game runs, every pad at once, the D-pad,
//   the left stick, A, B, X, Y, Back and Start.
// Lacks: pads XInput does not know (DirectInput's), rumble, the right stick and triggers
//   (the game steers with none).

// windows.h first: the headers below build on its types.
#include <windows.h>

#include <mmsystem.h>
#include <xinput.h>

#include <algorithm>
#include <deque>
#include <iterator>

#include "platform/common/pad_keys.h"
#include "platform/messages.h"
#include "platform/win32/win32.h"

namespace platform {
namespace {

// XInput's buttons that steer the game, by their bit in wButtons.
struct ButtonBit {
  WORD bit;
  PadControl control;
};
constexpr ButtonBit buttonBits[] = {
    {XINPUT_GAMEPAD_DPAD_UP, PadControl::DpadUp},
    {XINPUT_GAMEPAD_DPAD_DOWN, PadControl::DpadDown},
    {XINPUT_GAMEPAD_DPAD_LEFT, PadControl::DpadLeft},
    {XINPUT_GAMEPAD_DPAD_RIGHT, PadControl::DpadRight},
    {XINPUT_GAMEPAD_START, PadControl::Start},
    {XINPUT_GAMEPAD_BACK, PadControl::Back},
    {XINPUT_GAMEPAD_A, PadControl::A},
    {XINPUT_GAMEPAD_B, PadControl::B},
    {XINPUT_GAMEPAD_X, PadControl::X},
    {XINPUT_GAMEPAD_Y, PadControl::Y},
};

// While a pad is plugged in it is read this often; XInput has no events to wait for.
constexpr DWORD padPollMs = 4;
// Asking an empty slot costs XInput a device scan, so new pads are looked for seldom.
constexpr DWORD searchMs = 2000;

}  // namespace

void padStateChanged(PadKeys& keys, int32_t pad, const XINPUT_GAMEPAD& before,
                     const XINPUT_GAMEPAD& now, std::deque<Message>& out) {
  // One state may carry several changes: what was let go goes first, as when the D-pad
  // rolls from one direction to the next.
  const WORD released = before.wButtons & ~now.wButtons;
  const WORD pressed = now.wButtons & ~before.wButtons;
  for (const ButtonBit& b : buttonBits)
    if ((released & b.bit) != 0) keys.button(pad, b.control, false, out);
  if (now.sThumbLX != before.sThumbLX) keys.axis(pad, PadControl::LeftStickX, now.sThumbLX, out);
  if (now.sThumbLY != before.sThumbLY) {
    // Turned to count downwards; full up (32767) lands on the table's full up (-32767).
    keys.axis(pad, PadControl::LeftStickY, std::max(-32767, -int{now.sThumbLY}), out);
  }
  for (const ButtonBit& b : buttonBits)
    if ((pressed & b.bit) != 0) keys.button(pad, b.control, true, out);
}

void XInputPads::open() {
  close();
  open_ = true;
  // The first poll looks at every slot.
  lastSearch_ = timeGetTime() - searchMs;
}

void XInputPads::look(int slot, std::deque<Message>& out) {
  XINPUT_STATE state{};
  if (XInputGetState(static_cast<DWORD>(slot), &state) != ERROR_SUCCESS) {
    if (connected_[slot]) keys_.gone(slot, out);
    connected_[slot] = false;
    return;
  }
  // A pad just plugged in starts from rest: whatever it holds already goes down now.
  const XINPUT_GAMEPAD before = connected_[slot] ? last_[slot].Gamepad : XINPUT_GAMEPAD{};
  if (!connected_[slot] || state.dwPacketNumber != last_[slot].dwPacketNumber) {
    padStateChanged(keys_, slot, before, state.Gamepad, out);
  }
  connected_[slot] = true;
  last_[slot] = state;
}

void XInputPads::poll(std::deque<Message>& out) {
  if (!open_) return;
  const DWORD now = timeGetTime();
  lastPoll_ = now;
  const bool search = now - lastSearch_ >= searchMs;
  if (search) lastSearch_ = now;
  for (int slot = 0; slot < slots; ++slot) {
    if (connected_[slot] || search) look(slot, out);
  }
}

DWORD XInputPads::waitMs() const {
  if (!open_) return INFINITE;
  const DWORD now = timeGetTime();
  if (std::any_of(std::begin(connected_), std::end(connected_), [](bool c) { return c; })) {
    const DWORD since = now - lastPoll_;
    return since >= padPollMs ? 0 : padPollMs - since;
  }
  const DWORD since = now - lastSearch_;
  return since >= searchMs ? 0 : searchMs - since;
}

void XInputPads::close() {
  open_ = false;
  std::fill(std::begin(connected_), std::end(connected_), false);
  keys_.reset();
}

}  // namespace platform
