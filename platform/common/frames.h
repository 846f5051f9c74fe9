// The frame on its way from the game thread to the window: the last frame handed over,
// which blocks of it changed since the window last showed it, and the window pixels those
// blocks magnify to. Every platform's present and draw are built on these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/platform.h"

namespace platform {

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
// frame equals shown. Called by SharedFrame::take.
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

// The last frame handed over, shared between the game thread that presents and the thread
// that shows it: the game thread takes a frame into it and the window thread draws from it,
// each with `lock` held. Owned by each platform's frames.cpp.
struct SharedFrame {
  std::mutex lock;
  uint8_t pixels[frameBytes];
  bool received = false;  // whether any frame was taken yet

  // Takes frame (see takeFrame) and marks what it took in changes; lock held. False when
  // nothing changed.
  bool take(const uint8_t* frame, bool always, FrameChanges& changes) {
    return takeFrame(pixels, received, frame, always, changes);
  }
};

}  // namespace platform
