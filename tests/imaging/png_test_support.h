// What the PNG tests share: the PngSuite pictures, files and their chunks, a scratch
// directory, and images' samples. The tests that compare with ImageMagick's decode
// (test_png_imagemagick.cpp, Linux only) use them as well as test_png.cpp.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/image.h"
#include "tests/temp_directory.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

inline const fs::path suiteDir = QUOBEX_SOURCE_DIR "/tests/data/pngsuite";

inline Bytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline Bytes samplesOf(const Image& image) {
  const size_t count = size_t{image.width()} * image.height() * image.channels();
  return Bytes(image.samples(), image.samples() + count);
}

inline bool isEmpty(const Image& image) {
  return image.width() == 0 && image.height() == 0 && image.channels() == 0 &&
         image.samples() == nullptr;
}

inline uint32_t bigEndian(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The payload of the first chunk of this type, or nothing.
inline Bytes findChunk(const Bytes& file, const char* type) {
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
inline Bytes withoutColourSpace(const Bytes& file) {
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
  TempDir() : path_(makeTempDirectory("quobex-png-")) {}
  ~TempDir() { fs::remove_all(path_); }
  fs::path operator/(const char* name) const { return path_ / name; }

 private:
  fs::path path_;
};

struct SuiteFile {
  fs::path path;
  int colourType;
  int bitDepth;
};

// Every PngSuite picture with the colour type and bit depth its name announces (...n2c08.png).
inline std::vector<SuiteFile> suiteFiles() {
  std::vector<SuiteFile> files;
  for (const auto& entry : fs::directory_iterator(suiteDir)) {
    const std::string stem = entry.path().stem().string();
    if (entry.path().extension() != ".png" || stem.size() < 4) continue;
    files.push_back(
        {entry.path(), stem[stem.size() - 4] - '0', std::stoi(stem.substr(stem.size() - 2))});
  }
  std::sort(files.begin(), files.end(),
            [](const SuiteFile& a, const SuiteFile& b) { return a.path < b.path; });
  return files;
}

inline Image patterned(uint32_t width, uint32_t height, uint8_t channels) {
  Image image(width, height, channels, nullptr);
  for (size_t i = 0; i < size_t{width} * height * channels; ++i)
    image.samples()[i] = static_cast<uint8_t>(i * 29 + 5);
  return image;
}
