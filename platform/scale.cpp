#include "platform/scale.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/platform.h"

namespace platform {
namespace {

uint32_t pixel(const uint8_t* s) {
  return 0xFF000000u | (uint32_t{s[2]} << 16) | (uint32_t{s[1]} << 8) | s[0];
}

// Converts count pixels (B, G, R) to 0xFFRRGGBB. On little-endian machines four pixels
// come from three 32-bit loads instead of twelve byte loads: this loop is most of the
// window thread's work per frame.
void convertPixels(const uint8_t* src, uint32_t* dst, int count) {
  int x = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; x + 4 <= count; x += 4, src += 12) {
      uint32_t w0, w1, w2;  // B0 G0 R0 B1 | G1 R1 B2 G2 | R2 B3 G3 R3
      std::memcpy(&w0, src, 4);
      std::memcpy(&w1, src + 4, 4);
      std::memcpy(&w2, src + 8, 4);
      dst[x] = 0xFF000000u | (w0 & 0xFFFFFFu);
      dst[x + 1] = 0xFF000000u | (w0 >> 24) | ((w1 & 0xFFFFu) << 8);
      dst[x + 2] = 0xFF000000u | (w1 >> 16) | ((w2 & 0xFFu) << 16);
      dst[x + 3] = 0xFF000000u | (w2 >> 8);
    }
  }
  for (; x < count; ++x, src += 3) dst[x] = pixel(src);
}

// One frame row into one window row of `columns` pixels, each pixel repeated `scale`
// times; line is room for one converted frame row.
void magnifyRow(const uint8_t* src, int scale, uint32_t* dst, int columns, uint32_t* line) {
  if (scale == 1) {
    convertPixels(src, dst, columns);
    return;
  }
  const int whole = columns / scale;
  const int rest = columns - whole * scale;  // a narrower destination ends inside a block
  convertPixels(src, line, whole + (rest > 0 ? 1 : 0));
  if (scale == 2) {
    for (int x = 0; x < whole; ++x, dst += 2) dst[0] = dst[1] = line[x];
  } else {
    for (int x = 0; x < whole; ++x, dst += scale)
      for (int k = 0; k < scale; ++k) dst[k] = line[x];
  }
  if (rest > 0) std::fill(dst, dst + rest, line[whole]);
}

}  // namespace

int autoScale(int desktopWidth, int desktopHeight) {
  int scale = std::clamp(desktopHeight / 1080, minScale, maxScale);
  while (scale > minScale &&
         (frameWidth * scale > desktopWidth || frameHeight * scale > desktopHeight))
    --scale;
  return scale;
}

void magnifyFrame(const uint8_t* frame, int scale, uint32_t* destination, int width, int height,
                  size_t pitch) {
  const int columns = std::min(width, frameWidth * scale);
  const int rows = std::min(height, frameHeight * scale);
  const size_t rowBytes = static_cast<size_t>(columns) * 4;
  auto* out = reinterpret_cast<uint8_t*>(destination);
  uint32_t line[frameWidth];
  for (int y = 0; y < rows; y += scale) {
    const uint8_t* src = frame + static_cast<size_t>(frameHeight - 1 - y / scale) * frameWidth * 3;
    uint8_t* first = out + static_cast<size_t>(y) * pitch;
    magnifyRow(src, scale, reinterpret_cast<uint32_t*>(first), columns, line);
    const int copies = std::min(scale, rows - y);
    for (int k = 1; k < copies; ++k) std::memcpy(first + k * pitch, first, rowBytes);
  }
}

}  // namespace platform
