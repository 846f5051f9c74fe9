#include <zlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "imaging/image.h"
#include "tests/imaging/png_test_support.h"
#include "tests/stderr_capture.h"

namespace {

// A PNG built by hand: IHDR with any claims, the given raw rows (filter bytes included)
// compressed as one IDAT, and optional extra chunks before it.
void appendChunk(Bytes& file, const char* type, const Bytes& data) {
  const uint32_t length = static_cast<uint32_t>(data.size());
  for (int shift = 24; shift >= 0; shift -= 8)
    file.push_back(static_cast<uint8_t>(length >> shift));
  const size_t typeAt = file.size();
  file.insert(file.end(), type, type + 4);
  file.insert(file.end(), data.begin(), data.end());
  const uLong crc = crc32(0, &file[typeAt], static_cast<uInt>(4 + data.size()));
  for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<uint8_t>(crc >> shift));
}

Bytes buildPng(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colourType,
               const Bytes& rawRows, const Bytes& palette = {}) {
  Bytes file{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes header;
  for (uint32_t value : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8)
      header.push_back(static_cast<uint8_t>(value >> shift));
  }
  header.insert(header.end(), {bitDepth, colourType, 0, 0, 0});
  appendChunk(file, "IHDR", header);
  if (!palette.empty()) appendChunk(file, "PLTE", palette);
  uLongf packedSize = compressBound(static_cast<uLong>(rawRows.size()));
  Bytes packed(packedSize);
  compress(packed.data(), &packedSize, rawRows.data(), static_cast<uLong>(rawRows.size()));
  packed.resize(packedSize);
  appendChunk(file, "IDAT", packed);
  appendChunk(file, "IEND", {});
  return file;
}

// Unfiltered rows of the given byte length, each row's bytes counting up from its number.
Bytes rawRows(uint32_t rowBytes, uint32_t rows) {
  Bytes raw;
  for (uint32_t r = 0; r < rows; ++r) {
    raw.push_back(0);
    for (uint32_t i = 0; i < rowBytes; ++i) raw.push_back(static_cast<uint8_t>(r * 16 + i));
  }
  return raw;
}

TEST(EndsWithNoCase, Cases) {
  struct Case {
    const char* text;
    const char* suffix;
    bool expected;
  };
  const Case cases[] = {{"picture.png", "png", true},  {"PICTURE.PNG", "png", true},
                        {"mypng", "png", true},        {"x.PnG", "png", true},
                        {"png", "png", true},          {"png.bak", "png", false},
                        {"ng", "png", false},          {"", "png", false},
                        {"picture.jpg", "png", false}, {"anything", "", true}};
  for (const Case& c : cases) EXPECT_EQ(endsWithNoCase(c.text, c.suffix), c.expected) << c.text;
}

TEST(PngSuite, OtherDepthsAndGreyAlphaAreRefused) {
  StderrCapture stderrOutput;
  int refused = 0;
  for (const SuiteFile& f : suiteFiles()) {
    if (f.bitDepth == 8 && f.colourType != 4) continue;
    SCOPED_TRACE(f.path.filename().string());
    const Bytes file = readFile(f.path);
    Image image(1, 1, 1, nullptr);
    EXPECT_FALSE(image.load(f.path.string().c_str()));
    EXPECT_TRUE(isEmpty(image));
    image.create(2, 2, 3, nullptr);
    EXPECT_FALSE(image.load(file.data(), file.size()));
    EXPECT_TRUE(isEmpty(image));
    ++refused;
  }
  EXPECT_GE(refused, 15);
  EXPECT_EQ(stderrOutput.text(), "") << "libpng wrote to stderr";
}

TEST(PngLoad, RowsAreStoredBottomUp) {
  // 3x4 RGB, file row r byte i = r * 16 + i: image row 0 must hold the file's last row.
  const Bytes file = buildPng(3, 4, 8, 2, rawRows(9, 4));
  Image image;
  ASSERT_TRUE(image.load(file.data(), file.size()));
  ASSERT_EQ(image.channels(), 3u);
  for (uint32_t y = 0; y < 4; ++y) {
    for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(image.sample(y * 9 + i), (3 - y) * 16 + i);
  }
}

TEST(PngLoad, PathSuffixDecidesBeforeTheFileIsOpened) {
  TempDir dir;
  const Bytes file = readFile(suiteDir / "basn2c08.png");
  for (const char* name : {"stone.PNG", "mypng", "png"}) writeFile(dir / name, file);
  writeFile(dir / "stone.bmp", file);
  writeFile(dir / "stone.png.bak", file);

  Image image;
  EXPECT_TRUE(image.load((dir / "stone.PNG").string().c_str()));
  EXPECT_EQ(image.width(), 32u);
  EXPECT_TRUE(image.load((dir / "mypng").string().c_str()));
  EXPECT_TRUE(image.load((dir / "png").string().c_str()));
  EXPECT_FALSE(image.load((dir / "stone.bmp").string().c_str()));
  EXPECT_TRUE(isEmpty(image));
  EXPECT_FALSE(image.load((dir / "stone.png.bak").string().c_str()));
  EXPECT_FALSE(image.load((dir / "missing.png").string().c_str()));

  // The path constructor reports nothing but leaves the picture or an empty image.
  EXPECT_EQ(Image((dir / "stone.PNG").string().c_str()).channels(), 3u);
  EXPECT_TRUE(isEmpty(Image((dir / "stone.bmp").string().c_str())));
}

TEST(PngLoad, MemoryBlockMustStartWithTheSignature) {
  Bytes file = readFile(suiteDir / "basn2c08.png");
  Image image(4, 4, 3, nullptr);
  EXPECT_FALSE(image.load(file.data(), 3));
  EXPECT_TRUE(isEmpty(image));
  EXPECT_TRUE(isEmpty(Image(file.data(), 3)));
  EXPECT_EQ(Image(file.data(), file.size()).width(), 32u);

  Bytes badFirst = file;
  badFirst[0] = 0x88;
  EXPECT_FALSE(image.load(badFirst.data(), badFirst.size()));
  Bytes badTail = file;
  badTail[5] = 'x';  // 0x89 P N G still right
  EXPECT_FALSE(image.load(badTail.data(), badTail.size()));
  EXPECT_FALSE(image.load(file.data(), 7));
  EXPECT_TRUE(image.load(file.data(), file.size()));
}

TEST(PngLoad, HeadersOutsideTheLimitsAreRefused) {
  struct Case {
    const char* name;
    Bytes file;
    bool loads;
  };
  StderrCapture stderrOutput;
  const Case cases[] = {
      {"widest accepted", buildPng(16384, 1, 8, 0, rawRows(16384, 1)), true},
      {"tallest accepted", buildPng(1, 16384, 8, 0, rawRows(1, 16384)), true},
      {"too wide", buildPng(16385, 1, 8, 0, rawRows(16385, 1)), false},
      {"too tall", buildPng(1, 16385, 8, 0, rawRows(1, 16385)), false},
      // 65535 x 65535 x 4 wraps round in 32 bits; the data is tiny.
      {"product overflows", buildPng(65535, 65535, 8, 6, rawRows(4, 1)), false},
      {"huge width", buildPng(0x7FFFFFFF, 1, 8, 2, rawRows(4, 1)), false},
      {"zero width", buildPng(0, 1, 8, 0, rawRows(0, 1)), false},
      {"16-bit RGB", buildPng(2, 2, 16, 2, rawRows(12, 2)), false},
      {"4-bit grey", buildPng(4, 2, 4, 0, rawRows(2, 2)), false},
      {"grey with alpha", buildPng(2, 2, 8, 4, rawRows(4, 2)), false},
      {"rows missing", buildPng(4, 4, 8, 2, rawRows(12, 2)), false},
      {"palette", buildPng(3, 2, 8, 3, rawRows(3, 2), Bytes(3 * 256, 7)), true},
  };
  for (const Case& c : cases) {
    Image fromMemory(2, 2, 1, nullptr);
    EXPECT_EQ(fromMemory.load(c.file.data(), c.file.size()), c.loads) << c.name;
    EXPECT_EQ(isEmpty(fromMemory), !c.loads) << c.name;
  }
  TempDir dir;
  for (const Case& c : cases) {
    writeFile(dir / "case.png", c.file);
    Image fromFile;
    EXPECT_EQ(fromFile.load((dir / "case.png").string().c_str()), c.loads) << c.name;
    EXPECT_EQ(isEmpty(fromFile), !c.loads) << c.name;
  }
  EXPECT_EQ(stderrOutput.text(), "") << "libpng wrote to stderr";
}

TEST(PngLoad, EveryPrefixFails) {
  StderrCapture stderrOutput;
  TempDir dir;
  for (const char* name : {"basn3p08.png", "basn6a08.png", "ibasn2c08.png"}) {
    const Bytes file = readFile(suiteDir / name);
    for (size_t length = 0; length < file.size(); ++length) {
      Image image(1, 1, 1, nullptr);
      ASSERT_FALSE(image.load(file.data(), length)) << name << " " << length;
      ASSERT_TRUE(isEmpty(image));
    }
    // From disk every prefix of the first file, a spread of them for the others.
    const size_t stride = std::string(name) == "basn3p08.png" ? 1 : 37;
    for (size_t length = 0; length < file.size(); length += stride) {
      writeFile(dir / "prefix.png", Bytes(file.begin(), file.begin() + length));
      Image image;
      ASSERT_FALSE(image.load((dir / "prefix.png").string().c_str())) << name << " " << length;
      ASSERT_TRUE(isEmpty(image));
    }
  }
  EXPECT_EQ(stderrOutput.text(), "") << "libpng wrote to stderr";
}

TEST(PngLoad, FuzzSeedsLoadOrFailQuietly) {
  // The seeds of the PNG fuzzer, among them the input whose chunk length asked libpng for
  // gigabytes: that one must fail the load within the bounded allocator.
  struct Case {
    const char* name;
    bool loads;
  } cases[] = {
      {"grey8.png", true},           {"greyalpha8.png", false},
      {"interlaced_rgb8.png", true}, {"palette8.png", true},
      {"rgb16.png", false},          {"rgb8.png", true},
      {"rgba8.png", true},           {"oversized-chunk-length.png", false},
  };
  const fs::path seeds = QUOBEX_SOURCE_DIR "/tests/fuzz/corpus_png";
  StderrCapture stderrOutput;
  for (const Case& c : cases) {
    const Bytes file = readFile(seeds / c.name);
    ASSERT_FALSE(file.empty()) << c.name;
    Image image;
    EXPECT_EQ(image.load(file.data(), file.size()), c.loads) << c.name;
    EXPECT_EQ(isEmpty(image), !c.loads) << c.name;
  }
  EXPECT_EQ(stderrOutput.text(), "") << "libpng wrote to stderr";
}

TEST(PngLoad, FlippedBitsNeverCrash) {
  StderrCapture stderrOutput;
  Bytes small = buildPng(5, 4, 8, 2, rawRows(15, 4));
  for (const Bytes& file : {small, readFile(suiteDir / "basn3p08.png")}) {
    for (size_t at = 0; at < file.size(); ++at) {
      for (int bit = 0; bit < 8; ++bit) {
        Bytes broken = file;
        broken[at] ^= static_cast<uint8_t>(1 << bit);
        Image image;
        if (image.load(broken.data(), broken.size())) {
          // Whatever decodes is whole: touch every sample.
          unsigned sum = 0;
          for (uint8_t sample : samplesOf(image)) sum += sample;
          EXPECT_GT(image.width() * image.height() * image.channels(), 0u) << sum;
        } else {
          ASSERT_TRUE(isEmpty(image));
        }
      }
    }
  }
  EXPECT_EQ(stderrOutput.text(), "") << "libpng wrote to stderr";
}

TEST(PngSave, SaveThenLoadGivesTheSameImage) {
  TempDir dir;
  for (uint8_t channels : {1, 3, 4}) {
    const Image original = patterned(7, 5, channels);
    const fs::path path = dir / "round.png";
    ASSERT_TRUE(original.save(path.string().c_str()));
    Image loaded;
    ASSERT_TRUE(loaded.load(path.string().c_str()));
    EXPECT_EQ(loaded.width(), 7u);
    EXPECT_EQ(loaded.height(), 5u);
    EXPECT_EQ(loaded.channels(), channels);
    EXPECT_EQ(samplesOf(loaded), samplesOf(original));
  }
}

TEST(PngSave, RefusedSavesCreateNoFile) {
  TempDir dir;
  EXPECT_FALSE(patterned(3, 3, 3).save((dir / "picture.jpg").string().c_str()));
  EXPECT_FALSE(patterned(3, 3, 2).save((dir / "two.png").string().c_str()));
  EXPECT_FALSE(Image().save((dir / "empty.png").string().c_str()));
  EXPECT_FALSE(fs::exists(dir / "picture.jpg"));
  EXPECT_FALSE(fs::exists(dir / "two.png"));
  EXPECT_FALSE(fs::exists(dir / "empty.png"));
  EXPECT_FALSE(patterned(3, 3, 3).save((dir / "no/such/dir.png").string().c_str()));
}

}  // namespace
