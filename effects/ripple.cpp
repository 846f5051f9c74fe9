// Ripple sprites and the ripple background.
#include "effects/ripple.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/random.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

float ringValue(float r, float t, float waves) {
  const float outer = 2.0f * t;
  if (r > 1.0f || r > outer || outer - r > 1.0f) return 0.0f;
  const double m = static_cast<double>(r) + (1.0 - static_cast<double>(outer));
  return static_cast<float>(m * 0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * waves * m)) *
                            (1.0 - r));
}

void makeRingFrame(uint8_t* out, unsigned size, float t, float waves) {
  const float side = static_cast<float>(size);
  for (unsigned p = 0; p < size * size; ++p) {
    const unsigned x = p % size;
    const unsigned y = p / size;
    const float r = std::sqrt(static_cast<float>(x * x + y * y)) / side;
    out[p] = static_cast<uint8_t>(255.0f * ringValue(r, t, waves));
  }
}

namespace {

// Ring frame f of frameCount is the ring at t = f / frameCount.
float ringTime(unsigned f, unsigned frameCount) {
  return static_cast<float>(f) / static_cast<float>(frameCount);
}

}  // namespace

std::unique_ptr<uint8_t[]> makeRingFrames(unsigned size, unsigned frameCount, float waves) {
  const size_t frameBytes = size_t{size} * size;
  // new[] without () leaves the bytes unset: every one is written before it is read.
  std::unique_ptr<uint8_t[]> frames(new uint8_t[frameBytes * frameCount]);
  for (unsigned f = 0; f < frameCount; ++f) {
    makeRingFrame(frames.get() + f * frameBytes, size, ringTime(f, frameCount), waves);
  }
  return frames;
}

namespace {

// Crests in a ring's band.
constexpr float ringWaves = 2.0f;

// Reflects a stamp position back into 0..extent-1: about cell 0 on the low side, with
// the last cell repeated on the high side.
int foldInto(int position, int extent) {
  if (position < 0) position = -position;
  if (position >= extent) position = extent - 1 - position % extent;
  return position;
}

// Adds count stamp heights into count field cells, wrapping in 16 bits.
void addRow(uint16_t* cells, const uint8_t* values, int count) {
  int c = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; c + 8 <= count; c += 8) {
    const __m128i widened =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(values + c)), zero);
    const __m128i sum =
        _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + c)), widened);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + c), sum);
  }
#endif
  for (; c < count; ++c) cells[c] = static_cast<uint16_t>(cells[c] + values[c]);
}

}  // namespace

RippleBackground::RippleBackground(int frameCount, unsigned ringSize, int dropCount, int width,
                                   int height)
    : frameCount_(frameCount),
      drops_(std::make_unique<Drop[]>(static_cast<size_t>(dropCount))),
      dropCount_(dropCount),
      ringSize_(static_cast<int>(ringSize)),
      width_(width),
      height_(height),
      fieldWidth_(width + 1),
      fieldHeight_(height + 1),
      heights_(new uint16_t[static_cast<size_t>(fieldWidth_) * static_cast<size_t>(fieldHeight_)]),
      stampReach_(std::make_unique<int32_t[]>(static_cast<size_t>(frameCount))),
      stampStart_(std::make_unique<size_t[]>(static_cast<size_t>(frameCount))),
      foldedColumns_(std::make_unique<int32_t[]>(static_cast<size_t>(2 * ringSize_ - 1))) {
  for (int i = 0; i < dropCount_; ++i) {
    Drop& drop = drops_[i];
    drop.age = frameCount_ * i / dropCount_;
    drop.x = randomBelow(width_ + 1);
    drop.y = randomBelow(height_ + 1);
  }

  // Every quarter ring is mirrored across its centre column once, so that a stamp row is
  // one contiguous run of additions; rows below the centre repeat those above. Each stamp
  // keeps only the square its frame reaches: young rings are small, and stamping their
  // empty margin would only add zeros. Two passes over the rings (a frame's reach first,
  // then its stamp) keep just one quarter ring at a time besides the stamps.
  const int size = ringSize_;
  const std::unique_ptr<uint8_t[]> quarter(new uint8_t[static_cast<size_t>(size) * size]);
  const auto makeQuarter = [&](int f) {
    makeRingFrame(quarter.get(), ringSize,
                  ringTime(static_cast<unsigned>(f), static_cast<unsigned>(frameCount_)),
                  ringWaves);
  };
  size_t stampBytes = 0;
  for (int f = 0; f < frameCount_; ++f) {
    makeQuarter(f);
    int reach = -1;
    for (int j = 0; j < size; ++j) {
      for (int i = 0; i < size; ++i) {
        if (quarter[j * size + i] != 0) reach = std::max({reach, i, j});
      }
    }
    stampReach_[f] = reach;
    stampStart_[f] = stampBytes;
    stampBytes += static_cast<size_t>(reach + 1) * static_cast<size_t>(2 * reach + 1);
  }
  stamps_.reset(new uint8_t[stampBytes]);
  for (int f = 0; f < frameCount_; ++f) {
    const int reach = stampReach_[f];
    if (reach < 0) continue;
    makeQuarter(f);
    const int span = 2 * reach + 1;
    uint8_t* stamp = stamps_.get() + stampStart_[f];
    for (int j = 0; j <= reach; ++j) {
      for (int i = -reach; i <= reach; ++i) {
        stamp[j * span + (i + reach)] = quarter[j * size + std::abs(i)];
      }
    }
  }
}

std::unique_ptr<uint8_t[]> RippleBackground::ringFrames() const {
  return makeRingFrames(static_cast<unsigned>(ringSize_), static_cast<unsigned>(frameCount_),
                        ringWaves);
}

void RippleBackground::step() {
  for (int i = 0; i < dropCount_; ++i) {
    Drop& drop = drops_[i];
    drop.age = (drop.age + 1) % frameCount_;
    if (drop.age == 0) {
      drop.x = randomBelow(width_ + 1);
      drop.y = randomBelow(height_ + 1);
    }
  }
}

void RippleBackground::stampDrop(const Drop& drop) {
  const int reach = stampReach_[drop.age];
  if (reach < 0) return;
  const int span = 2 * reach + 1;
  const int left = drop.x - reach;
  const int bottom = drop.y - reach;

  // Stamp columns left + k that lie inside the field are added in place as one run;
  // only the few columns that fall off an edge go through the fold.
  const int runBegin = std::clamp(-left, 0, span);
  const int runEnd = std::clamp(fieldWidth_ - left, runBegin, span);
  int32_t* folded = foldedColumns_.get();
  for (int k = 0; k < runBegin; ++k) folded[k] = foldInto(left + k, fieldWidth_);
  for (int k = runEnd; k < span; ++k) folded[k] = foldInto(left + k, fieldWidth_);

  const uint8_t* stamp = stamps_.get() + stampStart_[drop.age];
  for (int k = 0; k < span; ++k) {
    const uint8_t* source = stamp + std::abs(k - reach) * span;
    uint16_t* row =
        heights_.get() + static_cast<size_t>(foldInto(bottom + k, fieldHeight_)) * fieldWidth_;
    addRow(row + (left + runBegin), source + runBegin, runEnd - runBegin);
    for (int c = 0; c < runBegin; ++c) {
      row[folded[c]] = static_cast<uint16_t>(row[folded[c]] + source[c]);
    }
    for (int c = runEnd; c < span; ++c) {
      row[folded[c]] = static_cast<uint16_t>(row[folded[c]] + source[c]);
    }
  }
}

void RippleBackground::buildMap() {
  std::memset(
      heights_.get(), 0,
      static_cast<size_t>(fieldWidth_) * static_cast<size_t>(fieldHeight_) * sizeof(uint16_t));
  for (int i = 0; i < dropCount_; ++i) stampDrop(drops_[i]);
}

int RippleBackground::sourceOf(const uint16_t* below, const uint16_t* above, int x, int y) const {
  // Frame pixel (x, y) sits between field rows y and y + 1; the two diagonal slopes
  // there shift it, and the shifted place is kept inside the frame.
  const int a = static_cast<int16_t>(below[x] - above[x + 1]) >> 3;
  const int b = static_cast<int16_t>(below[x + 1] - above[x]) >> 3;
  const int tx = std::clamp(x + a - b, 0, width_ - 1);
  const int ty = std::clamp(y + a + b, 0, height_ - 1);
  return ty * width_ + tx;
}

std::vector<int32_t> RippleBackground::map() const {
  std::vector<int32_t> sources(static_cast<size_t>(width_) * static_cast<size_t>(height_));
  for (int y = 0; y < height_; ++y) {
    const uint16_t* below = heights_.get() + static_cast<size_t>(y) * fieldWidth_;
    const uint16_t* above = below + fieldWidth_;
    for (int x = 0; x < width_; ++x) {
      sources[static_cast<size_t>(y) * width_ + x] = sourceOf(below, above, x, y);
    }
  }
  return sources;
}

void RippleBackground::paint(uint8_t* pixels, const uint8_t* picture) const {
  // The map is worked out here as it is used, eight pixels at a time, and never stored:
  // that costs no more than reading it back, and keeps three hundred kilobytes free.
  for (int y = 0; y < height_; ++y) {
    const uint16_t* below = heights_.get() + static_cast<size_t>(y) * fieldWidth_;
    const uint16_t* above = below + fieldWidth_;
    uint8_t* out = pixels + 3 * static_cast<size_t>(y) * width_;
    int x = 0;
#if defined(__SSE2__)
    x = paintEights(pixels, picture, y);
#endif
    for (; x < width_; ++x) {
      const int source = sourceOf(below, above, x, y);
      std::memcpy(out + 3 * x, picture + 3 * static_cast<size_t>(source), 3);
    }
  }
}

#if defined(__SSE2__)
namespace {

// Copies the picture's pixels at eight sources to target, one after the other: four bytes
// a pixel, each store's spare byte overwritten by the next pixel, but three for the
// picture's last pixel, which has no fourth byte to read.
inline void copyEight(uint8_t* target, const uint8_t* picture, const int32_t* sources,
                      int lastSource) {
  for (int k = 0; k < 8; ++k, target += 3) {
    const uint8_t* from = picture + 3 * static_cast<size_t>(sources[k]);
    if (sources[k] == lastSource) {
      std::memcpy(target, from, 3);
      continue;
    }
    uint32_t value;
    std::memcpy(&value, from, 4);
    std::memcpy(target, &value, 4);
  }
}

}  // namespace

// Calm water is most of the frame (close to nine pixels in ten): where both slopes
// of eight pixels are 0 they show themselves and are copied straight. The others
// are shifted as sourceOf shifts them, eight in 16-bit lanes (a slope is at most
// 4096 either way, so the places stay exact for frames below 16384 pixels a side,
// and one multiply-add per pair makes ty * width + tx), and move four bytes a
// pixel, each store's spare byte overwritten by the next pixel. The frame's last
// pixel is left to the plain loop so no store passes the frame, and no load passes
// the picture.
int RippleBackground::paintEights(uint8_t* pixels, const uint8_t* picture, int y) const {
  const int lastSource = width_ * height_ - 1;
  const uint16_t* below = heights_.get() + static_cast<size_t>(y) * fieldWidth_;
  const uint16_t* above = below + fieldWidth_;
  const size_t rowStart = static_cast<size_t>(y) * width_;
  uint8_t* out = pixels + 3 * rowStart;
  const uint8_t* in = picture + 3 * rowStart;
  if (width_ >= 16384 || height_ >= 16384) return 0;
  int x = 0;
  const int blockEnd = std::min(width_, lastSource - static_cast<int>(rowStart));
  const __m128i zero = _mm_setzero_si128();
  const __m128i lastColumn = _mm_set1_epi16(static_cast<int16_t>(width_ - 1));
  const __m128i lastRow = _mm_set1_epi16(static_cast<int16_t>(height_ - 1));
  const __m128i weights =
      _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(width_) << 16) | 1u));
  const __m128i row = _mm_set1_epi16(static_cast<int16_t>(y));
  for (; x + 8 <= blockEnd; x += 8) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + x));
    const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + x + 1));
    const __m128i up = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + x));
    const __m128i upRight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + x + 1));
    const __m128i a = _mm_srai_epi16(_mm_sub_epi16(here, upRight), 3);
    const __m128i b = _mm_srai_epi16(_mm_sub_epi16(right, up), 3);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_or_si128(a, b), zero)) == 0xFFFF) {
      std::memcpy(out + 3 * x, in + 3 * x, 24);
      continue;
    }
    const __m128i column = _mm_add_epi16(_mm_set1_epi16(static_cast<int16_t>(x)),
                                         _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
    __m128i tx = _mm_add_epi16(column, _mm_sub_epi16(a, b));
    __m128i ty = _mm_add_epi16(row, _mm_add_epi16(a, b));
    tx = _mm_min_epi16(_mm_max_epi16(tx, zero), lastColumn);
    ty = _mm_min_epi16(_mm_max_epi16(ty, zero), lastRow);
    alignas(16) int32_t sources[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(sources),
                    _mm_madd_epi16(_mm_unpacklo_epi16(tx, ty), weights));
    _mm_store_si128(reinterpret_cast<__m128i*>(sources + 4),
                    _mm_madd_epi16(_mm_unpackhi_epi16(tx, ty), weights));
    copyEight(out + 3 * x, picture, sources, lastSource);
  }
  return x;
}
#endif
