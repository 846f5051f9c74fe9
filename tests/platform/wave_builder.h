// Small WAVE images for the decoder's tests: a "fmt " chunk with the given fields and
// extension, then a "data" chunk.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace wave_test {

inline void put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}
inline void put32(std::vector<uint8_t>& out, uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}
inline void putTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

struct WaveFields {
  uint16_t tag = 1;
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t blockAlign = 2;
  uint16_t bits = 16;
  std::vector<uint8_t> extension;  // cbSize and what follows; empty for none
};

inline std::vector<uint8_t> makeWave(const WaveFields& f, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out;
  putTag(out, "RIFF");
  put32(out, static_cast<uint32_t>(4 + 8 + 16 + f.extension.size() + 8 + data.size()));
  putTag(out, "WAVE");
  putTag(out, "fmt ");
  put32(out, static_cast<uint32_t>(16 + f.extension.size()));
  put16(out, f.tag);
  put16(out, f.channels);
  put32(out, f.rate);
  put32(out, f.rate * f.blockAlign);
  put16(out, f.blockAlign);
  put16(out, f.bits);
  out.insert(out.end(), f.extension.begin(), f.extension.end());
  putTag(out, "data");
  put32(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// The extension of an IMA ADPCM format: cbSize 2, samples per block.
inline std::vector<uint8_t> imaExtension(uint16_t samplesPerBlock) {
  std::vector<uint8_t> out;
  put16(out, 2);
  put16(out, samplesPerBlock);
  return out;
}

// The extension of a Microsoft ADPCM format with the seven standard coefficient pairs.
inline std::vector<uint8_t> msExtension(uint16_t samplesPerBlock) {
  static const int16_t pairs[14] = {256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232};
  std::vector<uint8_t> out;
  put16(out, 32);
  put16(out, samplesPerBlock);
  put16(out, 7);
  for (int16_t c : pairs) put16(out, static_cast<uint16_t>(c));
  return out;
}

}  // namespace wave_test
