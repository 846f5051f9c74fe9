#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/image.h"
#include "tests/stderr_capture.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

const fs::path suiteDir = QUOBEX_SOURCE_DIR "/tests/data/pngsuite";

Bytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes samplesOf(const Image& image) {
  const size_t count = size_t{image.width()} * image.height() * image.channels();
  return Bytes(image.samples(), image.samples() + count);
}

bool isEmpty(const Image& image) {
  return image.width() == 0 && image.height() == 0 && image.channels() == 0 &&
         image.samples() == nullptr;
}

// A decode by ImageMagick, bottom row first like our images, in "gray", "rgb" or "rgba".
// Give it files without colour-space chunks: it converts the samples of a file with gAMA.
Bytes decodeWithImageMagick(const fs::path& path, const char* format) {
  const std::string command = "convert '" + path.string() + "' -flip -depth 8 " + format + ":-";
  FILE* pipe = popen(command.c_str(), "r");
  Bytes out;
  if (pipe == nullptr) return out;
  uint8_t buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.insert(out.end(), buffer, buffer + got);
  pclose(pipe);
  return out;
}

uint32_t bigEndian(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The payload of the first chunk of this type, or nothing.
Bytes findChunk(const Bytes& file, const char* type) {
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t length = bigEndian(&file[at]);
    if (std::equal(type, type + 4, file.begin() + at + 4)) {
      return Bytes(file.begin() + at + 8, file.begin() + at + 8 + length);
    }
    at += 12 + length;
  }
  return {};
}

// The file without the chunks that describe its colour space (gAMA, cHRM, sRGB, iCCP);
// the samples are untouched.
Bytes withoutColourSpace(const Bytes& file) {
  Bytes out(file.begin(), file.begin() + 8);
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t length = bigEndian(&file[at]);
    const std::string type(file.begin() + at + 4, file.begin() + at + 8);
    const size_t end = at + 12 + length;
    if (type != "gAMA" && type != "cHRM" && type != "sRGB" && type != "iCCP") {
      out.insert(out.end(), file.begin() + at, file.begin() + end);
    }
    at = end;
  }
  return out;
}

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/quobex-png-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() { fs::remove_all(path_); }
  fs::path operator/(const char* name) const { return path_ / name; }

 private:
  fs::path path_;
};

// A PNG built by hand: IHDR with any claims, the given raw rows (filter bytes included)
// compressed as one IDAT, and optional extra chunks before it.
void appendChunk(Bytes& file, const char* type, const Bytes& data) {
  const uint32_t length = static_cast<uint32_t>(data.size());
  for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<uint8_t>(length >> shift));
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
    for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<uint8_t>(value >> shift));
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
  const Case cases[] = {{"picture.png", "png", true}, {"PICTURE.PNG", "png", true},
                        {"mypng", "png", true},       {"x.PnG", "png", true},
                        {"png", "png", true},         {"png.bak", "png", false},
                        {"ng", "png", false},         {"", "png", false},
                        {"picture.jpg", "png", false}, {"anything", "", true}};
  for (const Case& c : cases) EXPECT_EQ(endsWithNoCase(c.text, c.suffix), c.expected) << c.text;
}

struct SuiteFile {
  fs::path path;
  int colourType;
  int bitDepth;
};

// Every PngSuite picture with the colour type and bit depth its name announces (...n2c08.png).
std::vector<SuiteFile> suiteFiles() {
  std::vector<SuiteFile> files;
  for (const auto& entry : fs::directory_iterator(suiteDir)) {
    const std::string stem = entry.path().stem().string();
    if (entry.path().extension() != ".png" || stem.size() < 4) continue;
    files.push_back({entry.path(), stem[stem.size() - 4] - '0', std::stoi(stem.substr(stem.size() - 2))});
  }
  std::sort(files.begin(), files.end(), [](const SuiteFile& a, const SuiteFile& b) { return a.path < b.path; });
  return files;
}

TEST(PngSuite, EightBitFilesMatchAnIndependentDecode) {
  const std::vector<SuiteFile> files = suiteFiles();
  ASSERT_GE(files.size(), 40u);
  TempDir dir;
  const fs::path plain = dir / "plain.png";
  int checked = 0;
  for (const SuiteFile& f : files) {
    const bool supported = f.bitDepth == 8 && f.colourType != 4;
    if (!supported) continue;
    SCOPED_TRACE(f.path.filename().string());
    const Bytes file = readFile(f.path);
    Image fromFile;
    Image fromMemory;
    ASSERT_TRUE(fromFile.load(f.path.c_str()));
    ASSERT_TRUE(fromMemory.load(file.data(), file.size()));
    EXPECT_EQ(fromFile.width(), bigEndian(&file[16]));
    EXPECT_EQ(fromFile.height(), bigEndian(&file[20]));
    const uint8_t expectedChannels = f.colourType == 2 ? 3 : f.colourType == 6 ? 4 : 1;
    ASSERT_EQ(fromFile.channels(), expectedChannels);
    EXPECT_EQ(samplesOf(fromMemory), samplesOf(fromFile));
    EXPECT_EQ(fromMemory.width(), fromFile.width());
    EXPECT_EQ(fromMemory.channels(), fromFile.channels());

    writeFile(plain, withoutColourSpace(file));
    if (f.colourType == 3) {
      // The samples are palette indices: through the file's PLTE they must give the colours.
      const Bytes palette = findChunk(file, "PLTE");
      ASSERT_FALSE(palette.empty());
      Bytes colours;
      for (uint8_t index : samplesOf(fromFile)) {
        ASSERT_LT(size_t{index} * 3 + 2, palette.size());
        colours.insert(colours.end(), &palette[index * 3], &palette[index * 3] + 3);
      }
      EXPECT_EQ(colours, decodeWithImageMagick(plain, "rgb"));
    } else {
      const char* format = f.colourType == 0 ? "gray" : f.colourType == 2 ? "rgb" : "rgba";
      EXPECT_EQ(samplesOf(fromFile), decodeWithImageMagick(plain, format));
    }
    ++checked;
  }
  EXPECT_GE(checked, 20);
}

TEST(PngSuite, OtherDepthsAndGreyAlphaAreRefused) {
  StderrCapture stderrOutput;
  int refused = 0;
  for (const SuiteFile& f : suiteFiles()) {
    if (f.bitDepth == 8 && f.colourType != 4) continue;
    SCOPED_TRACE(f.path.filename().string());
    const Bytes file = readFile(f.path);
    Image image(1, 1, 1, nullptr);
    EXPECT_FALSE(image.load(f.path.c_str()));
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
  EXPECT_TRUE(image.load((dir / "stone.PNG").c_str()));
  EXPECT_EQ(image.width(), 32u);
  EXPECT_TRUE(image.load((dir / "mypng").c_str()));
  EXPECT_TRUE(image.load((dir / "png").c_str()));
  EXPECT_FALSE(image.load((dir / "stone.bmp").c_str()));
  EXPECT_TRUE(isEmpty(image));
  EXPECT_FALSE(image.load((dir / "stone.png.bak").c_str()));
  EXPECT_FALSE(image.load((dir / "missing.png").c_str()));

  // The path constructor reports nothing but leaves the picture or an empty image.
  EXPECT_EQ(Image((dir / "stone.PNG").c_str()).channels(), 3u);
  EXPECT_TRUE(isEmpty(Image((dir / "stone.bmp").c_str())));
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
    EXPECT_EQ(fromFile.load((dir / "case.png").c_str()), c.loads) << c.name;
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
      ASSERT_FALSE(image.load((dir / "prefix.png").c_str())) << name << " " << length;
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
      {"grey8.png", true},    {"greyalpha8.png", false}, {"interlaced_rgb8.png", true},
      {"palette8.png", true}, {"rgb16.png", false},      {"rgb8.png", true},
      {"rgba8.png", true},    {"oversized-chunk-length.png", false},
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

Image patterned(uint32_t width, uint32_t height, uint8_t channels) {
  Image image(width, height, channels, nullptr);
  for (size_t i = 0; i < size_t{width} * height * channels; ++i) image.samples()[i] = static_cast<uint8_t>(i * 29 + 5);
  return image;
}

TEST(PngSave, SaveThenLoadGivesTheSameImage) {
  TempDir dir;
  for (uint8_t channels : {1, 3, 4}) {
    const Image original = patterned(7, 5, channels);
    const fs::path path = dir / "round.png";
    ASSERT_TRUE(original.save(path.c_str()));
    Image loaded;
    ASSERT_TRUE(loaded.load(path.c_str()));
    EXPECT_EQ(loaded.width(), 7u);
    EXPECT_EQ(loaded.height(), 5u);
    EXPECT_EQ(loaded.channels(), channels);
    EXPECT_EQ(samplesOf(loaded), samplesOf(original));
    // Another decoder sees the same picture the right way up.
    const char* format = channels == 1 ? "gray" : channels == 3 ? "rgb" : "rgba";
    EXPECT_EQ(decodeWithImageMagick(path, format), samplesOf(original));
  }
}

TEST(PngSave, RefusedSavesCreateNoFile) {
  TempDir dir;
  EXPECT_FALSE(patterned(3, 3, 3).save((dir / "picture.jpg").c_str()));
  EXPECT_FALSE(patterned(3, 3, 2).save((dir / "two.png").c_str()));
  EXPECT_FALSE(Image().save((dir / "empty.png").c_str()));
  EXPECT_FALSE(fs::exists(dir / "picture.jpg"));
  EXPECT_FALSE(fs::exists(dir / "two.png"));
  EXPECT_FALSE(fs::exists(dir / "empty.png"));
  EXPECT_FALSE(patterned(3, 3, 3).save((dir / "no/such/dir.png").c_str()));
}

}  // namespace
