#include "platform/common/frames.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "platform/platform.h"

namespace platform {
namespace {

uint32_t pixel(const uint8_t* s) {
  return 0xFF000000u | (uint32_t{s[2]} << 16) | (uint32_t{s[1]} << 8) | s[0];
}

// Converts pixels [first, count) (B, G, R) to 0xFFRRGGBB. On little-endian machines four
// pixels come from three 32-bit loads instead of twelve byte loads.
void convertPixelsFrom(const uint8_t* src, uint32_t* dst, int first, int count) {
  int x = first;
  src += 3 * first;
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

#if defined(__x86_64__) || defined(__i386__)
// Sixteen pixels a step: 48 source bytes in three registers, each group of four pixels
// (12 bytes) brought to the front of a register by a byte alignment and spread into four
// 32-bit words by one shuffle, the opaque alpha ORed in. Returns how many pixels it did.
__attribute__((target("ssse3"))) int convertBlocksSsse3(const uint8_t* src, uint32_t* dst,
                                                        int count) {
  const __m128i spread =
      _mm_setr_epi8(0, 1, 2, -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128);
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  int x = 0;
  for (; x + 16 <= count; x += 16, src += 48) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 32));
    const __m128i group[4] = {a, _mm_alignr_epi8(b, a, 12), _mm_alignr_epi8(c, b, 8),
                              _mm_srli_si128(c, 4)};
    for (int g = 0; g < 4; ++g) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x + 4 * g),
                       _mm_or_si128(_mm_shuffle_epi8(group[g], spread), alpha));
    }
  }
  return x;
}
#endif

// Converts count pixels (B, G, R) to 0xFFRRGGBB: this loop is most of the window thread's
// work per frame, so CPUs with byte shuffles take sixteen pixels a step.
void convertPixels(const uint8_t* src, uint32_t* dst, int count) {
  int done = 0;
#if defined(__x86_64__) || defined(__i386__)
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3) done = convertBlocksSsse3(src, dst, count);
#endif
  convertPixelsFrom(src, dst, done, count);
}

// Frame pixels from src on into one window row of `columns` pixels, each pixel repeated
// `scale` times; line is room for one converted frame row.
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

// Takes the lowest run of set bits out of bits: blocks start to end - 1. False once none
// is left. Changed blocks are handled a run at a time.
bool takeRun(uint32_t& bits, int& start, int& end) {
  if (bits == 0) return false;
  start = std::countr_zero(bits);
  end = start + std::countr_one(bits >> start);
  bits &= ~((1u << end) - 1);
  return true;
}

}  // namespace

void markAll(FrameChanges& changes) {
  std::fill(std::begin(changes.rows), std::end(changes.rows), (1u << rowBlocks) - 1);
}

bool copyChangedBlocks(uint8_t* shown, const uint8_t* frame, FrameChanges& changes) {
  constexpr size_t blockBytes = blockPixels * 3;
  bool any = false;
  for (int y = 0; y < frameHeight; ++y) {
    const size_t row = static_cast<size_t>(y) * frameWidth * 3;
    uint32_t changed = 0;
    for (int b = 0; b < rowBlocks; ++b) {
      const size_t at = row + b * blockBytes;
      if (std::memcmp(shown + at, frame + at, blockBytes) != 0) {
        std::memcpy(shown + at, frame + at, blockBytes);
        changed |= 1u << b;
      }
    }
    changes.rows[y] |= changed;
    any = any || changed != 0;
  }
  return any;
}

bool takeFrame(uint8_t* shown, bool& received, const uint8_t* frame, bool always,
               FrameChanges& changes) {
  if (always || !received) {
    std::memcpy(shown, frame, frameBytes);
    markAll(changes);
  } else if (!copyChangedBlocks(shown, frame, changes)) {
    return false;
  }
  received = true;
  return true;
}

void magnifyChangedBlocks(const uint8_t* frame, const FrameChanges& changes, int scale,
                          uint32_t* destination, int width, int height, size_t pitch) {
  const int columns = std::min(width, frameWidth * scale);
  const int rows = std::min(height, frameHeight * scale);
  auto* out = reinterpret_cast<uint8_t*>(destination);
  uint32_t line[frameWidth];
  for (int frameRow = 0; frameRow < frameHeight; ++frameRow) {
    const int y = (frameHeight - 1 - frameRow) * scale;
    uint32_t changed = changes.rows[frameRow];
    if (changed == 0 || y >= rows) continue;
    const uint8_t* src = frame + static_cast<size_t>(frameRow) * frameWidth * 3;
    uint8_t* first = out + static_cast<size_t>(y) * pitch;
    const int copies = std::min(scale, rows - y);
    // Each run of changed blocks in one go.
    int start = 0, end = 0;
    while (takeRun(changed, start, end)) {
      const int x = start * blockPixels * scale;
      if (x >= columns) break;
      const int runColumns = std::min(columns, end * blockPixels * scale) - x;
      uint8_t* at = first + static_cast<size_t>(x) * 4;
      magnifyRow(src + start * blockPixels * 3, scale, reinterpret_cast<uint32_t*>(at), runColumns,
                 line);
      for (int k = 1; k < copies; ++k) {
        std::memcpy(at + k * pitch, at, static_cast<size_t>(runColumns) * 4);
      }
    }
  }
}

int changedRects(const FrameChanges& changes, int scale, int width, int height,
                 WindowRect (&rects)[maxChangedRects]) {
  int count = 0;
  for (int band = 0; band < frameHeight / blockPixels; ++band) {
    uint32_t changed = 0;
    for (int row = band * blockPixels; row < (band + 1) * blockPixels; ++row) {
      changed |= changes.rows[row];
    }
    // Frame rows count from the bottom, window rows from the top.
    const int top = (frameHeight - (band + 1) * blockPixels) * scale;
    const int bottom = std::min(height, top + blockPixels * scale);
    int start = 0, end = 0;
    while (top < bottom && takeRun(changed, start, end)) {
      const int left = start * blockPixels * scale;
      const int right = std::min(width, end * blockPixels * scale);
      if (left >= right) break;
      rects[count++] = WindowRect{left, top, right - left, bottom - top};
    }
  }
  return count;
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
