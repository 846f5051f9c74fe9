// The small icons the screens draw: the menu's arrows and the window's buttons, drawn by
// hand with anti-aliased edges.
#include "imaging/icons.h"

namespace {

// One half of an anti-aliased arrow head, 10 rows of 6; the makers mirror it into a whole head.
constexpr uint8_t arrowShape[60] = {
    48, 128, 128, 128, 128, 128,  //
    16, 239, 255, 255, 255, 255,  //
    0,  128, 255, 255, 255, 255,  //
    0,  16,  223, 255, 255, 255,  //
    0,  0,   96,  255, 255, 255,  //
    0,  0,   0,   223, 255, 255,  //
    0,  0,   0,   80,  255, 255,  //
    0,  0,   0,   0,   191, 255,  //
    0,  0,   0,   0,   64,  255,  //
    0,  0,   0,   0,   0,   96,   //
};

// Kept as drawn, a row of the boxes to two lines: clang-format would shift the columns.
// clang-format off
// The minimise and close boxes, 22x10, bottom row first.
constexpr uint8_t windowButtonsShape[220] = {
    128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 0, 0,
    128, 128, 128, 128, 128, 128, 128, 128, 128, 128,  //
    128, 0,   0,   0,   0,   0,   0,   0,   0,   128, 0, 0,
    128, 0,   0,   0,   0,   0,   0,   0,   0,   128,  //
    128, 0,   255, 255, 255, 255, 255, 255, 0,   128, 0, 0,
    128, 0,   255, 255, 0,   0,   255, 255, 0,   128,  //
    128, 0,   255, 255, 255, 255, 255, 255, 0,   128, 0, 0,
    128, 0,   255, 255, 255, 255, 255, 255, 0,   128,  //
    128, 0,   0,   0,   0,   0,   0,   0,   0,   128, 0, 0,
    128, 0,   0,   255, 255, 255, 255, 0,   0,   128,  //
    128, 0,   0,   0,   0,   0,   0,   0,   0,   128, 0, 0,
    128, 0,   0,   255, 255, 255, 255, 0,   0,   128,  //
    128, 0,   0,   0,   0,   0,   0,   0,   0,   128, 0, 0,
    128, 0,   255, 255, 255, 255, 255, 255, 0,   128,  //
    128, 0,   0,   0,   0,   0,   0,   0,   0,   128, 0, 0,
    128, 0,   255, 255, 0,   0,   255, 255, 0,   128,  //
    128, 0,   0,   0,   0,   0,   0,   0,   0,   128, 0, 0,
    128, 0,   0,   0,   0,   0,   0,   0,   0,   128,  //
    128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 0, 0,
    128, 128, 128, 128, 128, 128, 128, 128, 128, 128,  //
};
// clang-format on

// Folds 0..10 onto the six columns of arrowShape: 0,1,2,3,4,5,5,4,3,2,1.
unsigned mirror(unsigned i) { return i <= 5 ? i : 11 - i; }

// A one-channel icon of the given size; sample(x, y) fills each pixel.
template <typename Sample>
Image makeIcon(uint32_t width, uint32_t height, Sample sample) {
  Image icon(width, height, 1, nullptr);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) icon.samples()[y * width + x] = sample(x, y);
  }
  return icon;
}

}  // namespace

Image makeRightArrowIcon() {
  return makeIcon(10, 11, [](uint32_t x, uint32_t y) { return arrowShape[6 * x + mirror(y)]; });
}

Image makeLeftArrowIcon() {
  return makeIcon(10, 11,
                  [](uint32_t x, uint32_t y) { return arrowShape[6 * (9 - x) + mirror(y)]; });
}

Image makeUpDownArrowIcon() {
  return makeIcon(11, 20, [](uint32_t x, uint32_t y) {
    const uint32_t r = y <= 9 ? 9 - y : y - 10;
    return arrowShape[6 * r + mirror(x)];
  });
}

Image makeWindowButtonsIcon() { return Image(22, 10, 1, windowButtonsShape); }
