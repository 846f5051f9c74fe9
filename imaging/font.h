// A monospaced bitmap font: a one-channel sheet of 16x14 cells holding the codes
// 0x20..0xFF (code page 1250) and the size of one cell. Text is drawn byte for byte.
#pragma once

#include <cstdint>

#include "imaging/compositing.h"
#include "imaging/image.h"

// Called during a rescale with each new progress step (the loading indicator).
using ProgressCallback = void (*)(void* context, int step);

class Font {
 public:
  // Builds the sheet from a decoded picture: each sample the integer mean of the
  // pixel's channels; cells of width/16 by height/14.
  explicit Font(const Image& sheet);

  // Area-average resampling of the whole sheet to new cells.
  void rescale(int newCellWidth, int newCellHeight);
  // The same, reporting the steps from `from` towards `to` (never `to` itself).
  void rescale(int newCellWidth, int newCellHeight, ProgressCallback progress, void* context,
               int from, int to);
  // Nearest-sample resampling.
  void rescaleNearest(int newCellWidth, int newCellHeight);

  // Draws text with the lower-left corner of its first cell at (x, y), clipped to the buffer.
  void drawText(const char* text, int x, int y, uint8_t* pixels, int width, int height,
                int channels, BlendOp op) const;

  const Image& sheet() const { return sheet_; }
  int cellWidth() const { return cellWidth_; }
  int cellHeight() const { return cellHeight_; }

 private:
  Image sheet_;
  int cellWidth_ = 0;
  int cellHeight_ = 0;
};
