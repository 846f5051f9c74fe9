// Ripple sprites and the ripple background.
#include "effects/ripple.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/random.h"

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
      stamps_(std::make_unique<uint16_t[]>(static_cast<size_t>(frameCount) * stampSide_ *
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
    uint16_t* stamp = stamps_.get() + static_cast<size_t>(f) * side * side;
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
  const uint16_t* stampRows = stamps_.get() +
                              static_cast<size_t>(drop.age) * stampSide_ * stampSide_ +
                              (centre - reach) * stampSide_ + (centre - reach);
  for (int k = 0; k < span; ++k) {
    const uint16_t* __restrict source = stampRows + k * stampSide_;
    uint16_t* __restrict row =
        heights_.get() + static_cast<size_t>(foldInto(bottom + k, fieldHeight_)) * fieldWidth_;
    uint16_t* __restrict run = row + left;
    for (int c = runBegin; c < runEnd; ++c) run[c] = static_cast<uint16_t>(run[c] + source[c]);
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

  // Row by row, so that both height rows and the map row are read and written in order;
  // the sums stay in 16 bits, as the heights of ten drops always fit there.
  const int lastColumn = width_ - 1;
  const int lastRow = height_ - 1;
  for (int y = 0; y < height_; ++y) {
    const uint16_t* __restrict below = heights_.get() + static_cast<size_t>(y) * fieldWidth_;
    const uint16_t* __restrict above = below + fieldWidth_;
    int32_t* __restrict out = map_.get() + static_cast<size_t>(y) * width_;
    for (int x = 0; x < width_; ++x) {
      const int a = static_cast<int16_t>(below[x] - above[x + 1]) >> 3;
      const int b = static_cast<int16_t>(below[x + 1] - above[x]) >> 3;
      const int tx = std::clamp(x + a - b, 0, lastColumn);
      const int ty = std::clamp(y + a + b, 0, lastRow);
      out[x] = ty * width_ + tx;
    }
  }
}

void RippleBackground::paint(uint8_t* pixels, const uint8_t* picture) const {
  const int count = width_ * height_;
  const int32_t* map = map_.get();
  for (int i = 0; i < count; ++i) {
    std::memcpy(pixels + 3 * i, picture + 3 * map[i], 3);
  }
}
