#include "platform/common/pad_keys.h"

#include <cstddef>
#include <iterator>

namespace platform {
namespace {

// Where a key comes from on a pad: a button, or one direction of the left stick.
struct PadBinding {
  PadControl control;
  int sign;  // for the stick, its direction along the axis: -1 or +1; 0 for a button
  uint8_t vk;
};

// The pad's whole layout: the D-pad and the left stick steer like the arrow keys, the
// face buttons confirm, go back and rotate, Start pauses.
constexpr PadBinding bindings[] = {
    {PadControl::DpadLeft, 0, vk::Left},
    {PadControl::DpadRight, 0, vk::Right},
    {PadControl::DpadUp, 0, vk::Up},
    {PadControl::DpadDown, 0, vk::Down},
    {PadControl::LeftStickX, -1, vk::Left},
    {PadControl::LeftStickX, +1, vk::Right},
    {PadControl::LeftStickY, -1, vk::Up},
    {PadControl::LeftStickY, +1, vk::Down},
    {PadControl::A, 0, vk::Return},
    {PadControl::B, 0, vk::Escape},
    {PadControl::Back, 0, vk::Escape},
    {PadControl::X, 0, vk::Up},
    {PadControl::Y, 0, vk::Up},
    {PadControl::Start, 0, vk::P},
};
constexpr size_t bindingCount = std::size(bindings);
static_assert(bindingCount <= 32, "a pad's held bindings are one 32-bit mask");

// The stick's dead zone with hysteresis: a direction is taken beyond a third of the
// range and let go only below a quarter, so a stick resting near the edge of the dead
// zone does not chatter.
constexpr int stickPress = 32767 / 3;
constexpr int stickRelease = 32767 / 4;

void setHeld(uint32_t& held, size_t binding, bool pressed) {
  if (pressed)
    held |= 1u << binding;
  else
    held &= ~(1u << binding);
}

}  // namespace

PadKeys::Pad& PadKeys::padById(int32_t id) {
  for (Pad& pad : pads_)
    if (pad.id == id) return pad;
  return pads_.emplace_back(Pad{id, 0});
}

void PadKeys::sync(std::deque<Message>& out) {
  std::array<bool, 256> now{};
  for (const Pad& pad : pads_)
    for (size_t i = 0; i < bindingCount; ++i)
      if ((pad.held >> i) & 1u) now[bindings[i].vk] = true;
  // Releases first, then presses, each in table order: a stick swung from left to right
  // lets Left go before Right comes down.
  for (const PadBinding& b : bindings) {
    if (keyHeld_[b.vk] && !now[b.vk]) {
      keyHeld_[b.vk] = false;
      out.push_back(Message{MessageId::KeyUp, b.vk, 0});
    }
  }
  for (const PadBinding& b : bindings) {
    if (!keyHeld_[b.vk] && now[b.vk]) {
      keyHeld_[b.vk] = true;
      out.push_back(Message{MessageId::KeyDown, b.vk, 0});
      // As on the keyboard, Return and Escape also type their control character.
      if (b.vk == vk::Return || b.vk == vk::Escape)
        out.push_back(Message{MessageId::Char, b.vk, 0});
    }
  }
}

void PadKeys::button(int32_t pad, PadControl control, bool pressed, std::deque<Message>& out) {
  Pad& p = padById(pad);
  for (size_t i = 0; i < bindingCount; ++i)
    if (bindings[i].sign == 0 && bindings[i].control == control) setHeld(p.held, i, pressed);
  sync(out);
}

void PadKeys::axis(int32_t pad, PadControl control, int value, std::deque<Message>& out) {
  Pad& p = padById(pad);
  for (size_t i = 0; i < bindingCount; ++i) {
    if (bindings[i].sign == 0 || bindings[i].control != control) continue;
    const int along = value * bindings[i].sign;  // how far towards this direction
    const bool wasHeld = ((p.held >> i) & 1u) != 0;
    setHeld(p.held, i, wasHeld ? along >= stickRelease : along > stickPress);
  }
  sync(out);
}

void PadKeys::gone(int32_t pad, std::deque<Message>& out) {
  for (auto it = pads_.begin(); it != pads_.end(); ++it) {
    if (it->id != pad) continue;
    pads_.erase(it);
    sync(out);
    return;
  }
}

void PadKeys::reset() {
  pads_.clear();
  keyHeld_.fill(false);
}

}  // namespace platform
