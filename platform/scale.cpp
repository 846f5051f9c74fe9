#include "platform/scale.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

constexpr int frameWidth = 320;
constexpr int frameHeight = 240;

// One frame row into one window row, each pixel repeated `scale` times. The plain loop
// for 1 and 2 keeps the common factors free of the inner repeat loop.
void magnifyRow(const uint8_t* src, int scale, uint32_t* dst, int columns) {
  const auto pixel = [](const uint8_t* s) {
    return 0xFF000000u | (uint32_t{s[2]} << 16) | (uint32_t{s[1]} << 8) | s[0];
  };
  if (scale == 1) {
    for (int x = 0; x < columns; ++x, src += 3) dst[x] = pixel(src);
    return;
  }
  const int whole = columns / scale;
  if (scale == 2) {
    for (int x = 0; x < whole; ++x, src += 3, dst += 2) dst[0] = dst[1] = pixel(src);
  } else {
    for (int x = 0; x < whole; ++x, src += 3, dst += scale) {
      const uint32_t p = pixel(src);
      for (int k = 0; k < scale; ++k) dst[k] = p;
    }
  }
  // A destination narrower than the magnified frame ends inside a block.
  const int rest = columns - whole * scale;
  if (rest > 0) std::fill(dst, dst + rest, pixel(src));
}

}  // namespace

int autoScale(int desktopWidth, int desktopHeight) {
  int scale = std::clamp(desktopHeight / 1080, minScale, maxScale);
  while (scale > minScale && (frameWidth * scale > desktopWidth || frameHeight * scale > desktopHeight))
    --scale;
  return scale;
}

void magnifyFrame(const uint8_t* frame, int scale, uint32_t* destination, int width, int height,
                  size_t pitch) {
  const int columns = std::min(width, frameWidth * scale);
  const int rows = std::min(height, frameHeight * scale);
  const size_t rowBytes = static_cast<size_t>(columns) * 4;
  auto* out = reinterpret_cast<uint8_t*>(destination);
  for (int y = 0; y < rows; y += scale) {
    const uint8_t* src = frame + static_cast<size_t>(frameHeight - 1 - y / scale) * frameWidth * 3;
    uint8_t* first = out + static_cast<size_t>(y) * pitch;
    magnifyRow(src, scale, reinterpret_cast<uint32_t*>(first), columns);
    const int copies = std::min(scale, rows - y);
    for (int k = 1; k < copies; ++k) std::memcpy(first + k * pitch, first, rowBytes);
  }
}

}  // namespace platform
