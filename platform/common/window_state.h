// What every platform keeps of its window the same way: whether it is minimised and has the
// focus (set by the window thread, read by the game thread once per frame), the factor it
// magnifies frames by, how a window position becomes a frame position, and the colour it
// shows before the first frame. This file's .cpp defines windowMinimised and windowActive
// (platform.h) and setWindowScale (window.h) for every platform.
#pragma once

#include <cstdint>

namespace platform {

// Set by the window thread as the system reports the window minimised or restored, and as
// it gains or loses the keyboard focus. Any thread may read them.
void setWindowMinimised(bool minimised);
void setWindowActive(bool active);

// The factor set by setWindowScale (1..8); set before the window is made and read by
// whichever thread draws or translates positions.
int windowScale();

// The frame coordinate of window coordinate v at this scale; rounds towards minus
// infinity, so a pointer just left of or above the window stays outside the frame.
constexpr int windowToFrame(int v, int scale) {
  return v >= 0 ? v / scale : -((-v + scale - 1) / scale);
}

// A window position as the game sees it, packed as the mouse messages carry it: in frame
// pixels at windowScale. Called by the pumps for every position they translate.
uint32_t framePosition(int x, int y);

// The window's colour before the first frame.
struct Colour {
  uint8_t red, green, blue;
};
constexpr Colour backgroundColour{68, 106, 96};

}  // namespace platform
