// The ring animation: the published figures of the 30-pixel, 100-frame, two-crest rings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "effects/ripple.h"

namespace {

constexpr unsigned kSize = 30;
constexpr unsigned kFrames = 100;
constexpr unsigned kFrameBytes = kSize * kSize;

class RingFrames : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { frames_ = makeRingFrames(kSize, kFrames, 2.0f).release(); }
  static void TearDownTestSuite() {
    delete[] frames_;
    frames_ = nullptr;
  }
  static uint8_t at(unsigned frame, unsigned x, unsigned y) {
    return frames_[frame * kFrameBytes + y * kSize + x];
  }
  static inline uint8_t* frames_ = nullptr;
};

TEST_F(RingFrames, KnownBytes) {
  struct Case {
    unsigned frame, x, y;
    int value;
  };
  // A commented case keeps its line: clang-format would pack it beside others.
  // clang-format off
  const Case cases[] = {
      {25, 5, 0, 106}, {25, 7, 0, 141}, {50, 10, 0, 42},
      {50, 15, 0, 0},  // still water in the middle of the band
      {25, 0, 0, 0},   // the band's middle reaches the centre
      {12, 0, 0, 193},
      {41, 21, 2, 30},  // r in single precision; a double square root gives 29 here
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(at(c.frame, c.x, c.y), c.value)
        << "frame " << c.frame << " (" << c.x << ", " << c.y << ")";
    EXPECT_EQ(at(c.frame, c.y, c.x), c.value) << "transposed";
  }
}

TEST_F(RingFrames, FirstFrameIsStill) {
  for (unsigned p = 0; p < kFrameBytes; ++p) ASSERT_EQ(frames_[p], 0) << "byte " << p;
}

TEST_F(RingFrames, LargestByteIsAtFrame12Centre) {
  const uint8_t* begin = frames_;
  const uint8_t* end = frames_ + kFrames * kFrameBytes;
  const uint8_t* largest = std::max_element(begin, end);
  EXPECT_EQ(*largest, 193);
  EXPECT_EQ(largest - begin, 12 * kFrameBytes);  // the first occurrence is (0, 0) of frame 12
}

TEST_F(RingFrames, EveryFrameIsSymmetric) {
  for (unsigned f = 0; f < kFrames; ++f) {
    for (unsigned y = 0; y < kSize; ++y) {
      for (unsigned x = 0; x < y; ++x) {
        ASSERT_EQ(at(f, x, y), at(f, y, x)) << "frame " << f << " (" << x << ", " << y << ")";
      }
    }
  }
}

TEST_F(RingFrames, LastFrameKeepsOnlyAFaintOuterRim) {
  // R = 1.98: only radii of at least 0.98 of the sprite lie in the band, and what is left
  // of the wave there is too faint to reach one step of a byte.
  const float t = static_cast<float>(kFrames - 1) / kFrames;
  bool anyRemainder = false;
  for (unsigned y = 0; y < kSize; ++y) {
    for (unsigned x = 0; x < kSize; ++x) {
      EXPECT_EQ(at(kFrames - 1, x, y), 0) << "(" << x << ", " << y << ")";
      const float r = std::sqrt(static_cast<float>(x * x + y * y)) / kSize;
      if (ringValue(r, t, 2.0f) == 0.0f) continue;
      anyRemainder = true;
      EXPECT_GE(x * x + y * y, 865u) << "(" << x << ", " << y << ")";  // 0.98 * 30 = 29.4
    }
  }
  EXPECT_TRUE(anyRemainder);
}

TEST(RingValue, ZeroOutsideTheBand) {
  struct Case {
    float r, t;
  };
  const Case cases[] = {
      {1.01f, 0.75f},  // beyond the sprite's edge
      {0.6f, 0.25f},   // outside the outer edge R = 0.5
      {0.2f, 0.7f},    // inside the inner edge R - 1 = 0.4
      {0.0f, 0.0f},    // birth: m = 1 is still water
      {0.5f, 0.5f},    // m = 0.5, between the crests
  };
  for (const Case& c : cases) EXPECT_EQ(ringValue(c.r, c.t, 2.0f), 0.0f) << c.r << " " << c.t;
}

TEST(RingFramesLayout, FramesFollowTimeInOrder) {
  // An odd size and frame count make a mixed-up index or time visible.
  constexpr unsigned size = 7, count = 13;
  const auto frames = makeRingFrames(size, count, 3.0f);
  uint8_t expected[size * size];
  for (unsigned f = 0; f < count; ++f) {
    makeRingFrame(expected, size, static_cast<float>(f) / count, 3.0f);
    for (unsigned p = 0; p < size * size; ++p) {
      ASSERT_EQ(frames[f * size * size + p], expected[p]) << "frame " << f << " byte " << p;
    }
  }
  // And the frame really depends on x and y the stated way: (x, 0) is r = x / size.
  for (unsigned x = 0; x < size; ++x) {
    const float t = 5.0f / count;
    EXPECT_EQ(frames[5 * size * size + x],
              static_cast<uint8_t>(255.0f * ringValue(static_cast<float>(x) / size, t, 3.0f)));
  }
}

}  // namespace
