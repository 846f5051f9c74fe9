// Showing the 320x240 frame magnified by a whole factor N: the window is 320N x 240N,
// every frame pixel an N x N block, and window positions map back by division.
// Pure functions; the SDL platform draws with them, the tests call them directly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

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

// The frame coordinate of window coordinate v at this scale; rounds towards minus
// infinity, so a pointer just left of or above the window stays outside the frame.
// Called by the pump for every position it packs into a message.
constexpr int windowToFrame(int v, int scale) {
  return v >= 0 ? v / scale : -((-v + scale - 1) / scale);
}

// Magnifies a 320x240 frame (B, G, R, bottom row first) into 32-bit pixels 0xFFRRGGBB,
// top row first: frame pixel (x, y) fills the N x N block at (xN, yN). Writes at most
// width x height pixels, rows pitch bytes apart. Called by the window thread's draw;
// the caller owns both buffers.
void magnifyFrame(const uint8_t* frame, int scale, uint32_t* destination, int width, int height,
                  size_t pitch);

// Which parts of the frame changed, in blocks of 16 pixels: bit b of rows[y] stands for
// pixels 16b to 16b + 15 of frame row y (bottom row first). The frame hand-over collects
// them, so that the window thread converts only what changed.
constexpr int blockPixels = 16;
constexpr int rowBlocks = frameWidth / blockPixels;
static_assert(rowBlocks * blockPixels == frameWidth && rowBlocks < 32);
struct FrameChanges {
  uint32_t rows[frameHeight];
};
// Marks every block, for a window that must be drawn whole.
void markAll(FrameChanges& changes);

// Copies the blocks of frame (B, G, R, as above) that differ from shown into shown, adds
// them to changes and says whether there were any. Called by present on the game thread.
bool copyChangedBlocks(uint8_t* shown, const uint8_t* frame, FrameChanges& changes);
// Takes frame into shown: whole when always is set or nothing was received yet, otherwise
// only the blocks that differ; marks what it took in changes and sets received. False when
// frame equals shown. Each platform's present calls it with its frame lock held.
bool takeFrame(uint8_t* shown, bool& received, const uint8_t* frame, bool always,
               FrameChanges& changes);

// As magnifyFrame, but writes only the blocks marked in changes: the destination keeps
// the rest of the frame it showed before. Called by the window thread's draw.
void magnifyChangedBlocks(const uint8_t* frame, const FrameChanges& changes, int scale,
                          uint32_t* destination, int width, int height, size_t pitch);

// A rectangle of window pixels, top row 0.
struct WindowRect {
  int x, y, w, h;
};
static_assert(frameHeight % blockPixels == 0);
// One rectangle at most per run of blocks (every other block at worst) in each band.
constexpr int maxChangedRects = frameHeight / blockPixels * ((rowBlocks + 1) / 2);
// The window rectangles showing the changed blocks, so that only those are sent to the
// screen: in each band of blockPixels frame rows, one rectangle per run of blocks changed
// in any of its rows, clipped to width x height window pixels. Called by the window thread's
// draw; returns how many rectangles it wrote.
int changedRects(const FrameChanges& changes, int scale, int width, int height,
                 WindowRect (&rects)[maxChangedRects]);

}  // namespace platform
