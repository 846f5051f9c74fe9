#include "screen/mouse.h"

ButtonEvents takeButtonEvents(InputMailbox& mailbox) {
  ButtonEvents e;
  mailbox.takeButtonEvents(e.pressed, e.pressX, e.pressY, e.released, e.releaseX, e.releaseY,
                           e.buttonDown);
  return e;
}

int32_t takeClick(const ButtonEvents& events, int32_t& pressedTarget, TargetAt targetAt) {
  if (events.pressed) pressedTarget = targetAt(events.pressX, events.pressY);
  if (!events.released) return -1;
  if (events.pressed && events.buttonDown) return -1;
  const int32_t target = pressedTarget;
  pressedTarget = -1;
  if (target == -1 || targetAt(events.releaseX, events.releaseY) != target) return -1;
  return target;
}
