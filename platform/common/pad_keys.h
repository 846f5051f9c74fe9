// Gamepads as a second keyboard, whatever library reads them: the binding of a pad's
// buttons and left stick to the arrow keys, Return, Escape and P, and the key messages they
// give, counted per key across every pad. Each platform maps its own pad events onto
// PadControl and feeds one PadKeys from its window thread.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/messages.h"

namespace platform {

// The controls of a pad that steer the game, named as on a standard pad.
enum class PadControl : uint8_t {
  A,
  B,
  X,
  Y,
  Back,
  Start,
  DpadUp,
  DpadDown,
  DpadLeft,
  DpadRight,
  LeftStickX,  // an axis: -32768 (left) .. 32767 (right)
  LeftStickY,  // an axis: -32768 (up) .. 32767 (down)
};

// The key messages of every pad together: a key goes down when its first source is pressed
// on any pad and up when its last one is let go, so X and Y (both Up) give one press. Owned
// by a platform's pump, window thread only.
class PadKeys {
 public:
  // Pad `pad` (the platform's own id for it) pressed or let go of a button; appends the key
  // messages that gives to out. An axis given here is ignored.
  void button(int32_t pad, PadControl control, bool pressed, std::deque<Message>& out);

  // Pad `pad`'s stick axis is now at value (-32768 .. 32767); appends the key messages that
  // gives to out. A button given here is ignored.
  void axis(int32_t pad, PadControl control, int value, std::deque<Message>& out);

  // Pad `pad` was pulled out: whatever only it held is let go, appended to out.
  void gone(int32_t pad, std::deque<Message>& out);

  // Forgets every pad and every held key without messages, for a pump that closes.
  void reset();

 private:
  struct Pad {
    int32_t id;
    uint32_t held;  // bit i: binding i is pressed on this pad
  };
  Pad& padById(int32_t id);
  void sync(std::deque<Message>& out);

  std::vector<Pad> pads_;
  std::array<bool, 256> keyHeld_{};
};

}  // namespace platform
