// The factor N the window magnifies the 320x240 frame by: the window is 320N x 240N, every
// frame pixel an N x N block. The program picks N with these before it creates the window
// (window.h's setWindowScale); how each platform magnifies is platform/common/frames.h.
#pragma once

namespace platform {

constexpr int minScale = 1;
constexpr int maxScale = 8;

// The factor chosen when the player names none: the largest whose window takes at most
// 45 % of the desktop's height (640x480 on 1080 lines, 1280x960 on 2160), lowered
// until the window fits the desktop, never below 1. Called by the program before it
// creates the window.
int autoScale(int desktopWidth, int desktopHeight);

// The largest factor up to scale whose window fits the desktop, never below 1; a desktop
// of unknown size (0) lowers nothing. Called by the program for a factor the player named.
int fittingScale(int scale, int desktopWidth, int desktopHeight);

}  // namespace platform
