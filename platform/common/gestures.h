// Touches as the input the game already reads: in play, the keys a player's gestures stand
// for; anywhere else, the left button's press, moves and release, as a mouse gives them.
// Plain code on positions and times, so that any platform with a touch screen (the browser
// page now, a desktop's touch screen later) reads gestures the same way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/messages.h"
#include "platform/platform.h"

namespace platform {

// How touches are told apart (frame pixels, milliseconds). A frame pixel is 1 to 1.4 CSS
// pixels on a phone held either way (the canvas at its largest whole factor), a little more
// on a tablet; README's controls table says why each is what it is.
// A tap: lifted within tapMaxMs, having gone less than tapSlop from where it came down.
// Below the systems' long press (400-500 ms); the slop is about Android's 8 dp and iOS's
// 10 points, and under a column's width, so that a tap never also moves the piece.
constexpr uint32_t tapMaxMs = 300;
constexpr double tapSlop = 8.0;
// Two fingers down together and both lifted within this time of the first coming down,
// neither going further than tapSlop: two fingers never land and lift quite together.
constexpr uint32_t twoFingerTapMs = 400;
// A flick: a gesture that went mostly down (at least twice as far down as sideways) at
// least flickDistance in all, and went down at flickSpeed or faster over its last
// flickWindowMs: a quick stroke, never a slow drag nor a stroke that stopped before the
// finger lifted.
constexpr double flickDistance = 24.0;
constexpr double flickSpeed = 0.4;  // frame pixels a millisecond
constexpr uint32_t flickWindowMs = 100;

// What one touch event gives: the messages to queue, in order, as the pump's own input.
struct TouchOutput {
  static constexpr size_t capacity = 24;
  Message messages[capacity];
  size_t count = 0;
  // Adds a message; false, leaving it out, when the output is full (GestureReader sends
  // the steps of a drag that did not fit with the next event).
  bool add(const Message& message);
};

// Reads the touches of one touch screen. Owned by the platform's input translation, which
// hands it every touch event (a touch's id as the system numbers it, its position in window
// coordinates in frame pixels, fractions kept, and the event's time) and queues what it
// returns; window thread. Each gesture is read by the use in force when it began, but a
// gesture of play gives nothing more once play ends.
class GestureReader {
 public:
  // From the frame loop, through the platform's setTouchUse.
  void setUse(const TouchUse& use);
  const TouchUse& use() const { return use_; }

  // A finger came down, moved, lifted, or the system took it away (cancel: no tap, no
  // flick, no click in play; the button comes up where the finger last was otherwise).
  TouchOutput start(int32_t id, double x, double y, uint32_t ms);
  TouchOutput move(int32_t id, double x, double y, uint32_t ms);
  TouchOutput end(int32_t id, double x, double y, uint32_t ms);
  TouchOutput cancel(int32_t id, uint32_t ms);

 private:
  // What the gesture under way is: none, the left button, or a gesture of play (spent: play
  // ended under it, or a third finger came, and its fingers are waited out).
  enum class Kind { None, Button, Play, Spent };
  // Which way a one-finger gesture of play went once it left the tap's slop.
  enum class Axis { Undecided, Sideways, Vertical };
  struct Sample {
    uint32_t ms = 0;
    double x = 0, y = 0;
  };
  struct Finger {
    bool down = false;
    int32_t id = 0;
    Sample first, last;
    bool wandered = false;  // went tapSlop or further from where it came down
  };
  // The samples of the first finger a flick is judged on; the oldest are overwritten.
  static constexpr size_t sampleCount = 16;

  Finger* finger(int32_t id);
  bool anyFingerDown() const;
  void noteSample(const Sample& sample);
  // The first finger's sideways steps that its travel calls for and were not sent yet.
  void stepColumns(TouchOutput& out);
  bool isFlick(const Sample& lift) const;
  bool isTap(const Finger& f, const Sample& lift) const;
  bool inClickBox(double x, double y) const;
  // The one-finger gesture of play is over with the finger lifted at lift; what it was.
  void finishPlay(TouchOutput& out, const Finger& lifted, const Sample& lift);

  TouchUse use_;
  Kind kind_ = Kind::None;
  Finger fingers_[2];  // the first finger, and a second one of a two-finger tap
  bool twoFingers_ = false;
  Axis axis_ = Axis::Undecided;
  int32_t columnsSent_ = 0;  // sideways steps sent, right positive
  Sample samples_[sampleCount];
  size_t sampleNext_ = 0;
  size_t sampleFill_ = 0;
};

}  // namespace platform
