// The WAVE decoder against sox: the game's seven sounds as they are built into the program,
// the same sounds re-encoded by sox in every encoding and layout the decoder takes, and a
// file cut inside a block, each decoded sample for sample as sox decodes it. It runs sox
// as a program, so the Windows build leaves it out.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "platform/web/wave.h"
#include "resources/resource_ids.h"
#include "tests/temp_directory.h"

namespace {

namespace fs = std::filesystem;
using platform::DecodedWave;

// What sox makes of a file: its rate, channels and samples as signed 16-bit little-endian
// (no dither: sox adds none when it does not narrow the samples).
struct SoxDecoding {
  uint32_t rate = 0;
  uint16_t channels = 0;
  std::vector<int16_t> samples;
};

std::string run(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  pclose(pipe);
  return output;
}

std::vector<uint8_t> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const uint8_t* bytes, size_t size) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

SoxDecoding soxDecode(const fs::path& wave) {
  SoxDecoding out;
  const fs::path raw = wave.string() + ".raw";
  if (std::system(("sox -V1 -D '" + wave.string() + "' -t raw -e signed-integer -b 16 -L '" +
                   raw.string() + "'")
                      .c_str()) != 0) {
    return out;
  }
  const std::vector<uint8_t> bytes = readFile(raw);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    out.samples.push_back(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8));
  }
  out.rate = static_cast<uint32_t>(std::stoul("0" + run("soxi -V1 -r '" + wave.string() + "'")));
  out.channels =
      static_cast<uint16_t>(std::stoul("0" + run("soxi -V1 -c '" + wave.string() + "'")));
  return out;
}

class WaveSox : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v sox >/dev/null 2>&1 && command -v soxi >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "sox is not installed";
    }
    dir_ = makeTempDirectory("quobex-wave-");
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Decodes the file with both and compares; the file's name says which in a failure.
  void expectSameAsSox(const fs::path& path, const std::string& what) {
    const std::vector<uint8_t> bytes = readFile(path);
    DecodedWave ours;
    ASSERT_TRUE(platform::decodeWave(bytes.data(), bytes.size(), ours)) << what;
    const SoxDecoding sox = soxDecode(path);
    ASSERT_FALSE(sox.samples.empty()) << what << ": sox decoded nothing";
    EXPECT_EQ(ours.rate, sox.rate) << what;
    EXPECT_EQ(ours.channels, sox.channels) << what;
    ASSERT_EQ(ours.samples.size(), sox.samples.size()) << what;
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < ours.samples.size(); ++i) {
      if (ours.samples[i] != sox.samples[i] && differing++ == 0) first = i;
    }
    EXPECT_EQ(differing, 0u) << what << ": first at sample " << first << ", ours "
                             << (differing ? ours.samples[first] : 0) << ", sox's "
                             << (differing ? sox.samples[first] : 0);
  }

  fs::path dir_;
};

// The numbers of the game's sounds in the resource table.
const int gameSounds[] = {resource::landing1,   resource::landing2, resource::landing3,
                          resource::landing4,   resource::landing5, resource::gameOver,
                          resource::rowsCleared};

TEST_F(WaveSox, GameSoundsDecodeAsSoxDecodesThem) {
  for (int id : gameSounds) {
    const platform::Resource sound = platform::findResource(id, platform::ResourceType::Sound);
    ASSERT_NE(sound.data, nullptr) << id;
    const fs::path path = dir_ / (std::to_string(id) + ".wav");
    writeFile(path, sound.data, sound.size);
    expectSameAsSox(path, "resource " + std::to_string(id));
  }
}

// sox's own encoder makes the layouts the game's files do not use: IMA ADPCM (the
// start-up's warm-up encoding) from a real sound, stereo blocks, 8-bit samples.
TEST_F(WaveSox, ReEncodingsDecodeAsSoxDecodesThem) {
  const char* encodings[] = {
      "-e ima-adpcm",     "-e ima-adpcm -c 2",    "-e ms-adpcm -c 2",     "-e ms-adpcm -r 11025",
      "-e unsigned -b 8", "-e signed -b 16 -c 2", "-e ima-adpcm -r 8000",
  };
  const fs::path source = dir_ / "source.wav";
  for (int id : {resource::gameOver, resource::rowsCleared}) {
    const platform::Resource sound = platform::findResource(id, platform::ResourceType::Sound);
    ASSERT_NE(sound.data, nullptr);
    writeFile(source, sound.data, sound.size);
    for (const char* encoding : encodings) {
      const fs::path path = dir_ / "encoded.wav";
      ASSERT_EQ(std::system(("sox -V1 -D '" + source.string() + "' " + encoding + " '" +
                             path.string() + "'")
                                .c_str()),
                0)
          << encoding;
      expectSameAsSox(path, std::to_string(id) + " " + encoding);
    }
  }
}

// Cut inside a block, a file keeps the whole groups of nibbles that arrived, as sox does.
TEST_F(WaveSox, CutFilesDecodeAsSoxDecodesThem) {
  const platform::Resource rows =
      platform::findResource(resource::rowsCleared, platform::ResourceType::Sound);
  ASSERT_NE(rows.data, nullptr);
  const fs::path source = dir_ / "rows.wav";
  writeFile(source, rows.data, rows.size);
  const fs::path ima = dir_ / "ima.wav";
  ASSERT_EQ(
      std::system(("sox -V1 -D '" + source.string() + "' -e ima-adpcm -c 2 '" + ima.string() + "'")
                      .c_str()),
      0);
  for (const fs::path& whole : {source, ima}) {
    const std::vector<uint8_t> bytes = readFile(whole);
    for (size_t cut : {bytes.size() - 301, bytes.size() - 5000, bytes.size() - 4097}) {
      const fs::path path = dir_ / "cut.wav";
      writeFile(path, bytes.data(), cut);
      expectSameAsSox(path, whole.filename().string() + " cut at " + std::to_string(cut));
    }
  }
}

}  // namespace
