#include "platform/common/gestures.h"

#include <cmath>

namespace platform {
namespace {

// The window position (whole frame pixels, as a mouse reports them) of a touch's place.
uint32_t positionOf(double x, double y) {
  const auto whole = [](double v) {
    return static_cast<int>(std::fmax(-32768.0, std::fmin(32767.0, std::floor(v))));
  };
  return packPosition(whole(x), whole(y));
}

// A key's press and release, as a key pressed briefly gives them.
void addKey(TouchOutput& out, uint8_t key) {
  out.add(Message{MessageId::KeyDown, key, 0});
  out.add(Message{MessageId::KeyUp, key, 0});
}

}  // namespace

bool TouchOutput::add(const Message& message) {
  if (count == capacity) return false;
  messages[count++] = message;
  return true;
}

void GestureReader::setUse(const TouchUse& use) {
  // Play ended under a finger: what it does next is no longer a move of the piece.
  if (kind_ == Kind::Play && use.mode != TouchMode::Play) kind_ = Kind::Spent;
  use_ = use;
}

GestureReader::Finger* GestureReader::finger(int32_t id) {
  if (kind_ == Kind::None) return nullptr;
  for (Finger& f : fingers_) {
    if (f.down && f.id == id) return &f;
  }
  return nullptr;
}

bool GestureReader::anyFingerDown() const { return fingers_[0].down || fingers_[1].down; }

void GestureReader::noteSample(const Sample& sample) {
  samples_[sampleNext_] = sample;
  sampleNext_ = (sampleNext_ + 1) % sampleCount;
  if (sampleFill_ < sampleCount) ++sampleFill_;
}

TouchOutput GestureReader::start(int32_t id, double x, double y, uint32_t ms) {
  TouchOutput out;
  const Sample here{ms, x, y};
  const Finger fresh{true, id, here, here, false};
  switch (kind_) {
    case Kind::None:
      fingers_[0] = fresh;
      fingers_[1] = Finger{};
      if (use_.mode == TouchMode::Play) {
        kind_ = Kind::Play;
        twoFingers_ = false;
        axis_ = Axis::Undecided;
        columnsSent_ = 0;
        sampleFill_ = 0;
        sampleNext_ = 0;
        noteSample(here);
      } else {
        // A mouse is over the place before its button goes down there.
        kind_ = Kind::Button;
        out.add(Message{MessageId::MouseMove, 0, positionOf(x, y)});
        out.add(Message{MessageId::LButtonDown, 0, positionOf(x, y)});
      }
      break;
    case Kind::Play:
      // A second finger makes the gesture a two-finger tap, or nothing; a third, nothing.
      if (twoFingers_) {
        kind_ = Kind::Spent;
      } else {
        twoFingers_ = true;
        fingers_[1] = fresh;
      }
      break;
    case Kind::Button:
    case Kind::Spent:
      // One gesture at a time: other fingers are not followed.
      break;
  }
  return out;
}

void GestureReader::stepColumns(TouchOutput& out) {
  if (use_.columnWidth <= 0) return;
  const double travel = fingers_[0].last.x - fingers_[0].first.x;
  const auto columns = static_cast<int32_t>(travel / use_.columnWidth);
  // A step that does not fit in this event's messages comes with the next event.
  while (columnsSent_ != columns && out.count + 2 <= TouchOutput::capacity) {
    const bool right = columns > columnsSent_;
    addKey(out, right ? vk::Right : vk::Left);
    columnsSent_ += right ? 1 : -1;
  }
}

TouchOutput GestureReader::move(int32_t id, double x, double y, uint32_t ms) {
  TouchOutput out;
  Finger* f = finger(id);
  if (f == nullptr) return out;
  f->last = Sample{ms, x, y};
  if (std::hypot(x - f->first.x, y - f->first.y) >= tapSlop) f->wandered = true;
  if (kind_ == Kind::Button) {
    out.add(Message{MessageId::MouseMove, 0, positionOf(x, y)});
    return out;
  }
  if (kind_ != Kind::Play || twoFingers_) return out;
  noteSample(f->last);
  // The way a finger first leaves the tap's slop is the gesture's: a drag sideways moves
  // the piece, one down may be a flick (and never moves the piece by its sway).
  if (axis_ == Axis::Undecided && f->wandered) {
    const bool sideways = std::fabs(x - f->first.x) > std::fabs(y - f->first.y);
    axis_ = sideways ? Axis::Sideways : Axis::Vertical;
  }
  if (axis_ == Axis::Sideways) stepColumns(out);
  return out;
}

bool GestureReader::isTap(const Finger& f, const Sample& lift) const {
  return !f.wandered && lift.ms - f.first.ms <= tapMaxMs &&
         std::hypot(lift.x - f.first.x, lift.y - f.first.y) < tapSlop;
}

bool GestureReader::isFlick(const Sample& lift) const {
  const Sample& first = fingers_[0].first;
  const double down = lift.y - first.y;
  if (down < flickDistance || 2 * std::fabs(lift.x - first.x) > down) return false;
  // The speed over the last flickWindowMs: from the oldest sample within it, or from the
  // newest one before it when the finger sent nothing since (it had stopped).
  const size_t oldest = (sampleNext_ + sampleCount - sampleFill_) % sampleCount;
  const Sample* from = nullptr;
  for (size_t i = 0; i < sampleFill_; ++i) {
    const Sample& s = samples_[(oldest + i) % sampleCount];
    if (lift.ms - s.ms > flickWindowMs) {
      from = &s;
      continue;
    }
    if (s.ms != lift.ms) from = &s;
    break;
  }
  if (from == nullptr) return false;
  const uint32_t span = lift.ms - from->ms;
  return (lift.y - from->y) >= flickSpeed * static_cast<double>(span == 0 ? 1 : span);
}

bool GestureReader::inClickBox(double x, double y) const {
  return x >= use_.clickLeft && x < use_.clickRight && y >= use_.clickTop && y < use_.clickBottom;
}

void GestureReader::finishPlay(TouchOutput& out, const Finger& lifted, const Sample& lift) {
  kind_ = Kind::None;
  if (isTap(lifted, lift)) {
    const Sample& at = lifted.first;
    if (inClickBox(at.x, at.y)) {
      out.add(Message{MessageId::LButtonDown, 0, positionOf(at.x, at.y)});
      out.add(Message{MessageId::LButtonUp, 0, positionOf(at.x, at.y)});
    } else {
      addKey(out, vk::Up);
    }
  } else if (axis_ == Axis::Vertical && isFlick(lift)) {
    addKey(out, vk::Down);
  }
}

TouchOutput GestureReader::end(int32_t id, double x, double y, uint32_t ms) {
  TouchOutput out = move(id, x, y, ms);
  Finger* f = finger(id);
  if (f == nullptr) return out;
  f->down = false;
  switch (kind_) {
    case Kind::Button:
      // A tap is a click where it came down, however the finger wobbled.
      kind_ = Kind::None;
      out.add(Message{MessageId::LButtonUp, 0,
                      f->wandered ? positionOf(x, y) : positionOf(f->first.x, f->first.y)});
      break;
    case Kind::Play:
      if (!twoFingers_) {
        finishPlay(out, *f, f->last);
      } else if (!anyFingerDown()) {
        kind_ = Kind::None;
        const bool still = !fingers_[0].wandered && !fingers_[1].wandered;
        if (still && ms - fingers_[0].first.ms <= twoFingerTapMs) addKey(out, vk::Escape);
      }
      break;
    case Kind::Spent:
      if (!anyFingerDown()) kind_ = Kind::None;
      break;
    case Kind::None: break;
  }
  return out;
}

TouchOutput GestureReader::cancel(int32_t id, uint32_t) {
  TouchOutput out;
  Finger* f = finger(id);
  if (f == nullptr) return out;
  f->down = false;
  if (kind_ == Kind::Button) {
    // The button cannot stay down; it comes up where the finger last was.
    kind_ = Kind::None;
    out.add(Message{MessageId::LButtonUp, 0, positionOf(f->last.x, f->last.y)});
    return out;
  }
  // A touch the system took is no tap, no flick and no part of a pause.
  kind_ = anyFingerDown() ? Kind::Spent : Kind::None;
  return out;
}

}  // namespace platform
