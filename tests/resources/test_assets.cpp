// The artwork and sounds built into the program, read the way the game reads them: through
// the resource table and the project's own PNG loader. The screens index these pictures by
// fixed sizes, cells and frames, so a regenerated asset that drifts from its layout would
// draw garbage without any error; these tests catch that.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "imaging/font.h"
#include "imaging/image.h"
#include "platform/resources.h"

namespace {

using platform::ResourceType;

Image loadPicture(int id, ResourceType type = ResourceType::Picture) {
  const platform::Resource resource = platform::findResource(id, type);
  if (resource.data == nullptr) return Image();
  return Image(resource.data, resource.size);
}

// ---------------------------------------------------------------------------------------
// Pictures: sizes and channels

struct PictureCase {
  int id;
  uint32_t width;
  uint32_t height;
};

TEST(Assets, PicturesHaveTheirSizesAndAreRgb) {
  const PictureCase cases[] = {{2501, 240, 240}, {2502, 176, 308}, {2503, 36, 288}};
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.id);
    const Image picture = loadPicture(c.id);
    EXPECT_EQ(picture.width(), c.width);
    EXPECT_EQ(picture.height(), c.height);
    EXPECT_EQ(picture.channels(), 3u);
  }
}

// The font sheet and the flash strip are read through their first channel only, so any
// colour in them would be lost; both must be pure grey.
TEST(Assets, FontSheetAndFlashStripAreGrey) {
  for (int id : {2502, 2503}) {
    SCOPED_TRACE(id);
    const Image picture = loadPicture(id);
    ASSERT_EQ(picture.channels(), 3u);
    const size_t pixels = size_t{picture.width()} * picture.height();
    size_t coloured = 0;
    for (size_t i = 0; i < pixels; ++i) {
      const uint8_t* p = picture.samples() + i * 3;
      if (p[0] != p[1] || p[0] != p[2]) ++coloured;
    }
    EXPECT_EQ(coloured, 0u);
  }
}

TEST(Assets, IconIsASmallOrLargeIconPng) {
  const Image icon = loadPicture(1501, ResourceType::Icon);
  EXPECT_TRUE(icon.width() == 32 || icon.width() == 48) << icon.width();
  EXPECT_EQ(icon.height(), icon.width());
  EXPECT_TRUE(icon.channels() == 3 || icon.channels() == 4) << int{icon.channels()};
}

// ---------------------------------------------------------------------------------------
// Stone

// Mean absolute difference of all channels between column a and column b (or rows).
double columnStep(const Image& image, uint32_t a, uint32_t b) {
  double sum = 0;
  for (uint32_t y = 0; y < image.height(); ++y) {
    for (int n = 0; n < 3; ++n) {
      sum += std::abs(image.sample((y * image.width() + a) * 3 + n) -
                      image.sample((y * image.width() + b) * 3 + n));
    }
  }
  return sum / (image.height() * 3.0);
}

double rowStep(const Image& image, uint32_t a, uint32_t b) {
  double sum = 0;
  for (uint32_t x = 0; x < image.width(); ++x) {
    for (int n = 0; n < 3; ++n) {
      sum += std::abs(image.sample((a * image.width() + x) * 3 + n) -
                      image.sample((b * image.width() + x) * 3 + n));
    }
  }
  return sum / (image.width() * 3.0);
}

// The stone is tiled across the whole screen: a seam would show as a grid of lines every
// 240 pixels. Across the wrap the picture must change no more than between neighbours
// inside it.
TEST(Assets, StoneTilesWithoutSeams) {
  const Image stone = loadPicture(2501);
  ASSERT_EQ(stone.width(), 240u);
  ASSERT_EQ(stone.height(), 240u);
  double insideColumns = 0;
  double insideRows = 0;
  for (uint32_t i = 0; i + 1 < 240; ++i) {
    insideColumns += columnStep(stone, i, i + 1);
    insideRows += rowStep(stone, i, i + 1);
  }
  insideColumns /= 239;
  insideRows /= 239;
  // A picture with real structure (not flat, which would make the test meaningless).
  EXPECT_GT(insideColumns, 2.0);
  EXPECT_GT(insideRows, 2.0);
  EXPECT_LE(columnStep(stone, 239, 0), insideColumns * 1.2);
  EXPECT_LE(rowStep(stone, 239, 0), insideRows * 1.2);
}

// The screens halve the stone behind their text and blend bright glyphs over it: a light
// stone would swallow the text, a black one would look like no background at all.
TEST(Assets, StoneIsMidToDark) {
  const Image stone = loadPicture(2501);
  ASSERT_EQ(stone.channels(), 3u);
  double sum = 0;
  const size_t pixels = size_t{stone.width()} * stone.height();
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* p = stone.samples() + i * 3;
    sum += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
  }
  const double mean = sum / static_cast<double>(pixels);
  EXPECT_GE(mean, 40.0);
  EXPECT_LE(mean, 120.0);
}

// ---------------------------------------------------------------------------------------
// Font sheet

// One glyph cell of a font, k counted from the cell's bottom. The picture holds code 0x20
// in its top-left cell and goes on in rows of 16 cells downwards; rows are stored bottom-up.
class Cell {
 public:
  Cell(const Font& font, unsigned code) : font_(font) {
    const unsigned index = code - 0x20;
    left_ = (index % 16) * font.cellWidth();
    const int rowFromTop = static_cast<int>(index / 16);
    bottom_ = (13 - rowFromTop) * font.cellHeight();
  }
  int width() const { return font_.cellWidth(); }
  int height() const { return font_.cellHeight(); }
  uint8_t at(int j, int k) const {
    return font_.sheet().sample(static_cast<size_t>(bottom_ + k) * font_.sheet().width() + left_ +
                                j);
  }
  uint8_t brightest() const {
    uint8_t top = 0;
    for (int k = 0; k < height(); ++k)
      for (int j = 0; j < width(); ++j) top = std::max(top, at(j, k));
    return top;
  }
  // Lowest and highest cell rows holding a sample of at least `threshold`.
  std::optional<int> lowestRow(uint8_t threshold) const {
    for (int k = 0; k < height(); ++k)
      for (int j = 0; j < width(); ++j)
        if (at(j, k) >= threshold) return k;
    return std::nullopt;
  }
  std::optional<int> highestRow(uint8_t threshold) const {
    for (int k = height() - 1; k >= 0; --k)
      for (int j = 0; j < width(); ++j)
        if (at(j, k) >= threshold) return k;
    return std::nullopt;
  }

 private:
  const Font& font_;
  int left_ = 0;
  int bottom_ = 0;
};

Font largeFont() { return Font(loadPicture(2502)); }

constexpr unsigned boxCodes[] = {0x7F, 0x81, 0x83, 0x88, 0x90, 0x98};

TEST(Assets, FontSheetHasElevenByTwentyTwoCells) {
  const Font font = largeFont();
  EXPECT_EQ(font.cellWidth(), 11);
  EXPECT_EQ(font.cellHeight(), 22);
}

TEST(Assets, FontSpacesAreBlank) {
  const Font font = largeFont();
  ASSERT_EQ(font.cellWidth(), 11);
  for (unsigned code : {0x20u, 0xA0u}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(Cell(font, code).brightest(), 0);
  }
}

// Every printable character of code page 1250 (all but the two spaces, DEL and the five
// unassigned codes) must draw something, or a typed name would show gaps.
TEST(Assets, FontHasInkForEveryCharacterOfTheCodePage) {
  const Font font = largeFont();
  ASSERT_EQ(font.cellWidth(), 11);
  for (unsigned code = 0x21; code <= 0xFF; ++code) {
    if (code == 0xA0 ||
        std::find(std::begin(boxCodes), std::end(boxCodes), code) != std::end(boxCodes))
      continue;
    EXPECT_GE(Cell(font, code).brightest(), 128) << std::hex << "code 0x" << code;
  }
}

// The codes without a character show a hollow box: full lines on all four sides of the
// ink's bounding box and nothing inside it.
TEST(Assets, FontShowsHollowBoxesForCodesWithoutACharacter) {
  const Font font = largeFont();
  ASSERT_EQ(font.cellWidth(), 11);
  for (unsigned code : boxCodes) {
    SCOPED_TRACE(code);
    const Cell cell(font, code);
    int left = cell.width(), right = -1, bottom = cell.height(), top = -1;
    for (int k = 0; k < cell.height(); ++k) {
      for (int j = 0; j < cell.width(); ++j) {
        if (cell.at(j, k) == 0) continue;
        left = std::min(left, j);
        right = std::max(right, j);
        bottom = std::min(bottom, k);
        top = std::max(top, k);
      }
    }
    ASSERT_GE(right - left, 4) << "too narrow for a box";
    ASSERT_GE(top - bottom, 4) << "too low for a box";
    for (int j = left; j <= right; ++j) {
      EXPECT_GE(cell.at(j, bottom), 128) << "bottom side at column " << j;
      EXPECT_GE(cell.at(j, top), 128) << "top side at column " << j;
    }
    for (int k = bottom; k <= top; ++k) {
      EXPECT_GE(cell.at(left, k), 128) << "left side at row " << k;
      EXPECT_GE(cell.at(right, k), 128) << "right side at row " << k;
    }
    // Two pixels in from the outline allows for an anti-aliased line; the rest is empty.
    for (int k = bottom + 2; k <= top - 2; ++k)
      for (int j = left + 2; j <= right - 2; ++j) EXPECT_EQ(cell.at(j, k), 0) << j << "," << k;
  }
}

// An underline is a row of underscores drawn over the text, so the underscore must lie
// wholly below the letters that sit on the baseline, yet inside the cell so that it shows.
TEST(Assets, UnderscoreLiesBelowTheBaselineInsideTheCell) {
  const Font font = largeFont();
  ASSERT_EQ(font.cellWidth(), 11);
  const Cell underscore(font, '_');
  const std::optional<int> underTop = underscore.highestRow(1);
  const std::optional<int> underBottom = underscore.lowestRow(1);
  ASSERT_TRUE(underTop && underBottom) << "the underscore has no ink";
  EXPECT_GE(underscore.brightest(), 192);
  EXPECT_GE(*underBottom, 0);
  for (char letter : {'a', 'e', 'm', 'x'}) {
    SCOPED_TRACE(letter);
    const std::optional<int> letterBottom =
        Cell(font, static_cast<unsigned char>(letter)).lowestRow(1);
    ASSERT_TRUE(letterBottom);
    EXPECT_LT(*underTop, *letterBottom);
  }
}

// The smaller fonts are box-filtered from the sheet; the underline must survive that as a
// clear line under the letters rather than melting into them or fading away.
TEST(Assets, UnderscoreStaysVisibleBelowLettersInTheSmallerFonts) {
  const struct { int width, height; } sizes[] = {{8, 16}, {6, 12}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(size.height);
    Font font = largeFont();
    font.rescale(size.width, size.height);
    const Cell underscore(font, '_');
    // The underline's strongest row.
    int strongestRow = -1, strongest = 0;
    for (int k = 0; k < underscore.height(); ++k) {
      int rowSum = 0;
      for (int j = 0; j < underscore.width(); ++j) rowSum += underscore.at(j, k);
      if (rowSum > strongest) {
        strongest = rowSum;
        strongestRow = k;
      }
    }
    ASSERT_GE(strongestRow, 0);
    EXPECT_GE(strongest, 64 * underscore.width()) << "the underline is too faint";
    for (char letter : {'a', 'e', 'm', 'x'}) {
      SCOPED_TRACE(letter);
      const std::optional<int> letterBottom =
          Cell(font, static_cast<unsigned char>(letter)).lowestRow(64);
      ASSERT_TRUE(letterBottom);
      EXPECT_LT(strongestRow, *letterBottom);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Flash strip

// Frame f is stored rows 36f..36f+35 of the strip, first channel.
std::vector<uint8_t> flashFrame(const Image& strip, int f) {
  std::vector<uint8_t> frame(36 * 36);
  for (int j = 0; j < 36 * 36; ++j) frame[j] = strip.sample((36 * 36 * f + j) * 3);
  return frame;
}

TEST(Assets, FlashFrameZeroIsTheSolidCentreSquare) {
  const Image strip = loadPicture(2503);
  ASSERT_EQ(strip.width(), 36u);
  ASSERT_EQ(strip.height(), 288u);
  const std::vector<uint8_t> frame = flashFrame(strip, 0);
  for (int y = 0; y < 36; ++y) {
    for (int x = 0; x < 36; ++x) {
      const bool inside = x >= 12 && x <= 23 && y >= 12 && y <= 23;
      EXPECT_EQ(frame[y * 36 + x], inside ? 255 : 0) << x << "," << y;
    }
  }
}

// Frames 1..7: a cloud of single specks of one value that fades by 32 a frame while its
// square grows by 4, thinning from two thirds of the square to a sixth.
TEST(Assets, FlashFramesSpreadAndFade) {
  const Image strip = loadPicture(2503);
  ASSERT_EQ(strip.width(), 36u);
  ASSERT_EQ(strip.height(), 288u);
  double previousDensity = 1.0;
  for (int f = 1; f <= 7; ++f) {
    SCOPED_TRACE(f);
    const std::vector<uint8_t> frame = flashFrame(strip, f);
    const int side = 12 + 4 * (f - 1);
    const int low = (36 - side) / 2;
    const int high = low + side - 1;
    int specks = 0;
    for (int y = 0; y < 36; ++y) {
      for (int x = 0; x < 36; ++x) {
        const uint8_t value = frame[y * 36 + x];
        if (value == 0) continue;
        ++specks;
        EXPECT_EQ(value, 255 - 32 * f) << x << "," << y;
        EXPECT_TRUE(x >= low && x <= high && y >= low && y <= high) << x << "," << y;
      }
    }
    EXPECT_GE(specks, 80);
    EXPECT_LE(specks, 240);
    const double density = static_cast<double>(specks) / (side * side);
    EXPECT_LT(density, previousDensity);
    previousDensity = density;
    if (f == 1) {
      EXPECT_GE(density, 0.5);
      EXPECT_LE(density, 0.8);
    }
    if (f == 7) {
      EXPECT_GE(density, 0.1);
      EXPECT_LE(density, 0.25);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Sounds

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

struct Wave {
  bool valid = false;
  uint16_t format = 0;
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint16_t blockAlign = 0;
  uint16_t bits = 0;
  uint16_t samplesPerBlock = 0;  // from the ADPCM extension of the format chunk
  std::optional<uint32_t> factSamples;
  const uint8_t* data = nullptr;
  uint32_t dataSize = 0;
};

// Walks the RIFF chunks; anything truncated or missing leaves valid false.
Wave parseWave(const platform::Resource& resource) {
  Wave wave;
  const uint8_t* bytes = resource.data;
  const size_t size = resource.size;
  if (bytes == nullptr || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 ||
      std::memcmp(bytes + 8, "WAVE", 4) != 0)
    return wave;
  bool haveFormat = false;
  size_t at = 12;
  while (at + 8 <= size) {
    const uint32_t length = le32(bytes + at + 4);
    const uint8_t* body = bytes + at + 8;
    if (length > size - at - 8) return wave;
    if (std::memcmp(bytes + at, "fmt ", 4) == 0 && length >= 16) {
      wave.format = le16(body);
      wave.channels = le16(body + 2);
      wave.rate = le32(body + 4);
      wave.blockAlign = le16(body + 12);
      wave.bits = le16(body + 14);
      if (length >= 20 && le16(body + 16) >= 2) wave.samplesPerBlock = le16(body + 18);
      haveFormat = true;
    } else if (std::memcmp(bytes + at, "fact", 4) == 0 && length >= 4) {
      wave.factSamples = le32(body);
    } else if (std::memcmp(bytes + at, "data", 4) == 0) {
      wave.data = body;
      wave.dataSize = length;
    }
    at += 8 + length + (length & 1);
  }
  wave.valid = haveFormat && wave.data != nullptr;
  return wave;
}

double toDbfs(double peak) { return 20.0 * std::log10(peak); }

struct PcmCase {
  int id;
  double seconds;
};

// The sounds that play at once when a piece lands or the game ends: plain 16-bit PCM at the
// output's own rate, short, and loud enough to hear without clipping.
TEST(Assets, PcmSoundsHaveTheirFormatLengthAndLevel) {
  const PcmCase cases[] = {{2504, 0.23}, {2505, 0.20}, {2506, 0.15},
                           {2507, 0.13}, {2508, 0.17}, {2509, 0.6}};
  for (const PcmCase& c : cases) {
    SCOPED_TRACE(c.id);
    const Wave wave = parseWave(platform::findResource(c.id, ResourceType::Sound));
    ASSERT_TRUE(wave.valid);
    EXPECT_EQ(wave.format, 1);
    EXPECT_EQ(wave.bits, 16);
    EXPECT_EQ(wave.channels, 1);
    EXPECT_EQ(wave.rate, 44100u);
    ASSERT_EQ(wave.blockAlign, 2);
    const uint32_t frames = wave.dataSize / 2;
    EXPECT_NEAR(frames / 44100.0, c.seconds, 0.03);
    int peak = 0;
    for (uint32_t i = 0; i < frames; ++i)
      peak = std::max(peak, std::abs(static_cast<int16_t>(le16(wave.data + 2 * i)) + 0));
    EXPECT_GE(toDbfs(peak / 32768.0), -20.0);
    EXPECT_LE(toDbfs(peak / 32768.0), -0.5);
  }
}

// The row-clear bells: Microsoft ADPCM, whose length shows both in the fact chunk and in
// the number of blocks (each block holds samplesPerBlock samples; the last may be short).
TEST(Assets, RowClearSoundIsMicrosoftAdpcm) {
  const Wave wave = parseWave(platform::findResource(2510, ResourceType::Sound));
  ASSERT_TRUE(wave.valid);
  EXPECT_EQ(wave.format, 2);
  EXPECT_EQ(wave.bits, 4);
  EXPECT_EQ(wave.channels, 1);
  EXPECT_EQ(wave.rate, 22050u);
  ASSERT_GT(wave.blockAlign, 7);
  // A mono block: a 7-byte header carrying two samples, then two samples a byte.
  EXPECT_EQ(wave.samplesPerBlock, (wave.blockAlign - 7) * 2 + 2);
  const double fromBlocks = std::ceil(static_cast<double>(wave.dataSize) / wave.blockAlign) *
                            wave.samplesPerBlock / 22050.0;
  EXPECT_NEAR(fromBlocks, 2.7, 0.05);
  ASSERT_TRUE(wave.factSamples.has_value());
  EXPECT_NEAR(*wave.factSamples / 22050.0, 2.7, 0.03);
  EXPECT_LE(*wave.factSamples, static_cast<uint32_t>(std::lround(fromBlocks * 22050)));
}

}  // namespace
