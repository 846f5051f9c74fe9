// The magnified frame: the automatic factor, positions mapped back to the frame, and the
// blit that shows every frame pixel as an N x N block with the rows turned top first.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/common/frames.h"
#include "platform/common/window_state.h"
#include "platform/platform.h"
#include "platform/scale.h"

namespace {

using platform::frameHeight;
using platform::frameWidth;

TEST(AutoScale, TheLargestWindowWithinFortyFivePercentOfTheHeightThatFits) {
  // A commented case keeps its line: clang-format would pack it beside others.
  // clang-format off
  struct Case {
    int width, height, scale;
  } cases[] = {
      {800, 600, 1},   {1024, 768, 1},  {1366, 768, 1},  {1920, 1080, 2}, {1920, 1200, 2},
      {2560, 1440, 2}, {3840, 2160, 4}, {5120, 2880, 5},
      {1080, 1920, 3},  // portrait: 960 across still fits
      {2000, 1600, 3},  // 720 lines are exactly 45 % of 1600
      {2000, 1599, 2},
      {1279, 4320, 3},  // 45 % of the height allows 8, but 320 x 4 would not fit across
      {639, 2160, 1},   {100, 100, 1},   {0, 0, 1},       {40000, 40000, 8},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(platform::autoScale(c.width, c.height), c.scale) << c.width << "x" << c.height;
}

TEST(FittingScale, LowersANamedFactorUntilTheWindowFits) {
  // A commented case keeps its line: clang-format would pack it beside others.
  // clang-format off
  struct Case {
    int scale, width, height, fitting;
  } cases[] = {
      {8, 1024, 768, 3},  // 960x720
      {5, 1920, 1080, 4}, {2, 1024, 768, 2}, {3, 960, 720, 3}, {3, 959, 720, 2},
      {3, 960, 719, 2},   {4, 100, 100, 1},
      {8, 0, 0, 8},  // a desktop of unknown size
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(platform::fittingScale(c.scale, c.width, c.height), c.fitting)
        << c.scale << " on " << c.width << "x" << c.height;
}

TEST(WindowToFrame, DividesAndRoundsDownOutsideTheWindowToo) {
  struct Case {
    int v, scale, frame;
  } cases[] = {
      {0, 1, 0},     {319, 1, 319}, {-1, 1, -1}, {0, 2, 0},      {1, 2, 0},   {2, 2, 1},
      {639, 2, 319}, {640, 2, 320}, {-1, 2, -1}, {-2, 2, -1},    {-3, 2, -2}, {8, 3, 2},
      {-1, 8, -1},   {-8, 8, -1},   {-9, 8, -2}, {2559, 8, 319},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::windowToFrame(c.v, c.scale), c.frame) << c.v << " / " << c.scale;
}

// A frame whose every pixel differs from its neighbours in each channel.
std::vector<uint8_t> patternFrame() {
  std::vector<uint8_t> frame(frameWidth * frameHeight * 3);
  for (int row = 0; row < frameHeight; ++row)
    for (int x = 0; x < frameWidth; ++x) {
      uint8_t* p = &frame[(static_cast<size_t>(row) * frameWidth + x) * 3];
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(row);
      p[2] = static_cast<uint8_t>(x * 7 + row * 3);
    }
  return frame;
}

// The window pixel frame pixel (x, windowLine) shows: B, G, R of frame row 239 - line.
uint32_t expectedPixel(const std::vector<uint8_t>& frame, int x, int line) {
  const uint8_t* p = &frame[(static_cast<size_t>(frameHeight - 1 - line) * frameWidth + x) * 3];
  return 0xFF000000u | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

TEST(MagnifyFrame, EveryBlockIsOneFramePixelWithRowsTopFirst) {
  const std::vector<uint8_t> frame = patternFrame();
  for (int scale : {1, 2, 3, 5, 8}) {
    const int width = frameWidth * scale, height = frameHeight * scale;
    const int stride = width + 7;  // padding at each row's end must stay untouched
    std::vector<uint32_t> window(static_cast<size_t>(stride) * height, 0x12345678u);
    platform::magnifyFrame(frame.data(), scale, window.data(), width, height,
                           static_cast<size_t>(stride) * 4);
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < stride; ++x) {
        const uint32_t want = x < width ? expectedPixel(frame, x / scale, y / scale) : 0x12345678u;
        if (window[static_cast<size_t>(y) * stride + x] != want && ++wrong <= 3)
          ADD_FAILURE() << "scale " << scale << " at " << x << "," << y;
      }
    }
    EXPECT_EQ(wrong, 0) << "scale " << scale;
  }
}

TEST(MagnifyFrame, StopsAtTheEdgesOfASmallerDestination) {
  const std::vector<uint8_t> frame = patternFrame();
  // 3: the edges fall inside a block; the destination is smaller than the magnified frame.
  const int scale = 3, width = 301, height = 200, stride = 320;
  std::vector<uint32_t> window(static_cast<size_t>(stride) * (height + 1), 0u);
  platform::magnifyFrame(frame.data(), scale, window.data(), width, height,
                         static_cast<size_t>(stride) * 4);
  for (int y = 0; y <= height; ++y)
    for (int x = 0; x < stride; ++x) {
      const bool inside = x < width && y < height;
      const uint32_t want = inside ? expectedPixel(frame, x / scale, y / scale) : 0u;
      ASSERT_EQ(window[static_cast<size_t>(y) * stride + x], want) << x << "," << y;
    }
}

TEST(MagnifyFrame, NarrowRowsConvertEveryPixelUpToTheirEnd) {
  // Random bytes and widths around the sixteen-pixel steps, so the blocks and the pixels
  // after the last whole block are both checked against the byte-wise conversion.
  std::mt19937 random(12);
  std::vector<uint8_t> frame(frameWidth * frameHeight * 3);
  for (uint8_t& b : frame) b = static_cast<uint8_t>(random());
  for (int width : {1, 3, 4, 5, 15, 16, 17, 31, 33, 47, 48, 49, 63, 301, 319}) {
    const int height = 5, stride = frameWidth + 4;
    std::vector<uint32_t> window(static_cast<size_t>(stride) * height, 0x12345678u);
    platform::magnifyFrame(frame.data(), 1, window.data(), width, height,
                           static_cast<size_t>(stride) * 4);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < stride; ++x) {
        const uint32_t want = x < width ? expectedPixel(frame, x, y) : 0x12345678u;
        ASSERT_EQ(window[static_cast<size_t>(y) * stride + x], want)
            << "width " << width << " at " << x << "," << y;
      }
  }
}

// clang-format reads frameWidth * frameHeight below as a pointer declaration.
// clang-format off
// Frame byte offsets of some changes: the first and last byte of the frame and of a row,
// both sides of a block boundary, one byte of each channel of one pixel.
constexpr size_t changedBytes[] = {0, 47, 48, 959, 960, 3 * 100 + 1, 3 * 100 + 2, 115 * 960 + 600,
                                   frameWidth * frameHeight * 3 - 1};
// clang-format on

TEST(CopyChangedBlocks, MarksAndCopiesExactlyTheBlocksThatDiffer) {
  const std::vector<uint8_t> before = patternFrame();
  std::vector<uint8_t> after = before;
  for (size_t at : changedBytes) after[at] ^= 0x21;
  std::vector<uint8_t> shown = before;
  platform::FrameChanges changes{};
  changes.rows[7] = 1u << 19;  // what was marked before stays marked
  EXPECT_TRUE(platform::copyChangedBlocks(shown.data(), after.data(), changes));
  EXPECT_EQ(shown, after);
  platform::FrameChanges want{};
  want.rows[7] = 1u << 19;
  for (size_t at : changedBytes) {
    const size_t pixel = at / 3;
    want.rows[pixel / frameWidth] |= 1u << (pixel % frameWidth / platform::blockPixels);
  }
  for (int row = 0; row < frameHeight; ++row) EXPECT_EQ(changes.rows[row], want.rows[row]) << row;

  const platform::FrameChanges marked = changes;
  EXPECT_FALSE(platform::copyChangedBlocks(shown.data(), after.data(), changes));
  for (int row = 0; row < frameHeight; ++row) EXPECT_EQ(changes.rows[row], marked.rows[row]);
}

// The first frame and every forced one are taken whole; after that only a change counts.
TEST(TakeFrame, TakesTheFirstAndForcedFramesWholeAndLaterOnesOnlyWhenTheyChanged) {
  const std::vector<uint8_t> first = patternFrame();
  std::vector<uint8_t> second = first;
  second[5 * 960 + 40 * 3] ^= 0x10;    // one pixel of row 5, block 2
  std::vector<uint8_t> shown = first;  // what the buffer holds before any frame came
  bool received = false;
  platform::FrameChanges changes{};
  const auto allMarked = [&] {
    for (int row = 0; row < frameHeight; ++row)
      if (changes.rows[row] != (1u << platform::rowBlocks) - 1) return false;
    return true;
  };

  // Taken although it equals the buffer: nothing was received yet, the window shows nothing.
  EXPECT_TRUE(platform::takeFrame(shown.data(), received, first.data(), false, changes));
  EXPECT_TRUE(received);
  EXPECT_EQ(shown, first);
  EXPECT_TRUE(allMarked());

  changes = platform::FrameChanges{};
  EXPECT_FALSE(platform::takeFrame(shown.data(), received, first.data(), false, changes));
  EXPECT_TRUE(platform::takeFrame(shown.data(), received, second.data(), false, changes));
  EXPECT_EQ(shown, second);
  EXPECT_EQ(changes.rows[5], 1u << 2);
  EXPECT_EQ(changes.rows[6], 0u);

  changes = platform::FrameChanges{};
  EXPECT_TRUE(platform::takeFrame(shown.data(), received, second.data(), true, changes));
  EXPECT_TRUE(allMarked()) << "a forced frame is drawn whole";
}

TEST(MagnifyChangedBlocks, OverTheOldPictureGivesTheNewOneAtEveryScale) {
  std::mt19937 random(5);
  std::vector<uint8_t> before(frameWidth * frameHeight * 3);
  for (uint8_t& b : before) b = static_cast<uint8_t>(random());
  std::vector<uint8_t> after = before;
  for (size_t at : changedBytes) after[at] ^= 0x80;
  // A run of blocks across most of one row, and a whole row.
  for (size_t at = 50 * 960 + 100; at < 50 * 960 + 900; ++at) after[at] = static_cast<uint8_t>(at);
  for (size_t at = 200 * 960; at < 201 * 960; ++at) after[at] ^= 0x01;
  struct Case {
    int scale, width, height;
  };
  // Whole windows, and ones smaller than the magnified frame with edges inside a block.
  for (const Case c : {Case{1, 320, 240}, Case{2, 640, 480}, Case{3, 960, 720}, Case{3, 301, 200},
                       Case{1, 250, 100}}) {
    const int stride = c.width + 5;
    const size_t pitch = static_cast<size_t>(stride) * 4;
    std::vector<uint32_t> window(static_cast<size_t>(stride) * c.height, 0x12345678u);
    platform::magnifyFrame(before.data(), c.scale, window.data(), c.width, c.height, pitch);
    std::vector<uint8_t> shown = before;
    platform::FrameChanges changes{};
    ASSERT_TRUE(platform::copyChangedBlocks(shown.data(), after.data(), changes));
    platform::magnifyChangedBlocks(shown.data(), changes, c.scale, window.data(), c.width, c.height,
                                   pitch);
    std::vector<uint32_t> want(window.size(), 0x12345678u);
    platform::magnifyFrame(after.data(), c.scale, want.data(), c.width, c.height, pitch);
    EXPECT_EQ(window, want) << "scale " << c.scale << ", " << c.width << "x" << c.height;
  }
}

TEST(ChangedRects, OneRectanglePerRunOfBlocksInEachBandOfSixteenRows) {
  platform::FrameChanges changes{};
  changes.rows[0] = 1u;                    // the bottom band, first block
  changes.rows[17] = 0b11100u;             // the band above: blocks 2 to 4
  changes.rows[31] = 0b01000u | 1u << 19;  // same band: inside that run, and the last block
  platform::WindowRect rects[platform::maxChangedRects];
  ASSERT_EQ(platform::changedRects(changes, 2, 640, 480, rects), 3);
  const auto expect = [](const platform::WindowRect& r, int x, int y, int w, int h) {
    EXPECT_EQ(r.x, x);
    EXPECT_EQ(r.y, y);
    EXPECT_EQ(r.w, w);
    EXPECT_EQ(r.h, h);
  };
  expect(rects[0], 0, 448, 32, 32);
  expect(rects[1], 64, 416, 96, 32);
  expect(rects[2], 608, 416, 32, 32);
  EXPECT_EQ(platform::changedRects(platform::FrameChanges{}, 2, 640, 480, rects), 0);
}

TEST(ChangedRects, CoverEveryChangedBlockOnceAndStayInsideTheWindow) {
  std::mt19937 random(11);
  platform::FrameChanges scattered{};
  for (uint32_t& row : scattered.rows) row = random() & random() & random() & 0xFFFFFu;
  platform::FrameChanges worst{};  // every other block: the most runs there can be
  for (uint32_t& row : worst.rows) row = 0x55555u;
  platform::FrameChanges all{};
  platform::markAll(all);
  struct Case {
    int scale, width, height;
  };
  for (const platform::FrameChanges* changes : {&scattered, &worst, &all}) {
    for (const Case c : {Case{1, 320, 240}, Case{3, 960, 720}, Case{3, 301, 200}, Case{1, 250, 100},
                         Case{2, 700, 500}}) {
      SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", " << c.width << "x" << c.height);
      platform::WindowRect rects[platform::maxChangedRects];
      const int count = platform::changedRects(*changes, c.scale, c.width, c.height, rects);
      ASSERT_LE(count, platform::maxChangedRects);
      std::vector<int> covered(static_cast<size_t>(c.width) * c.height, 0);
      for (int i = 0; i < count; ++i) {
        const platform::WindowRect& r = rects[i];
        ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.w > 0 && r.h > 0 && r.x + r.w <= c.width &&
                    r.y + r.h <= c.height);
        for (int y = r.y; y < r.y + r.h; ++y)
          for (int x = r.x; x < r.x + r.w; ++x) ++covered[static_cast<size_t>(y) * c.width + x];
      }
      int missed = 0, twice = 0, unchangedBand = 0;
      for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
          const int n = covered[static_cast<size_t>(y) * c.width + x];
          const int frameX = x / c.scale, frameRow = frameHeight - 1 - y / c.scale;
          if (frameX >= frameWidth || frameRow < 0) {
            if (n != 0) ++unchangedBand;
            continue;
          }
          const uint32_t bit = 1u << (frameX / platform::blockPixels);
          const int band = frameRow / platform::blockPixels * platform::blockPixels;
          bool bandChanged = false;
          for (int row = band; row < band + platform::blockPixels; ++row)
            bandChanged = bandChanged || (changes->rows[row] & bit) != 0;
          if (n > 1) ++twice;
          if ((changes->rows[frameRow] & bit) != 0 && n == 0) ++missed;
          if (!bandChanged && n != 0) ++unchangedBand;
        }
      }
      EXPECT_EQ(missed, 0) << "changed pixels outside every rectangle";
      EXPECT_EQ(twice, 0) << "pixels in two rectangles";
      EXPECT_EQ(unchangedBand, 0) << "pixels of blocks unchanged in their whole band";
    }
  }
}

TEST(MarkAll, MarksEveryBlockSoTheWholeFrameIsDrawn) {
  const std::vector<uint8_t> frame = patternFrame();
  std::vector<uint32_t> window(static_cast<size_t>(frameWidth) * frameHeight, 0u);
  platform::FrameChanges changes{};
  platform::markAll(changes);
  platform::magnifyChangedBlocks(frame.data(), changes, 1, window.data(), frameWidth, frameHeight,
                                 frameWidth * 4);
  std::vector<uint32_t> want(window.size(), 0u);
  platform::magnifyFrame(frame.data(), 1, want.data(), frameWidth, frameHeight, frameWidth * 4);
  EXPECT_EQ(window, want);
}

}  // namespace
