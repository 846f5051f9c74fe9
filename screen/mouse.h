// A frame's mouse input as values, and the rules the screens read it with: where a
// position lies (HitArea), the button events of one frame (ButtonEvents), and the click
// (a press and a release over the same target). The screens' updates call these on the
// game thread; they hold no state of their own.
#pragma once

#include <cstdint>

#include "screen/input_mailbox.h"

// An inclusive rectangle in window coordinates (y down from the top), as the mailbox
// reports mouse positions: where a screen element answers the mouse.
struct HitArea {
  int32_t left, right, top, bottom;
  bool contains(int32_t x, int32_t y) const {
    return x >= left && x <= right && y >= top && y <= bottom;
  }
};

// One frame's left-button events (InputMailbox::takeButtonEvents): the last press and
// the last release since the previous take, each with its window position, and whether
// the button is down now.
struct ButtonEvents {
  bool pressed = false;
  int32_t pressX = 0, pressY = 0;
  bool released = false;
  int32_t releaseX = 0, releaseY = 0;
  bool buttonDown = false;
};

// Takes this frame's button events from the mailbox.
ButtonEvents takeButtonEvents(InputMailbox& mailbox);

// A screen's targets: the index of the one under a window position, -1 for none.
using TargetAt = int32_t (*)(int32_t x, int32_t y);

// The click rule of the menus: a press arms the target under it (pressedTarget, kept by
// the screen from frame to frame, -1 when none), and a release over that same target
// clicks it; any release disarms. A release followed in the same frame by a press that
// is still held belonged to an earlier press: the new press waits for its own release.
// Returns the clicked target, or -1.
int32_t takeClick(const ButtonEvents& events, int32_t& pressedTarget, TargetAt targetAt);
