#include "imaging/font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/imaging/guarded_buffer.h"

namespace {

// The ink of code q at cell pixel (j, k), k counted from the cell's bottom; never 0 so that
// every pixel of a drawn glyph shows.
uint8_t ink(unsigned q, int j, int k) {
  return static_cast<uint8_t>(1 + (q * 31 + j * 7 + k * 13) % 250);
}

// A one-channel sheet laid out as the picture is drawn: 16 cells to a row, code 0x20 in the
// top-left cell, rows of cells going down. Built top-down, then stored bottom-up.
Image makeSheet(int cellWidth, int cellHeight, uint8_t channels = 1) {
  const int width = 16 * cellWidth;
  const int height = 14 * cellHeight;
  Image sheet(width, height, channels, nullptr);
  for (int top = 0; top < height; ++top) {
    const int cellRow = top / cellHeight;
    const int k = cellHeight - 1 - top % cellHeight;
    for (int x = 0; x < width; ++x) {
      const unsigned q = 0x20 + cellRow * 16 + x / cellWidth;
      const size_t pixel = static_cast<size_t>(height - 1 - top) * width + x;
      for (int n = 0; n < channels; ++n)
        sheet.samples()[pixel * channels + n] = ink(q, x % cellWidth, k);
    }
  }
  return sheet;
}

TEST(Font, SheetIsTheIntegerMeanOfTheChannels) {
  const uint8_t rgb[3] = {10, 20, 31};
  EXPECT_EQ(Font(Image(1, 1, 3, rgb)).sheet().sample(0), 20);
  const uint8_t rgba[4] = {1, 2, 3, 5};
  const Font fromRgba(Image(1, 1, 4, rgba));
  EXPECT_EQ(fromRgba.sheet().channels(), 1u);
  EXPECT_EQ(fromRgba.sheet().sample(0), 2);
}

TEST(Font, CellSizeFromTheSheet) {
  const Font large(makeSheet(11, 22, 3));
  EXPECT_EQ(large.cellWidth(), 11);
  EXPECT_EQ(large.cellHeight(), 22);
  EXPECT_EQ(large.sheet().width(), 176u);
  EXPECT_EQ(large.sheet().height(), 308u);
  const Font odd(Image(100, 100, 1, std::vector<uint8_t>(10000, 0).data()));
  EXPECT_EQ(odd.cellWidth(), 6);
  EXPECT_EQ(odd.cellHeight(), 7);
}

// The frame after drawing text, worked out pixel by pixel from the destination's side.
std::vector<uint8_t> expectedText(const std::vector<uint8_t>& before, const std::string& text,
                                  int x, int y, int cw, int ch, int width, int height, int channels,
                                  BlendOp op) {
  std::vector<uint8_t> result = before;
  for (int dy = 0; dy < height; ++dy) {
    for (int dx = 0; dx < width; ++dx) {
      const int along = dx - x;
      const int k = dy - y;
      if (along < 0 || k < 0 || k >= ch || along >= static_cast<int>(text.size()) * cw) continue;
      const unsigned q = static_cast<unsigned char>(text[along / cw]);
      if (q < 32) continue;
      for (int n = 0; n < channels; ++n) {
        uint8_t& sample = result[(dy * width + dx) * channels + n];
        sample = static_cast<uint8_t>(op(ink(q, along % cw, k), sample));
      }
    }
  }
  return result;
}

TEST(Font, DrawTextPlacesEachGlyphFromTheSheetLayout) {
  const Font font(makeSheet(11, 22));
  const std::string texts[] = {"A", "Hi\tyo", std::string("\x01Z ") + "\xFF\xA3", "~\x7F\x80"};
  for (const std::string& text : texts) {
    GuardedBuffer frame(320, 240, 3);
    std::fill(frame.pixels(), frame.pixels() + frame.size(), 0);
    font.drawText(text.c_str(), 3, 5, frame.pixels(), 320, 240, 3, blendAdd);
    EXPECT_EQ(frame.inside(), expectedText(std::vector<uint8_t>(frame.size(), 0), text, 3, 5, 11,
                                           22, 320, 240, 3, blendAdd))
        << text;
  }
}

TEST(Font, ControlBytesKeepTheirCellEmpty) {
  const Font font(makeSheet(11, 22));
  GuardedBuffer frame(64, 22, 1);
  std::fill(frame.pixels(), frame.pixels() + frame.size(), 0);
  font.drawText("\tB", 0, 0, frame.pixels(), 64, 22, 1, blendAdd);
  for (int k = 0; k < 22; ++k) {
    for (int j = 0; j < 11; ++j) {
      EXPECT_EQ(frame.at(j, k, 0), 0);
      EXPECT_EQ(frame.at(11 + j, k, 0), ink('B', j, k));
    }
  }
}

TEST(Font, CodeFFUsesTheBottomRightCell) {
  const Font font(makeSheet(11, 22));
  GuardedBuffer frame(11, 22, 1);
  std::fill(frame.pixels(), frame.pixels() + frame.size(), 0);
  font.drawText("\xFF", 0, 0, frame.pixels(), 11, 22, 1, blendAdd);
  for (int k = 0; k < 22; ++k) {
    for (int j = 0; j < 11; ++j) {
      EXPECT_EQ(frame.at(j, k, 0), font.sheet().sample(static_cast<size_t>(k) * 176 + 165 + j));
    }
  }
}

TEST(Font, DrawTextClipsAtEveryEdge) {
  const Font font(makeSheet(5, 6));
  const std::string text = "Ab\x01\xE9";
  for (int y = -7; y <= 12; y += 3) {
    for (int x = -22; x <= 22; x += 3) {
      GuardedBuffer frame(17, 11, 3);
      frame.fillPattern();
      const std::vector<uint8_t> before = frame.inside();
      font.drawText(text.c_str(), x, y, frame.pixels(), 17, 11, 3, blendScreen);
      ASSERT_EQ(frame.inside(), expectedText(before, text, x, y, 5, 6, 17, 11, 3, blendScreen))
          << x << "," << y;
      ASSERT_TRUE(frame.guardsIntact()) << x << "," << y;
    }
  }
}

struct Steps {
  std::vector<int> reported;
};

void record(void* context, int step) { static_cast<Steps*>(context)->reported.push_back(step); }

TEST(Font, RescaleReportsEachStepOnce) {
  const Font large(makeSheet(11, 22, 3));
  Font medium(large);
  Steps mediumSteps;
  medium.rescale(8, 16, record, &mediumSteps, 1, 7);
  EXPECT_EQ(mediumSteps.reported, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(medium.cellWidth(), 8);
  EXPECT_EQ(medium.cellHeight(), 16);
  EXPECT_EQ(medium.sheet().width(), 128u);
  EXPECT_EQ(medium.sheet().height(), 224u);

  Font small(large);
  Steps smallSteps;
  small.rescale(6, 12, record, &smallSteps, 7, 10);
  EXPECT_EQ(smallSteps.reported, (std::vector<int>{7, 8, 9}));

  Font fromZero(large);
  Steps zeroSteps;
  fromZero.rescale(6, 12, record, &zeroSteps, 0, 3);
  EXPECT_EQ(zeroSteps.reported, (std::vector<int>{1, 2}));
  EXPECT_EQ(fromZero.sheet().width(), small.sheet().width());
  for (size_t i = 0; i < 96 * 168; ++i)
    ASSERT_EQ(fromZero.sheet().sample(i), small.sheet().sample(i));
}

TEST(Font, RescaleToTheSameCellsChangesNothing) {
  const Font original(makeSheet(11, 22));
  Font same(original);
  same.rescale(11, 22);
  ASSERT_EQ(same.sheet().width(), 176u);
  for (size_t i = 0; i < 176 * 308; ++i)
    ASSERT_EQ(same.sheet().sample(i), original.sheet().sample(i));
  Font nearest(original);
  nearest.rescaleNearest(11, 22);
  for (size_t i = 0; i < 176 * 308; ++i)
    ASSERT_EQ(nearest.sheet().sample(i), original.sheet().sample(i));
}

TEST(Font, RescaleHalvingAveragesTwoByTwo) {
  Image sheet(32, 28, 1, nullptr);
  for (size_t i = 0; i < 32 * 28; ++i) sheet.samples()[i] = static_cast<uint8_t>(i * 53 % 256);
  Font font(sheet);
  font.rescale(1, 1);
  ASSERT_EQ(font.sheet().width(), 16u);
  ASSERT_EQ(font.sheet().height(), 14u);
  for (uint32_t y = 0; y < 14; ++y) {
    for (uint32_t x = 0; x < 16; ++x) {
      auto s = [&](uint32_t u, uint32_t v) { return unsigned{sheet.sample(v * 32 + u)}; };
      const unsigned mean =
          (s(2 * x, 2 * y) + s(2 * x + 1, 2 * y) + s(2 * x, 2 * y + 1) + s(2 * x + 1, 2 * y + 1)) /
          4;
      EXPECT_EQ(font.sheet().sample(y * 16 + x), mean) << x << "," << y;
    }
  }
  Font nearest(sheet);
  nearest.rescaleNearest(1, 1);
  for (uint32_t y = 0; y < 14; ++y) {
    for (uint32_t x = 0; x < 16; ++x) {
      EXPECT_EQ(nearest.sheet().sample(y * 16 + x), sheet.sample(2 * y * 32 + 2 * x));
    }
  }
}

TEST(Font, RescaleKeepsCellsApart) {
  // Each cell one flat value: after 11x22 -> 8x16 and -> 6x12 no cell may bleed into the next.
  Image sheet(176, 308, 1, nullptr);
  for (uint32_t y = 0; y < 308; ++y) {
    for (uint32_t x = 0; x < 176; ++x)
      sheet.samples()[y * 176 + x] = static_cast<uint8_t>((y / 22) * 16 + x / 11);
  }
  for (int cw : {8, 6, 13}) {
    const int ch = 2 * cw;
    Font font(sheet);
    font.rescale(cw, ch);
    const uint32_t width = font.sheet().width();
    for (uint32_t y = 0; y < font.sheet().height(); ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        ASSERT_EQ(font.sheet().sample(y * width + x), (y / ch) * 16 + x / cw)
            << cw << ": " << x << "," << y;
      }
    }
  }
}

}  // namespace
