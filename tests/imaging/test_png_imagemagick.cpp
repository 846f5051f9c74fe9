// The PNG reader and writer against an independent decoder, ImageMagick, run as a program
// (so the Windows build leaves these out): every 8-bit PngSuite picture and the writer's own
// files must give the samples ImageMagick reads from them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "imaging/image.h"
#include "tests/imaging/png_test_support.h"

namespace {

// A decode by ImageMagick, bottom row first like our images, in "gray", "rgb" or "rgba".
// Give it files without colour-space chunks: it converts the samples of a file with gAMA.
Bytes decodeWithImageMagick(const fs::path& path, const char* format) {
  const std::string command = "convert '" + path.string() + "' -flip -depth 8 " + format + ":-";
  FILE* pipe = popen(command.c_str(), "r");
  Bytes out;
  if (pipe == nullptr) return out;
  uint8_t buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.insert(out.end(), buffer, buffer + got);
  pclose(pipe);
  return out;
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
    ASSERT_TRUE(fromFile.load(f.path.string().c_str()));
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

TEST(PngSave, SavedFilesDecodeTheSameInImageMagick) {
  TempDir dir;
  for (uint8_t channels : {1, 3, 4}) {
    const Image original = patterned(7, 5, channels);
    const fs::path path = dir / "round.png";
    ASSERT_TRUE(original.save(path.string().c_str()));
    // Another decoder sees the same picture the right way up.
    const char* format = channels == 1 ? "gray" : channels == 3 ? "rgb" : "rgba";
    EXPECT_EQ(decodeWithImageMagick(path, format), samplesOf(original));
  }
}

}  // namespace
