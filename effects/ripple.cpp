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

std::unique_ptr<uint8_t[]> makeRingFrames(unsigned size, unsigned frameCount, float waves) {
  const size_t frameBytes = size_t{size} * size;
  auto frames = std::make_unique_for_overwrite<uint8_t[]>(frameBytes * frameCount);
  for (unsigned f = 0; f < frameCount; ++f) {
    const float t = static_cast<float>(f) / static_cast<float>(frameCount);
    makeRingFrame(frames.get() + f * frameBytes, size, t, waves);
  }
  return frames;
}

namespace {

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
    : ringFrames_(makeRingFrames(ringSize, static_cast<unsigned>(frameCount), 2.0f)),
      frameCount_(frameCount),
      drops_(std::make_unique<Drop[]>(static_cast<size_t>(dropCount))),
      dropCount_(dropCount),
      ringSize_(static_cast<int>(ringSize)),
      width_(width),
      height_(height),
      fieldWidth_(width + 1),
      fieldHeight_(height + 1),
      heights_(std::make_unique_for_overwrite<uint16_t[]>(static_cast<size_t>(fieldWidth_) *
                                                           static_cast<size_t>(fieldHeight_))),
      map_(std::make_unique_for_overwrite<int32_t[]>(static_cast<size_t>(width) *
                                                     static_cast<size_t>(height))),
      stampSide_(2 * ringSize_ - 1),
      stamps_(std::make_unique<uint8_t[]>(static_cast<size_t>(frameCount) * stampSide_ *
                                           stampSide_)),
      stampReach_(std::make_unique<int32_t[]>(static_cast<size_t>(frameCount))),
      foldedColumns_(std::make_unique<int32_t[]>(static_cast<size_t>(stampSide_))) {
  for (int i = 0; i < dropCount_; ++i) {
    Drop& drop = drops_[i];
    drop.age = frameCount_ * i / dropCount_;
    drop.x = randomBelow(width_ + 1);
    drop.y = randomBelow(height_ + 1);
  }

  // Mirror every quarter ring into its full square once, so that a stamp row is one
  // contiguous run of additions, and note how far from the centre each frame reaches:
  // young rings are small and stamping their empty margin would only add zeros.
  const int size = ringSize_;
  const int side = stampSide_;
  for (int f = 0; f < frameCount_; ++f) {
    const uint8_t* quarter = ringFrames_.get() + static_cast<size_t>(f) * size * size;
    uint8_t* stamp = stamps_.get() + static_cast<size_t>(f) * side * side;
    int reach = -1;
    for (int j = 1 - size; j < size; ++j) {
      for (int i = 1 - size; i < size; ++i) {
        const uint8_t value = quarter[std::abs(j) * size + std::abs(i)];
        stamp[(j + size - 1) * side + (i + size - 1)] = value;
        if (value != 0) reach = std::max({reach, std::abs(i), std::abs(j)});
      }
    }
    stampReach_[f] = reach;
  }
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

  const int centre = ringSize_ - 1;
  const uint8_t* stampRows = stamps_.get() +
                              static_cast<size_t>(drop.age) * stampSide_ * stampSide_ +
                              (centre - reach) * stampSide_ + (centre - reach);
  for (int k = 0; k < span; ++k) {
    const uint8_t* source = stampRows + k * stampSide_;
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
  std::memset(heights_.get(), 0,
              static_cast<size_t>(fieldWidth_) * static_cast<size_t>(fieldHeight_) *
                  sizeof(uint16_t));
  for (int i = 0; i < dropCount_; ++i) stampDrop(drops_[i]);

  // Row by row, so that both height rows and the map row are read and written in order.
  const int width = width_;
  const int fieldWidth = fieldWidth_;
  const int lastColumn = width_ - 1;
  const int lastRow = height_ - 1;
  for (int y = 0; y < height_; ++y) {
    const uint16_t* below = heights_.get() + static_cast<size_t>(y) * fieldWidth;
    const uint16_t* above = below + fieldWidth;
    int32_t* out = map_.get() + static_cast<size_t>(y) * width;
    const int done = mapRowBlocks(below, above, out, y);
    for (int x = done; x < width; ++x) {
      const int a = static_cast<int16_t>(below[x] - above[x + 1]) >> 3;
      const int b = static_cast<int16_t>(below[x + 1] - above[x]) >> 3;
      const int tx = std::clamp(x + a - b, 0, lastColumn);
      const int ty = std::clamp(y + a + b, 0, lastRow);
      out[x] = ty * width + tx;
    }
  }
}

int RippleBackground::mapRowBlocks(const uint16_t* below, const uint16_t* above, int32_t* out,
                                   int y) const {
#if defined(__SSE2__)
  // Eight pixels at a time in 16-bit lanes: a slope is at most 4096 either way, so the
  // displaced coordinates stay exact in 16 bits for frames below 16384 pixels a side,
  // and one multiply-add per pair turns (tx, ty) into ty * width + tx.
  if (width_ >= 16384 || height_ >= 16384) return 0;
  const __m128i zero = _mm_setzero_si128();
  const __m128i lastColumn = _mm_set1_epi16(static_cast<int16_t>(width_ - 1));
  const __m128i lastRow = _mm_set1_epi16(static_cast<int16_t>(height_ - 1));
  const __m128i weights = _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(width_) << 16) | 1u));
  const __m128i eight = _mm_set1_epi16(8);
  const __m128i row = _mm_set1_epi16(static_cast<int16_t>(y));
  __m128i column = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
  int x = 0;
  for (; x + 8 <= width_; x += 8) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + x));
    const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + x + 1));
    const __m128i up = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + x));
    const __m128i upRight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + x + 1));
    const __m128i a = _mm_srai_epi16(_mm_sub_epi16(here, upRight), 3);
    const __m128i b = _mm_srai_epi16(_mm_sub_epi16(right, up), 3);
    __m128i tx = _mm_add_epi16(column, _mm_sub_epi16(a, b));
    __m128i ty = _mm_add_epi16(row, _mm_add_epi16(a, b));
    tx = _mm_min_epi16(_mm_max_epi16(tx, zero), lastColumn);
    ty = _mm_min_epi16(_mm_max_epi16(ty, zero), lastRow);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                     _mm_madd_epi16(_mm_unpacklo_epi16(tx, ty), weights));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 4),
                     _mm_madd_epi16(_mm_unpackhi_epi16(tx, ty), weights));
    column = _mm_add_epi16(column, eight);
  }
  return x;
#else
  (void)below, (void)above, (void)out, (void)y;
  return 0;
#endif
}

void RippleBackground::paint(uint8_t* pixels, const uint8_t* picture) const {
  const int count = width_ * height_;
  const int32_t* map = map_.get();
  int i = 0;
#if defined(__SSE2__)
  // Calm water is most of the frame (close to nine pixels in ten), so blocks of eight
  // whose entries are the identity are copied straight; the others move four bytes a
  // pixel, each store's spare byte overwritten by the next pixel. The last pixel is left
  // to the plain loop so no store passes the frame, and no load passes the picture.
  const int lastSource = count - 1;
  const int blockEnd = count > 0 ? (count - 1) / 8 * 8 : 0;
  const __m128i eight = _mm_set1_epi32(8);
  __m128i low = _mm_setr_epi32(0, 1, 2, 3);
  __m128i high = _mm_setr_epi32(4, 5, 6, 7);
  for (; i < blockEnd; i += 8) {
    const __m128i sourcesLow = _mm_loadu_si128(reinterpret_cast<const __m128i*>(map + i));
    const __m128i sourcesHigh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(map + i + 4));
    const __m128i same = _mm_and_si128(_mm_cmpeq_epi32(sourcesLow, low),
                                       _mm_cmpeq_epi32(sourcesHigh, high));
    low = _mm_add_epi32(low, eight);
    high = _mm_add_epi32(high, eight);
    if (_mm_movemask_epi8(same) == 0xFFFF) {
      std::memcpy(pixels + 3 * i, picture + 3 * i, 24);
      continue;
    }
    for (int k = i; k < i + 8; ++k) {
      const int32_t source = map[k];
      if (source == lastSource) {
        std::memcpy(pixels + 3 * k, picture + 3 * source, 3);
        continue;
      }
      uint32_t value;
      std::memcpy(&value, picture + 3 * source, 4);
      std::memcpy(pixels + 3 * k, &value, 4);
    }
  }
#endif
  for (; i < count; ++i) std::memcpy(pixels + 3 * i, picture + 3 * map[i], 3);
}
