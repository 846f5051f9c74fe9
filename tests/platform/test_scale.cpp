// The magnified frame: the automatic factor, positions mapped back to the frame, and the
// blit that shows every frame pixel as an N x N block with the rows turned top first.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/platform.h"
#include "platform/scale.h"

namespace {

using platform::frameHeight;
using platform::frameWidth;

TEST(AutoScale, OneStepPer1080LinesAndTheWindowFits) {
  struct Case {
    int width, height, scale;
  } cases[] = {
      {1024, 768, 1},  {1920, 1080, 1}, {2560, 1440, 1}, {2160, 2159, 1},
      {3840, 2160, 2}, {5120, 2880, 2}, {7680, 4320, 4}, {1280, 4320, 4},
      {1279, 4320, 3},  // 320 x 4 would not fit across
      {639, 2160, 1},   {100, 100, 1},  {0, 0, 1},       {30000, 17280, 8},
      {40000, 40000, 8},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::autoScale(c.width, c.height), c.scale) << c.width << "x" << c.height;
}

TEST(WindowToFrame, DividesAndRoundsDownOutsideTheWindowToo) {
  struct Case {
    int v, scale, frame;
  } cases[] = {
      {0, 1, 0},   {319, 1, 319}, {-1, 1, -1}, {0, 2, 0},    {1, 2, 0},   {2, 2, 1},
      {639, 2, 319}, {640, 2, 320}, {-1, 2, -1}, {-2, 2, -1}, {-3, 2, -2}, {8, 3, 2},
      {-1, 8, -1}, {-8, 8, -1},   {-9, 8, -2}, {2559, 8, 319},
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
        const uint32_t want =
            x < width ? expectedPixel(frame, x / scale, y / scale) : 0x12345678u;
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

// Frame byte offsets of some changes: the first and last byte of the frame and of a row,
// both sides of a block boundary, one byte of each channel of one pixel.
constexpr size_t changedBytes[] = {0, 47, 48, 959, 960, 3 * 100 + 1, 3 * 100 + 2, 115 * 960 + 600,
                                   frameWidth * frameHeight * 3 - 1};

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
    platform::magnifyChangedBlocks(shown.data(), changes, c.scale, window.data(), c.width,
                                   c.height, pitch);
    std::vector<uint32_t> want(window.size(), 0x12345678u);
    platform::magnifyFrame(after.data(), c.scale, want.data(), c.width, c.height, pitch);
    EXPECT_EQ(window, want) << "scale " << c.scale << ", " << c.width << "x" << c.height;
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
