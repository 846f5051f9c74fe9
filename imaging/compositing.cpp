// Compositing into raw pixel buffers: blend operations, masks, tiling, grey.
#include "imaging/compositing.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// Which of the vector row blends below an operation has; none for any other operation.
// (Only x86 builds have those blends: elsewhere the kinds go unread.)
enum class RowKind { none, add, screen, addHalf };

// The three blend operations as inline functions of the walk below; each is the same
// arithmetic as its namesake. All three leave a sample alone where the mask is 0.
struct AddOp {
  static constexpr bool zeroKeeps = true;
  [[maybe_unused]] static constexpr RowKind rowKind = RowKind::add;
  unsigned operator()(unsigned m, unsigned d) const {
    const unsigned sum = m + d;
    return sum > 255 ? 255 : sum;
  }
};
struct ScreenOp {
  static constexpr bool zeroKeeps = true;
  [[maybe_unused]] static constexpr RowKind rowKind = RowKind::screen;
  unsigned operator()(unsigned m, unsigned d) const { return m + d * (255 - m) / 255; }
};
struct AddHalfOp {
  static constexpr bool zeroKeeps = true;
  [[maybe_unused]] static constexpr RowKind rowKind = RowKind::addHalf;
  unsigned operator()(unsigned m, unsigned d) const {
    const unsigned sum = d + m / 2;
    return sum > 255 ? 255 : sum;
  }
};
// Any other operation, called through its pointer for every sample.
struct AnyOp {
  static constexpr bool zeroKeeps = false;
  [[maybe_unused]] static constexpr RowKind rowKind = RowKind::none;
  BlendOp op;
  unsigned operator()(unsigned m, unsigned d) const { return op(m, d); }
};

#if defined(__x86_64__) || defined(__i386__)
// Byte shuffles that repeat each of sixteen mask samples over the three channels of its
// pixel: lane j of the shuffle for destination block v takes sample (16v + j) / 3.
struct SpreadShuffles {
  alignas(16) uint8_t spread[3][16];
};
constexpr SpreadShuffles spreadShuffles = [] {
  SpreadShuffles s{};
  for (int v = 0; v < 3; ++v) {
    for (int j = 0; j < 16; ++j) s.spread[v][j] = static_cast<uint8_t>((16 * v + j) / 3);
  }
  return s;
}();

// One register of destination samples d under their mask samples m (each already repeated
// over its pixel's channels). Every operation here leaves the destination as it is where
// the mask is 0, so those samples need no skipping. Add and add-half saturate in byte
// lanes; screen forms d * (255 - m) in 16-bit lanes (at most 65025) and divides by 255
// exactly as (x * 0x8081) >> 23, true for every x below 2^16.
template <RowKind kind>
__attribute__((target("ssse3"), always_inline)) inline __m128i blendLanes(__m128i m, __m128i d) {
  if constexpr (kind == RowKind::add) {
    return _mm_adds_epu8(d, m);
  } else if constexpr (kind == RowKind::addHalf) {
    return _mm_adds_epu8(d, _mm_and_si128(_mm_srli_epi16(m, 1), _mm_set1_epi8(0x7F)));
  } else {
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i reciprocal = _mm_set1_epi16(static_cast<short>(0x8081));
    const __m128i mLow = _mm_unpacklo_epi8(m, zero), mHigh = _mm_unpackhi_epi8(m, zero);
    const __m128i dLow = _mm_unpacklo_epi8(d, zero), dHigh = _mm_unpackhi_epi8(d, zero);
    const __m128i pLow = _mm_mullo_epi16(dLow, _mm_sub_epi16(full, mLow));
    const __m128i pHigh = _mm_mullo_epi16(dHigh, _mm_sub_epi16(full, mHigh));
    return _mm_packus_epi16(
        _mm_add_epi16(mLow, _mm_srli_epi16(_mm_mulhi_epu16(pLow, reciprocal), 7)),
        _mm_add_epi16(mHigh, _mm_srli_epi16(_mm_mulhi_epu16(pHigh, reciprocal), 7)));
  }
}

// Blends a three-channel row sixteen pixels a step, then eight more if that many are left
// (the medium font's cells are eight wide); returns how many pixels it did.
template <RowKind kind>
__attribute__((target("ssse3"))) long long blendRowSsse3(const uint8_t* source, uint8_t* row,
                                                         long long columns) {
  const __m128i spread[3] = {
      _mm_load_si128(reinterpret_cast<const __m128i*>(spreadShuffles.spread[0])),
      _mm_load_si128(reinterpret_cast<const __m128i*>(spreadShuffles.spread[1])),
      _mm_load_si128(reinterpret_cast<const __m128i*>(spreadShuffles.spread[2]))};
  long long sx = 0;
  for (; sx + 16 <= columns; sx += 16) {
    const __m128i samples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + sx));
    uint8_t* block = row + sx * 3;
    for (int v = 0; v < 3; ++v) {
      __m128i* at = reinterpret_cast<__m128i*>(block + 16 * v);
      _mm_storeu_si128(at,
                       blendLanes<kind>(_mm_shuffle_epi8(samples, spread[v]), _mm_loadu_si128(at)));
    }
  }
  if (sx + 8 <= columns) {
    const __m128i samples = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(source + sx));
    __m128i* first = reinterpret_cast<__m128i*>(row + sx * 3);
    __m128i* second = reinterpret_cast<__m128i*>(row + sx * 3 + 16);
    _mm_storeu_si128(
        first, blendLanes<kind>(_mm_shuffle_epi8(samples, spread[0]), _mm_loadu_si128(first)));
    _mm_storel_epi64(
        second, blendLanes<kind>(_mm_shuffle_epi8(samples, spread[1]), _mm_loadl_epi64(second)));
    sx += 8;
  }
  return sx;
}

// Whether this CPU has the byte shuffles the vector row blends and the grey need.
bool hasSsse3() {
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  return ssse3;
}

// Byte shuffles for sixteen pixels in three 16-byte blocks: lane j of the gather for
// channel c from block v takes byte 3j + c - 16v of that block (0x80 where that byte is in
// another block); lane p of the spread into block v takes grey 16v + p over 3.
struct GreyShuffles {
  alignas(16) uint8_t gather[3][3][16];
  alignas(16) uint8_t spread[3][16];
};
constexpr GreyShuffles greyShuffles = [] {
  GreyShuffles s{};
  for (int c = 0; c < 3; ++c) {
    for (int v = 0; v < 3; ++v) {
      for (int j = 0; j < 16; ++j) {
        const int byte = 3 * j + c - 16 * v;
        s.gather[c][v][j] = static_cast<uint8_t>(byte >= 0 && byte < 16 ? byte : 0x80);
      }
    }
  }
  for (int v = 0; v < 3; ++v) {
    for (int p = 0; p < 16; ++p) s.spread[v][p] = static_cast<uint8_t>((16 * v + p) / 3);
  }
  return s;
}();

// Sixteen pixels a step: the three channels gathered into their own registers, weighed
// in 16-bit lanes (the sum stays below 2^16), and the grey spread back over all three.
__attribute__((target("ssse3"))) int greyBlocksSsse3(uint8_t* frame, int pixels) {
  const __m128i weightB = _mm_set1_epi16(28);
  const __m128i weightG = _mm_set1_epi16(150);
  const __m128i weightR = _mm_set1_epi16(78);
  const __m128i zero = _mm_setzero_si128();
  const auto shuffle = [](const uint8_t* table) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(table));
  };
  int p = 0;
  for (; p + 16 <= pixels; p += 16) {
    uint8_t* block = frame + 3 * p;
    const __m128i in[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(block)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 32))};
    __m128i channel[3];
    for (int c = 0; c < 3; ++c) {
      channel[c] =
          _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(in[0], shuffle(greyShuffles.gather[c][0])),
                                    _mm_shuffle_epi8(in[1], shuffle(greyShuffles.gather[c][1]))),
                       _mm_shuffle_epi8(in[2], shuffle(greyShuffles.gather[c][2])));
    }
    // Pixels 0..7 and 8..15 in 16-bit lanes.
    __m128i half[2];
    for (int h = 0; h < 2; ++h) {
      __m128i wide[3];
      for (int c = 0; c < 3; ++c) {
        wide[c] = h == 0 ? _mm_unpacklo_epi8(channel[c], zero)
                         : _mm_unpackhi_epi8(channel[c], zero);
      }
      const __m128i sum = _mm_add_epi16(
          _mm_add_epi16(_mm_mullo_epi16(wide[0], weightB), _mm_mullo_epi16(wide[1], weightG)),
          _mm_mullo_epi16(wide[2], weightR));
      half[h] = _mm_srli_epi16(sum, 8);
    }
    const __m128i grey = _mm_packus_epi16(half[0], half[1]);
    for (int v = 0; v < 3; ++v) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 16 * v),
                       _mm_shuffle_epi8(grey, shuffle(greyShuffles.spread[v])));
    }
  }
  return p;
}
#endif

// The grey of pixels [first, end) one at a time.
void greyRun(uint8_t* frame, int first, int end) {
  for (int i = first * 3; i < end * 3; i += 3) {
    const unsigned b = frame[i], g = frame[i + 1], r = frame[i + 2];
    const uint8_t grey = static_cast<uint8_t>((78 * r + 150 * g + 28 * b) >> 8);
    frame[i] = frame[i + 1] = frame[i + 2] = grey;
  }
}

// The pixels at the start of a three-channel row a vector blend can do for this
// operation; 0 where there is none (the caller then does the whole row sample by sample).
template <typename Op>
long long blendRowFast([[maybe_unused]] const uint8_t* source, [[maybe_unused]] uint8_t* row,
                       [[maybe_unused]] long long columns) {
#if defined(__x86_64__) || defined(__i386__)
  if constexpr (Op::rowKind != RowKind::none) {
    if (hasSsse3()) return blendRowSsse3<Op::rowKind>(source, row, columns);
  }
#endif
  return 0;
}

// Blends the clipped block row by row, so both the samples and the destination are read
// in memory order; a sample of 0 is skipped when the operation keeps the destination.
template <typename Op, int fixedChannels>
void blendRows(const uint8_t* samples, long long stride, long long columns, long long rows,
               uint8_t* destination, int width, int variableChannels, Op op, uint8_t* coverage) {
  const int channels = fixedChannels > 0 ? fixedChannels : variableChannels;
  for (long long sy = 0; sy < rows; ++sy) {
    const uint8_t* source = samples + sy * stride;
    uint8_t* row = destination + sy * width * channels;
    uint8_t* covered = coverage != nullptr ? coverage + sy * width : nullptr;
    long long first = 0;
    if constexpr (fixedChannels == 3) {
      if (covered == nullptr) first = blendRowFast<Op>(source, row, columns);
    }
    for (long long sx = first; sx < columns; ++sx) {
      const unsigned m = source[sx];
      if (covered != nullptr) {
        if (covered[sx] != 0 || m == 0) continue;
        covered[sx] = 1;
      } else if (Op::zeroKeeps && m == 0) {
        continue;
      }
      uint8_t* pixel = row + sx * channels;
      for (int k = 0; k < channels; ++k) pixel[k] = static_cast<uint8_t>(op(m, pixel[k]));
    }
  }
}

// The walk for an operation, with the common three channels known to the compiler.
template <typename Op>
void blendRowsWith(const uint8_t* samples, long long stride, long long columns, long long rows,
                   uint8_t* destination, int width, int channels, Op op, uint8_t* coverage) {
  if (channels == 3) {
    blendRows<Op, 3>(samples, stride, columns, rows, destination, width, 3, op, coverage);
  } else {
    blendRows<Op, 0>(samples, stride, columns, rows, destination, width, channels, op, coverage);
  }
}

}  // namespace

void greyPixels(uint8_t* pixels, int count) {
  int done = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (hasSsse3()) done = greyBlocksSsse3(pixels, count);
#endif
  greyRun(pixels, done, count);
}

unsigned blendAdd(unsigned m, unsigned d) {
  const unsigned sum = (m & 0xFF) + (d & 0xFF);
  return sum > 255 ? 255 : sum;
}

unsigned blendScreen(unsigned m, unsigned d) {
  m &= 0xFF;
  d &= 0xFF;
  return m + d * (255 - m) / 255;
}

unsigned blendAddHalf(unsigned m, unsigned d) {
  m &= 0xFF;
  d &= 0xFF;
  if (m == 0) return d;
  const unsigned sum = d + m / 2;
  return sum > 255 ? 255 : sum;
}

void blendSamples(const uint8_t* samples, long long stride, long long blockWidth,
                  long long blockHeight, long long x, long long y, uint8_t* pixels, int width,
                  int height, int channels, BlendOp op, uint8_t* coverage) {
  if (samples == nullptr || channels <= 0) return;
  // The part of the block that lands inside the buffer.
  const long long firstColumn = std::max(0LL, -x);
  const long long endColumn = std::min(blockWidth, static_cast<long long>(width) - x);
  const long long firstRow = std::max(0LL, -y);
  const long long endRow = std::min(blockHeight, static_cast<long long>(height) - y);
  if (firstColumn >= endColumn || firstRow >= endRow) return;
  const long long columns = endColumn - firstColumn;
  const long long rows = endRow - firstRow;
  const uint8_t* source = samples + firstRow * stride + firstColumn;
  const long long pixel = (y + firstRow) * width + (x + firstColumn);
  uint8_t* destination = pixels + pixel * channels;
  uint8_t* covered = coverage != nullptr ? coverage + pixel : nullptr;
  // The operation is chosen once per block rather than called through its pointer per sample.
  if (op == blendScreen) {
    blendRowsWith(source, stride, columns, rows, destination, width, channels, ScreenOp{}, covered);
  } else if (op == blendAddHalf) {
    blendRowsWith(source, stride, columns, rows, destination, width, channels, AddHalfOp{},
                  covered);
  } else if (op == blendAdd) {
    blendRowsWith(source, stride, columns, rows, destination, width, channels, AddOp{}, covered);
  } else {
    blendRowsWith(source, stride, columns, rows, destination, width, channels, AnyOp{op}, covered);
  }
}

void blendImage(const Image& mask, int x, int y, uint8_t* pixels, int width, int height,
                int channels, BlendOp op) {
  if (mask.channels() == 0) return;
  blendSamples(mask.samples(), mask.width(), mask.width(), mask.height(), x, y, pixels, width,
               height, channels, op, nullptr);
}

void blendImageOnce(const Image& mask, int x, int y, uint8_t* pixels, int width, int height,
                    int channels, BlendOp op, uint8_t* coverage) {
  if (mask.channels() == 0) return;
  blendSamples(mask.samples(), mask.width(), mask.width(), mask.height(), x, y, pixels, width,
               height, channels, op, coverage);
}

void tileTexture(uint8_t* pixels, unsigned width, unsigned height, const Image& texture) {
  const unsigned textureWidth = texture.width();
  const unsigned textureHeight = texture.height();
  // Texels are read as packed R,G,B triples; fewer channels would read past the samples.
  // Without a usable texture (a missing picture ends the program after one frame) the
  // buffer is painted black, so nothing downstream reads unset bytes.
  if (texture.samples() == nullptr || texture.channels() < 3 || textureWidth == 0 ||
      textureHeight == 0) {
    std::memset(pixels, 0, static_cast<size_t>(width) * height * 3);
    return;
  }
  const uint8_t* texels = texture.samples();
  for (unsigned y = 0; y < height; ++y) {
    const size_t rowBase = static_cast<size_t>(y % textureHeight) * textureWidth;
    uint8_t* destination = pixels + static_cast<size_t>(y) * width * 3;
    unsigned tx = 0;
    for (unsigned x = 0; x < width; ++x) {
      const uint8_t* texel = texels + (rowBase + tx) * 3;
      destination[0] = texel[2];
      destination[1] = texel[1];
      destination[2] = texel[0];
      destination += 3;
      if (++tx == textureWidth) tx = 0;
    }
  }
}

void tileTextureHalved(uint8_t* pixels, unsigned width, unsigned height, const Image& texture) {
  tileTexture(pixels, width, height, texture);
  const size_t samples = static_cast<size_t>(width) * height * 3;
  for (size_t i = 0; i < samples; ++i) pixels[i] >>= 1;
}

SharedPicture makeHalfBrightStone(unsigned width, unsigned height, const Image& texture) {
  // Left unset (new[] without ()): tileTextureHalved writes every byte.
  std::shared_ptr<uint8_t[]> picture(new uint8_t[static_cast<size_t>(width) * height * 3]);
  tileTextureHalved(picture.get(), width, height, texture);
  return picture;
}

void darkenRect(int rectWidth, int rectHeight, int x, int y, uint8_t* pixels, int width,
                int height) {
  // Clipped once, then each row is one run of bytes the compiler halves in vector registers.
  const long long left = std::max(0LL, static_cast<long long>(x));
  const long long right =
      std::min(static_cast<long long>(width), static_cast<long long>(x) + rectWidth);
  const long long bottom = std::max(0LL, static_cast<long long>(y));
  const long long top =
      std::min(static_cast<long long>(height), static_cast<long long>(y) + rectHeight);
  if (left >= right || bottom >= top) return;
  const size_t runBytes = static_cast<size_t>(right - left) * 3;
  for (long long row = bottom; row < top; ++row) {
    uint8_t* run = pixels + (row * width + left) * 3;
    for (size_t i = 0; i < runBytes; ++i) run[i] = static_cast<uint8_t>(run[i] >> 1);
  }
}
