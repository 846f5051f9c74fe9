#include "imaging/compositing.h"
#include "imaging/icons.h"
#include "imaging/shade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <random>
#include <vector>

#include "tests/imaging/guarded_buffer.h"

namespace {

struct BlendCase {
  const char* name;
  BlendOp op;
  unsigned m;
  unsigned d;
  unsigned expected;
};

TEST(BlendOps, Figures) {
  const BlendCase cases[] = {
      {"add", blendAdd, 200, 100, 255},       {"add", blendAdd, 10, 20, 30},
      {"add", blendAdd, 0, 77, 77},           {"add", blendAdd, 155, 100, 255},
      {"screen", blendScreen, 128, 128, 191}, {"screen", blendScreen, 100, 200, 221},
      {"addHalf", blendAddHalf, 0, 250, 250}, {"addHalf", blendAddHalf, 1, 250, 250},
      {"addHalf", blendAddHalf, 3, 250, 251}, {"addHalf", blendAddHalf, 255, 200, 255},
      {"addHalf", blendAddHalf, 100, 20, 70},
  };
  for (const BlendCase& c : cases) {
    EXPECT_EQ(c.op(c.m, c.d), c.expected) << c.name << "(" << c.m << ", " << c.d << ")";
  }
}

TEST(BlendOps, ScreenLightensWithinRange) {
  for (unsigned d = 0; d < 256; ++d) {
    EXPECT_EQ(blendScreen(0, d), d);
    EXPECT_EQ(blendScreen(255, d), 255u);
    for (unsigned m = 0; m < 256; ++m) {
      const unsigned result = blendScreen(m, d);
      ASSERT_LE(result, 255u);
      ASSERT_GE(result, std::max(m, d)) << m << "," << d;
    }
  }
}

TEST(BlendOps, ZeroMaskLeavesEverySampleAlone) {
  for (BlendOp op : {blendAdd, blendScreen, blendAddHalf}) {
    for (unsigned d = 0; d < 256; ++d) EXPECT_EQ(op(0, d), d);
  }
}

TEST(ShadeTables, FactorsHaveTheirBitPatterns) {
  const auto bits = [](float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
  };
  EXPECT_EQ(bits(shadeFactor35()), 0x3EB33334u);
  EXPECT_EQ(bits(shadeFactor65()), 0x3F266666u);
}

TEST(ShadeTables, TruncateTheExactProduct) {
  ShadeTable shade35, shade65;
  buildShadeTable(shade35, shadeFactor35());
  buildShadeTable(shade65, shadeFactor65());
  for (unsigned i = 0; i < 256; ++i) {
    EXPECT_EQ(shade35[i], 35 * i / 100) << i;
    const unsigned below = (i != 0 && i % 20 == 0) ? 1 : 0;
    EXPECT_EQ(shade65[i], 65 * i / 100 - below) << i;
  }
  EXPECT_EQ(shade35[20], 7);
  EXPECT_EQ(shade35[255], 89);
  EXPECT_EQ(shade65[0], 0);
  EXPECT_EQ(shade65[20], 12);
  EXPECT_EQ(shade65[200], 129);
  EXPECT_EQ(shade65[240], 155);
  EXPECT_EQ(shade65[255], 165);
}

std::vector<unsigned> row(const Image& icon, uint32_t y) {
  std::vector<unsigned> values;
  for (uint32_t x = 0; x < icon.width(); ++x) values.push_back(icon.sample(y * icon.width() + x));
  return values;
}

TEST(Icons, RightArrow) {
  const Image icon = makeRightArrowIcon();
  ASSERT_EQ(icon.width(), 10u);
  ASSERT_EQ(icon.height(), 11u);
  ASSERT_EQ(icon.channels(), 1u);
  EXPECT_EQ(row(icon, 0), (std::vector<unsigned>{48, 16, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(row(icon, 10), (std::vector<unsigned>{128, 239, 128, 16, 0, 0, 0, 0, 0, 0}));
  for (uint32_t y = 0; y < 11; ++y) {
    EXPECT_EQ(icon.sample(y * 10 + 9), (y == 5 || y == 6) ? 96 : 0) << y;
  }
  // Symmetric about its middle rows except the one-sided fringe of row 0.
  for (uint32_t y = 1; y <= 5; ++y) EXPECT_EQ(row(icon, y), row(icon, 11 - y)) << y;
}

TEST(Icons, LeftArrowMirrorsTheRightOne) {
  const Image right = makeRightArrowIcon();
  const Image left = makeLeftArrowIcon();
  ASSERT_EQ(left.width(), 10u);
  ASSERT_EQ(left.height(), 11u);
  for (uint32_t y = 0; y < 11; ++y) {
    for (uint32_t x = 0; x < 10; ++x) {
      EXPECT_EQ(left.sample(y * 10 + x), right.sample(y * 10 + 9 - x)) << x << "," << y;
    }
  }
}

TEST(Icons, UpDownArrow) {
  const Image icon = makeUpDownArrowIcon();
  ASSERT_EQ(icon.width(), 11u);
  ASSERT_EQ(icon.height(), 20u);
  const std::vector<unsigned> joint{48, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128};
  const std::vector<unsigned> tip{0, 0, 0, 0, 0, 96, 96, 0, 0, 0, 0};
  EXPECT_EQ(row(icon, 9), joint);
  EXPECT_EQ(row(icon, 10), joint);
  EXPECT_EQ(row(icon, 0), tip);
  EXPECT_EQ(row(icon, 19), tip);
  for (uint32_t y = 0; y < 10; ++y) EXPECT_EQ(row(icon, y), row(icon, 19 - y)) << y;
}

TEST(Icons, WindowButtons) {
  const Image icon = makeWindowButtonsIcon();
  ASSERT_EQ(icon.width(), 22u);
  ASSERT_EQ(icon.height(), 10u);
  const std::vector<unsigned> frame{128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 0,
                                    0,   128, 128, 128, 128, 128, 128, 128, 128, 128, 128};
  EXPECT_EQ(row(icon, 0), frame);
  EXPECT_EQ(row(icon, 9), frame);
  EXPECT_EQ(row(icon, 2), (std::vector<unsigned>{128, 0, 255, 255, 255, 255, 255, 255, 0, 128, 0, 0,
                                                 128, 0, 255, 255, 0,   0,   255, 255, 0, 128}));
  EXPECT_EQ(row(icon, 4), (std::vector<unsigned>{128, 0,   0, 0, 0,   0,   0,   0,   0, 128, 0,
                                                 0,   128, 0, 0, 255, 255, 255, 255, 0, 0,   128}));
  // The close cross is the same upside down; the minimise bar sits on rows 2 and 3 only.
  for (uint32_t y = 0; y < 10; ++y) {
    for (uint32_t x = 12; x < 22; ++x) {
      EXPECT_EQ(icon.sample(y * 22 + x), icon.sample((9 - y) * 22 + x)) << x << "," << y;
    }
    const bool bar = (y == 2 || y == 3);
    EXPECT_EQ(icon.sample(y * 22 + 4), bar ? 255 : (y == 0 || y == 9 ? 128 : 0)) << y;
  }
}

// A 3x2 mask with a zero sample, so unchanged pixels inside it are covered too.
Image smallMask() {
  const uint8_t samples[6] = {10, 0, 30, 40, 50, 255};
  return Image(3, 2, 1, samples);
}

// The destination after blending, worked out from the destination's side.
std::vector<uint8_t> expectedBlend(const std::vector<uint8_t>& before, const Image& mask, int x,
                                   int y, int width, int height, int channels, BlendOp op) {
  std::vector<uint8_t> result = before;
  for (int dy = 0; dy < height; ++dy) {
    for (int dx = 0; dx < width; ++dx) {
      const int sx = dx - x;
      const int sy = dy - y;
      if (sx < 0 || sy < 0 || sx >= static_cast<int>(mask.width()) ||
          sy >= static_cast<int>(mask.height())) {
        continue;
      }
      const unsigned m = mask.sample(sy * mask.width() + sx);
      for (int k = 0; k < channels; ++k) {
        uint8_t& sample = result[(dy * width + dx) * channels + k];
        sample = static_cast<uint8_t>(op(m, sample));
      }
    }
  }
  return result;
}

TEST(BlendImage, ClipsAtEveryEdge) {
  const Image mask = smallMask();
  for (int y = -3; y <= 5; ++y) {
    for (int x = -4; x <= 6; ++x) {
      GuardedBuffer buffer(5, 4, 3);
      buffer.fillPattern();
      const std::vector<uint8_t> before = buffer.inside();
      blendImage(mask, x, y, buffer.pixels(), 5, 4, 3, blendAdd);
      EXPECT_EQ(buffer.inside(), expectedBlend(before, mask, x, y, 5, 4, 3, blendAdd))
          << "at " << x << "," << y;
      EXPECT_TRUE(buffer.guardsIntact()) << "at " << x << "," << y;
    }
  }
}

// Any operation other than the three is applied to every sample, zeros included.
unsigned blendAverage(unsigned m, unsigned d) { return (m + d + 1) / 2; }

TEST(BlendImage, EveryOperationAndChannelCountGivesTheOperationsFigures) {
  // Every sample value, zeros among them, over a buffer whose samples all differ.
  Image mask(16, 16, 1, nullptr);
  for (int i = 0; i < 256; ++i) mask.samples()[i] = static_cast<uint8_t>(i * 7 % 256);
  const struct {
    const char* name;
    BlendOp op;
  } ops[] = {{"add", blendAdd},
             {"screen", blendScreen},
             {"addHalf", blendAddHalf},
             {"average", blendAverage}};
  for (const auto& op : ops) {
    for (int channels : {1, 3, 4}) {
      for (int x : {-5, 2, 12}) {
        GuardedBuffer buffer(20, 18, channels);
        buffer.fillPattern();
        const std::vector<uint8_t> before = buffer.inside();
        blendImage(mask, x, 1, buffer.pixels(), 20, 18, channels, op.op);
        ASSERT_EQ(buffer.inside(), expectedBlend(before, mask, x, 1, 20, 18, channels, op.op))
            << op.name << ", " << channels << " channels, at x " << x;
        ASSERT_TRUE(buffer.guardsIntact());
      }
    }
  }
}

TEST(BlendImage, EveryMaskAndDestinationPairGivesTheOperationsFigure) {
  // Mask sample x over destination sample y, in all three channels: every pair once.
  Image mask(256, 256, 1, nullptr);
  for (int i = 0; i < 256 * 256; ++i) mask.samples()[i] = static_cast<uint8_t>(i % 256);
  const BlendOp ops[] = {blendAdd, blendScreen, blendAddHalf};
  for (BlendOp op : ops) {
    GuardedBuffer buffer(256, 256, 3);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x)
        for (int k = 0; k < 3; ++k) buffer.at(x, y, k) = static_cast<uint8_t>(y);
    blendImage(mask, 0, 0, buffer.pixels(), 256, 256, 3, op);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x)
        for (int k = 0; k < 3; ++k)
          ASSERT_EQ(buffer.at(x, y, k), op(static_cast<unsigned>(x), static_cast<unsigned>(y)))
              << "mask " << x << " over " << y;
    ASSERT_TRUE(buffer.guardsIntact());
  }
}

TEST(BlendImage, RowsOfEveryWidthAndPlaceMatchTheSampleBySampleBlend) {
  // Random masks (a third of their samples 0) over random destinations; widths and places
  // around the sixteen- and eight-pixel steps, so whole steps, the pixels after them and
  // clipped rows all meet the per-sample figures.
  std::mt19937 random(12);
  const BlendOp ops[] = {blendAdd, blendScreen, blendAddHalf};
  for (BlendOp op : ops) {
    for (int maskWidth : {1, 5, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 32, 33, 40, 47, 49}) {
      for (int x : {-9, -1, 0, 3, 50 - maskWidth, 45}) {
        Image mask(static_cast<uint32_t>(maskWidth), 3, 1, nullptr);
        for (int i = 0; i < maskWidth * 3; ++i) {
          const unsigned r = random();
          mask.samples()[i] = static_cast<uint8_t>(r % 3 == 0 ? 0 : r >> 8);
        }
        GuardedBuffer buffer(50, 4, 3);
        for (size_t i = 0; i < buffer.size(); ++i)
          buffer.pixels()[i] = static_cast<uint8_t>(random());
        const std::vector<uint8_t> before = buffer.inside();
        blendImage(mask, x, 1, buffer.pixels(), 50, 4, 3, op);
        ASSERT_EQ(buffer.inside(), expectedBlend(before, mask, x, 1, 50, 4, 3, op))
            << "width " << maskWidth << " at x " << x;
        ASSERT_TRUE(buffer.guardsIntact());
      }
    }
  }
}

TEST(BlendImage, PlacesMaskPixelZeroAtTheGivenCorner) {
  GuardedBuffer buffer(320, 240, 3);
  std::fill(buffer.pixels(), buffer.pixels() + buffer.size(), 0);
  blendImage(smallMask(), 296, 228, buffer.pixels(), 320, 240, 3, blendScreen);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(buffer.at(296, 228, k), 10);
    EXPECT_EQ(buffer.at(297, 228, k), 0);
    EXPECT_EQ(buffer.at(298, 229, k), 255);
  }
  EXPECT_TRUE(buffer.guardsIntact());
}

TEST(BlendImage, EmptyMaskDrawsNothing) {
  GuardedBuffer buffer(4, 4, 3);
  buffer.fillPattern();
  const std::vector<uint8_t> before = buffer.inside();
  blendImage(Image(), 0, 0, buffer.pixels(), 4, 4, 3, blendAdd);
  EXPECT_EQ(buffer.inside(), before);
}

TEST(BlendImageOnce, BlendsEachPixelAtMostOnce) {
  const Image mask = smallMask();
  GuardedBuffer buffer(5, 4, 3);
  buffer.fillPattern();
  const std::vector<uint8_t> before = buffer.inside();
  std::vector<uint8_t> coverage(20, 0);
  blendImageOnce(mask, 1, 1, buffer.pixels(), 5, 4, 3, blendAddHalf, coverage.data());
  const std::vector<uint8_t> once = buffer.inside();
  EXPECT_EQ(once, expectedBlend(before, mask, 1, 1, 5, 4, 3, blendAddHalf));
  blendImageOnce(mask, 1, 1, buffer.pixels(), 5, 4, 3, blendAddHalf, coverage.data());
  EXPECT_EQ(buffer.inside(), once);

  // Only the non-zero samples mark the map: (2,1) stays free for the next mask.
  std::vector<uint8_t> expectedCoverage(20, 0);
  for (int p : {1 * 5 + 1, 1 * 5 + 3, 2 * 5 + 1, 2 * 5 + 2, 2 * 5 + 3}) expectedCoverage[p] = 1;
  EXPECT_EQ(coverage, expectedCoverage);

  // A shifted mask only touches pixels the first one left free, and clips like blendImage.
  blendImageOnce(mask, 2, 2, buffer.pixels(), 5, 4, 3, blendAdd, coverage.data());
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(buffer.at(2, 2, k), once[(2 * 5 + 2) * 3 + k]);                // covered before
    EXPECT_EQ(buffer.at(4, 2, k), blendAdd(30, once[(2 * 5 + 4) * 3 + k]));  // free
  }
  blendImageOnce(mask, 4, 3, buffer.pixels(), 5, 4, 3, blendAdd, coverage.data());
  EXPECT_TRUE(buffer.guardsIntact());
}

TEST(TileTexture, SwapsChannelsAndRepeatsFromTheCorner) {
  std::vector<uint8_t> texels(240 * 240 * 3);
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 240; ++x) {
      uint8_t* texel = &texels[(y * 240 + x) * 3];
      texel[0] = static_cast<uint8_t>(x);         // red
      texel[1] = static_cast<uint8_t>(y);         // green
      texel[2] = static_cast<uint8_t>(x ^ 0x55);  // blue
    }
  }
  const Image texture(240, 240, 3, texels.data());
  GuardedBuffer frame(320, 240, 3);
  tileTexture(frame.pixels(), 320, 240, texture);
  EXPECT_TRUE(frame.guardsIntact());
  for (int y = 0; y < 240; y += 7) {
    for (int x = 0; x < 320; ++x) {
      const int tx = x % 240;
      ASSERT_EQ(frame.at(x, y, 0), tx ^ 0x55) << x << "," << y;  // blue
      ASSERT_EQ(frame.at(x, y, 1), y);
      ASSERT_EQ(frame.at(x, y, 2), tx);  // red
    }
  }
  EXPECT_EQ(frame.at(240, 13, 2), 0);
  EXPECT_EQ(frame.at(239, 13, 2), 239);
}

TEST(TileTexture, RepeatsInBothDirections) {
  // 3x2 texture: texel t has red t, green 10 + t, blue 20 + t.
  std::vector<uint8_t> texels;
  for (uint8_t t = 0; t < 6; ++t)
    texels.insert(texels.end(), {t, uint8_t(10 + t), uint8_t(20 + t)});
  const Image texture(3, 2, 3, texels.data());
  GuardedBuffer buffer(7, 5, 3);
  tileTexture(buffer.pixels(), 7, 5, texture);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) {
      const int t = (x % 3) + (y % 2) * 3;
      EXPECT_EQ(buffer.at(x, y, 0), 20 + t);
      EXPECT_EQ(buffer.at(x, y, 1), 10 + t);
      EXPECT_EQ(buffer.at(x, y, 2), t);
    }
  }
  EXPECT_TRUE(buffer.guardsIntact());
}

TEST(TileTexture, TextureWithoutColourSamplesPaintsBlack) {
  for (const Image& texture : {Image(2, 2, 1, nullptr), Image()}) {
    GuardedBuffer buffer(4, 4, 3);
    buffer.fillPattern();
    tileTexture(buffer.pixels(), 4, 4, texture);
    EXPECT_EQ(buffer.inside(), std::vector<uint8_t>(4 * 4 * 3, 0));
    EXPECT_TRUE(buffer.guardsIntact());
  }
}

TEST(DarkenRect, HalvesOnlyTheVisiblePart) {
  struct Rect {
    int w, h, x, y;
  };
  const Rect rects[] = {{2, 2, 1, 1},  {3, 10, 1, 2},    {10, 2, -4, 0}, {3, 3, -1, -1},
                        {3, 3, 4, 3},  {20, 20, -5, -5}, {2, 2, 5, 0},   {2, 2, 0, 4},
                        {2, 2, -2, 0}, {0, 3, 1, 1},     {3, -1, 1, 1}};
  for (const Rect& r : rects) {
    GuardedBuffer buffer(5, 4, 3);
    buffer.fillPattern();
    std::vector<uint8_t> expected = buffer.inside();
    for (int dy = 0; dy < 4; ++dy) {
      for (int dx = 0; dx < 5; ++dx) {
        if (dx < r.x || dx >= r.x + r.w || dy < r.y || dy >= r.y + r.h) continue;
        for (int k = 0; k < 3; ++k) expected[(dy * 5 + dx) * 3 + k] /= 2;
      }
    }
    darkenRect(r.w, r.h, r.x, r.y, buffer.pixels(), 5, 4);
    EXPECT_EQ(buffer.inside(), expected) << r.w << "x" << r.h << " at " << r.x << "," << r.y;
    EXPECT_TRUE(buffer.guardsIntact());
  }
}

}  // namespace
