// RippleBackground: drop placement and stepping against a replay of the generator, the
// optimised buildMap against a plain reference, the edge folding, the clamps and paint.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "effects/ripple.h"
#include "platform/random.h"

namespace {

constexpr int kFrames = 100;
constexpr int kRing = 30;
constexpr int kDrops = 10;
constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kFieldWidth = kWidth + 1;
constexpr int kFieldHeight = kHeight + 1;
constexpr int kPixels = kWidth * kHeight;

using Drop = RippleBackground::Drop;

struct Field {
  std::vector<uint16_t> heights;
  std::vector<int32_t> map;
};

// The height field and map computed the plain way: every stamp cell folded on its own,
// columns outer and rows inner, as the animation is defined.
Field referenceBuildMap(const uint8_t* rings, int ringSize, const Drop* drops, int dropCount,
                        int width, int height) {
  const int fieldWidth = width + 1;
  const int fieldHeight = height + 1;
  Field field{std::vector<uint16_t>(static_cast<size_t>(fieldWidth) * fieldHeight, 0),
              std::vector<int32_t>(static_cast<size_t>(width) * height, -1)};
  auto fold = [](int p, int extent) {
    if (p < 0) p = -p;
    if (p >= extent) p = extent - 1 - p % extent;
    return p;
  };
  for (int d = 0; d < dropCount; ++d) {
    for (int i = 1 - ringSize; i <= ringSize - 1; ++i) {
      for (int j = 1 - ringSize; j <= ringSize - 1; ++j) {
        const int px = fold(drops[d].x + i, fieldWidth);
        const int py = fold(drops[d].y + j, fieldHeight);
        uint16_t& cell = field.heights[py * fieldWidth + px];
        cell = static_cast<uint16_t>(
            cell +
            rings[drops[d].age * ringSize * ringSize + std::abs(j) * ringSize + std::abs(i)]);
      }
    }
  }
  auto h = [&](int x, int y) { return field.heights[y * fieldWidth + x]; };
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      const int a = static_cast<int16_t>(h(x, y) - h(x + 1, y + 1)) >> 3;
      const int b = static_cast<int16_t>(h(x + 1, y) - h(x, y + 1)) >> 3;
      const int tx = std::clamp(x + a - b, 0, width - 1);
      const int ty = std::clamp(y + a + b, 0, height - 1);
      field.map[y * width + x] = ty * width + tx;
    }
  }
  return field;
}

void expectSameAsReference(RippleBackground& ripples, int ringSize, int width, int height,
                           const char* what) {
  ripples.buildMap();
  const std::unique_ptr<uint8_t[]> rings = ripples.ringFrames();
  const Field expected =
      referenceBuildMap(rings.get(), ringSize, ripples.drops(), ripples.dropCount(), width, height);
  const size_t cells = expected.heights.size();
  const size_t mismatchedHeight =
      std::mismatch(expected.heights.begin(), expected.heights.end(), ripples.heights()).first -
      expected.heights.begin();
  ASSERT_EQ(mismatchedHeight, cells) << what << ": first differing height cell";
  const std::vector<int32_t> map = ripples.map();
  const size_t mismatchedMap =
      std::mismatch(expected.map.begin(), expected.map.end(), map.begin()).first -
      expected.map.begin();
  ASSERT_EQ(mismatchedMap, expected.map.size()) << what << ": first differing map entry";
}

// A position favouring the edges: a third of the draws land within a ring of each border.
int edgyPosition(std::mt19937& rng, int extent) {
  switch (rng() % 3) {
    case 0: return static_cast<int>(rng() % 32);
    case 1: return extent - static_cast<int>(rng() % 32);
    default: return static_cast<int>(rng() % static_cast<unsigned>(extent + 1));
  }
}

TEST(RippleBackground, ConstructionSpreadsAgesAndDrawsXThenY) {
  platform::seedRandom(12345);
  RippleBackground ripples(kFrames, kRing, kDrops, kWidth, kHeight);
  platform::seedRandom(12345);
  ASSERT_EQ(ripples.dropCount(), kDrops);
  for (int i = 0; i < kDrops; ++i) {
    const Drop& drop = ripples.drops()[i];
    EXPECT_EQ(drop.age, 10 * i);
    EXPECT_EQ(drop.x, randomBelow(kWidth + 1)) << "drop " << i;
    EXPECT_EQ(drop.y, randomBelow(kHeight + 1)) << "drop " << i;
  }
  // Uneven division truncates: 7 drops over 100 frames.
  RippleBackground seven(kFrames, kRing, 7, kWidth, kHeight);
  const int ages[] = {0, 14, 28, 42, 57, 71, 85};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(seven.drops()[i].age, ages[i]);
}

TEST(RippleBackground, HundredStepsMoveEveryDropOnceInDropOrder) {
  platform::seedRandom(777);
  RippleBackground ripples(kFrames, kRing, kDrops, kWidth, kHeight);
  std::vector<Drop> start(ripples.drops(), ripples.drops() + kDrops);

  // The replay: the generator continues where the constructor left it.
  std::vector<Drop> expected = start;
  std::vector<int> moves(kDrops, 0);
  platform::seedRandom(4242);
  for (int s = 0; s < kFrames; ++s) {
    for (int i = 0; i < kDrops; ++i) {
      expected[i].age = (expected[i].age + 1) % kFrames;
      if (expected[i].age == 0) {
        expected[i].x = randomBelow(kWidth + 1);
        expected[i].y = randomBelow(kHeight + 1);
        ++moves[i];
      }
    }
  }
  const int nextDraw = platform::nextRandom();

  platform::seedRandom(4242);
  for (int s = 0; s < kFrames; ++s) ripples.step();
  for (int i = 0; i < kDrops; ++i) {
    const Drop& drop = ripples.drops()[i];
    EXPECT_EQ(moves[i], 1) << "drop " << i;
    EXPECT_EQ(drop.age, start[i].age) << "drop " << i;
    EXPECT_EQ(drop.x, expected[i].x) << "drop " << i;
    EXPECT_EQ(drop.y, expected[i].y) << "drop " << i;
  }
  EXPECT_EQ(platform::nextRandom(), nextDraw) << "step drew a different number of values";
}

TEST(RippleBackground, StepDrawsOnlyWhenAnAgeWraps) {
  RippleBackground ripples(kFrames, kRing, 2, kWidth, kHeight);
  ripples.mutableDrops()[0] = {5, 6, 98};
  ripples.mutableDrops()[1] = {7, 8, 40};
  platform::seedRandom(99);
  ripples.step();  // ages 99 and 41: nothing moves, nothing is drawn
  EXPECT_EQ(ripples.drops()[0].x, 5);
  EXPECT_EQ(ripples.drops()[0].y, 6);
  const int untouched = platform::nextRandom();
  platform::seedRandom(99);
  EXPECT_EQ(platform::nextRandom(), untouched);
  platform::seedRandom(99);
  ripples.step();  // drop 0 wraps to 0 and moves; drop 1 stays
  platform::seedRandom(99);
  const int x = randomBelow(kWidth + 1);
  const int y = randomBelow(kHeight + 1);
  EXPECT_EQ(ripples.drops()[0].age, 0);
  EXPECT_EQ(ripples.drops()[0].x, x);
  EXPECT_EQ(ripples.drops()[0].y, y);
  EXPECT_EQ(ripples.drops()[1].x, 7);
  EXPECT_EQ(ripples.drops()[1].age, 42);
}

TEST(RippleBackground, BuildMapMatchesReferenceOnRandomDropSets) {
  RippleBackground ripples(kFrames, kRing, kDrops, kWidth, kHeight);
  std::mt19937 rng(2024);
  for (int set = 0; set < 300; ++set) {
    for (int i = 0; i < kDrops; ++i) {
      ripples.mutableDrops()[i] = {edgyPosition(rng, kWidth), edgyPosition(rng, kHeight),
                                   static_cast<int32_t>(rng() % kFrames)};
    }
    expectSameAsReference(ripples, kRing, kWidth, kHeight, ("set " + std::to_string(set)).c_str());
  }
}

TEST(RippleBackground, BuildMapMatchesReferenceOnEveryEdgeAndCorner) {
  // Each drop alone at every offset 0..30 from each edge, and at all four corners,
  // for ages that cover young, full and fading rings.
  RippleBackground ripples(kFrames, kRing, 1, kWidth, kHeight);
  Drop& drop = ripples.mutableDrops()[0];
  for (int age : {1, 12, 25, 50, 70, 99}) {
    for (int d = 0; d <= kRing; ++d) {
      const Drop places[] = {{d, 120, age},         {kWidth - d, 120, age},
                             {160, d, age},         {160, kHeight - d, age},
                             {d, d, age},           {kWidth - d, d, age},
                             {d, kHeight - d, age}, {kWidth - d, kHeight - d, age}};
      for (const Drop& place : places) {
        drop = place;
        expectSameAsReference(ripples, kRing, kWidth, kHeight, "edge drop");
      }
    }
  }
}

TEST(RippleBackground, BuildMapMatchesReferenceOnOtherShapes) {
  // Fields narrower than a ring fold several times; odd rings and frame counts too.
  struct Shape {
    int frames, ring, drops, width, height;
  };
  const Shape shapes[] = {{100, 30, 10, 20, 12},
                          {37, 5, 3, 64, 9},
                          {50, 30, 4, 1, 1},
                          {16, 12, 6, 31, 200},
                          {100, 30, 25, 320, 240}};
  std::mt19937 rng(7);
  for (const Shape& s : shapes) {
    RippleBackground ripples(s.frames, static_cast<unsigned>(s.ring), s.drops, s.width, s.height);
    for (int set = 0; set < 40; ++set) {
      for (int i = 0; i < s.drops; ++i) {
        ripples.mutableDrops()[i] = {static_cast<int32_t>(rng() % (s.width + 1)),
                                     static_cast<int32_t>(rng() % (s.height + 1)),
                                     static_cast<int32_t>(rng() % s.frames)};
      }
      expectSameAsReference(ripples, s.ring, s.width, s.height, "shape");
    }
  }
}

class SingleDrop : public ::testing::Test {
 protected:
  static constexpr int kAge = 50;
  SingleDrop() : ripples_(kFrames, kRing, 1, kWidth, kHeight), rings_(ripples_.ringFrames()) {}
  // The quarter ring byte at offset (i, j) of frame kAge.
  int ring(int i, int j) const { return rings_[kAge * kRing * kRing + j * kRing + i]; }
  int height(int x, int y) const { return ripples_.heights()[y * kFieldWidth + x]; }
  void place(int x, int y) {
    ripples_.mutableDrops()[0] = {x, y, kAge};
    ripples_.buildMap();
  }
  RippleBackground ripples_;
  std::unique_ptr<uint8_t[]> rings_;
};

TEST_F(SingleDrop, LowEdgesReflectAboutTheEdgeCell) {
  place(0, 120);
  EXPECT_EQ(height(0, 120), ring(0, 0));
  for (int c = 1; c < kRing; ++c) EXPECT_EQ(height(c, 120), 2 * ring(c, 0)) << "column " << c;
  EXPECT_EQ(height(kRing, 120), 0);
  place(160, 0);
  EXPECT_EQ(height(160, 0), ring(0, 0));
  for (int r = 1; r < kRing; ++r) EXPECT_EQ(height(163, r), 2 * ring(3, r)) << "row " << r;
}

TEST_F(SingleDrop, HighEdgesRepeatTheEdgeCell) {
  // Offset k inside meets offset k + 1 folded back: 320 takes 0 and 1, 291 only 29.
  place(kWidth, 120);
  for (int k = 0; k < kRing - 1; ++k) {
    EXPECT_EQ(height(kWidth - k, 120), ring(k, 0) + ring(k + 1, 0)) << "column " << kWidth - k;
  }
  EXPECT_EQ(height(kWidth - (kRing - 1), 120), ring(kRing - 1, 0));
  place(160, kHeight);
  for (int k = 0; k < kRing - 1; ++k) {
    EXPECT_EQ(height(162, kHeight - k), ring(2, k) + ring(2, k + 1)) << "row " << kHeight - k;
  }
  EXPECT_EQ(height(162, kHeight - (kRing - 1)), ring(2, kRing - 1));
}

TEST_F(SingleDrop, AwayFromTheRingTheMapIsIdentityAndPaintCopies) {
  place(60, 60);
  std::vector<uint8_t> picture(kPixels * 3);
  std::mt19937 rng(5);
  for (uint8_t& byte : picture) byte = static_cast<uint8_t>(rng());
  std::vector<uint8_t> pixels(kPixels * 3, 0);
  ripples_.paint(pixels.data(), picture.data());
  const std::vector<int32_t> map = ripples_.map();
  int distorted = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int i = y * kWidth + x;
      const int source = map[i];
      // Every frame pixel shows exactly the picture pixel the map names.
      ASSERT_EQ(std::memcmp(&pixels[i * 3], &picture[source * 3], 3), 0) << "pixel " << i;
      if (std::abs(x - 60) >= kRing + 1 || std::abs(y - 60) >= kRing + 1) {
        ASSERT_EQ(source, i) << "(" << x << ", " << y << ")";
      }
      distorted += source != i;
    }
  }
  EXPECT_GT(distorted, 500);  // the ring itself does bend the picture
}

TEST(RippleBackground, PaintGathersThroughAnyMap) {
  // Corner drops bend sources onto the last picture pixel from inside the frame, which
  // the four-byte moves must not read past; odd shapes leave partial blocks at the end.
  struct Shape {
    int width, height;
  };
  const Shape shapes[] = {{kWidth, kHeight}, {20, 12}, {31, 7}};
  std::mt19937 rng(17);
  for (const Shape& shape : shapes) {
    const int pixels = shape.width * shape.height;
    RippleBackground ripples(kFrames, kRing, kDrops, shape.width, shape.height);
    std::vector<uint8_t> picture(static_cast<size_t>(pixels) * 3);
    for (uint8_t& byte : picture) byte = static_cast<uint8_t>(rng());
    std::vector<uint8_t> frame(picture.size());
    int lastSourceHits = 0;
    for (int set = 0; set < 60; ++set) {
      for (int i = 0; i < kDrops; ++i) {
        const bool corner = i < 3;
        ripples.mutableDrops()[i] = {
            corner ? shape.width - static_cast<int32_t>(rng() % 8) : edgyPosition(rng, shape.width),
            corner ? shape.height - static_cast<int32_t>(rng() % 8)
                   : edgyPosition(rng, shape.height),
            static_cast<int32_t>(1 + rng() % 60)};
      }
      ripples.buildMap();
      std::fill(frame.begin(), frame.end(), uint8_t{0xA5});
      ripples.paint(frame.data(), picture.data());
      const std::vector<int32_t> map = ripples.map();
      for (int i = 0; i < pixels; ++i) {
        const int source = map[i];
        lastSourceHits += source == pixels - 1 && i != pixels - 1;
        ASSERT_EQ(std::memcmp(&frame[i * 3], &picture[source * 3], 3), 0)
            << shape.width << "x" << shape.height << " set " << set << " pixel " << i;
      }
    }
    EXPECT_GT(lastSourceHits, 0) << shape.width << "x" << shape.height;
  }
}

TEST(RippleBackground, StillWaterCopiesThePictureUnchanged) {
  RippleBackground ripples(kFrames, kRing, kDrops, kWidth, kHeight);
  std::mt19937 rng(11);
  for (int i = 0; i < kDrops; ++i) {
    ripples.mutableDrops()[i] = {static_cast<int32_t>(rng() % 321),
                                 static_cast<int32_t>(rng() % 241), 0};  // age 0: empty ring
  }
  ripples.buildMap();
  for (int c = 0; c < kFieldWidth * kFieldHeight; ++c) ASSERT_EQ(ripples.heights()[c], 0);
  const std::vector<int32_t> map = ripples.map();
  for (int i = 0; i < kPixels; ++i) ASSERT_EQ(map[i], i);
  // Exactly sized buffers, so a sanitizer build sees any access past either end.
  std::vector<uint8_t> picture(kPixels * 3);
  for (uint8_t& byte : picture) byte = static_cast<uint8_t>(rng());
  std::vector<uint8_t> pixels(kPixels * 3, 0x5A);
  ripples.paint(pixels.data(), picture.data());
  EXPECT_EQ(pixels, picture);
}

TEST(RippleBackground, MapClampsSourcesToTheFrame) {
  // Steep rings pressed into the corners push sources past every border.
  RippleBackground ripples(kFrames, kRing, kDrops, kWidth, kHeight);
  std::mt19937 rng(3);
  bool clampedLeft = false, clampedRight = false, clampedBottom = false, clampedTop = false;
  for (int set = 0; set < 50; ++set) {
    for (int i = 0; i < kDrops; ++i) {
      ripples.mutableDrops()[i] = {edgyPosition(rng, kWidth), edgyPosition(rng, kHeight),
                                   static_cast<int32_t>(5 + rng() % 40)};
    }
    ripples.buildMap();
    const uint16_t* h = ripples.heights();
    const std::vector<int32_t> map = ripples.map();
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const int a =
            static_cast<int16_t>(h[y * kFieldWidth + x] - h[(y + 1) * kFieldWidth + x + 1]) >> 3;
        const int b =
            static_cast<int16_t>(h[y * kFieldWidth + x + 1] - h[(y + 1) * kFieldWidth + x]) >> 3;
        const int tx = x + a - b, ty = y + a + b;
        const int entry = map[y * kWidth + x];
        ASSERT_GE(entry, 0);
        ASSERT_LT(entry, kPixels);
        if (tx < 0) {
          clampedLeft = true;
          ASSERT_EQ(entry % kWidth, 0);
        }
        if (tx >= kWidth) {
          clampedRight = true;
          ASSERT_EQ(entry % kWidth, kWidth - 1);
        }
        if (ty < 0) {
          clampedBottom = true;
          ASSERT_EQ(entry / kWidth, 0);
        }
        if (ty >= kHeight) {
          clampedTop = true;
          ASSERT_EQ(entry / kWidth, kHeight - 1);
        }
      }
    }
  }
  EXPECT_TRUE(clampedLeft);
  EXPECT_TRUE(clampedRight);
  EXPECT_TRUE(clampedBottom);
  EXPECT_TRUE(clampedTop);
}

}  // namespace
