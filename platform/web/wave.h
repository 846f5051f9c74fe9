// The browser's RIFF WAVE decoder, in plain C++: the game's sounds are 16-bit PCM and
// Microsoft ADPCM, its start-up warm-up one PCM and one IMA ADPCM image, and a browser
// decodes only some of these (it refuses ADPCM), so the page decodes them all with this
// instead. The result is what sox makes of the same file, sample for sample.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// A decoded sound: interleaved 16-bit samples (left, right, left, ... for stereo).
struct DecodedWave {
  uint32_t rate = 0;      // sample frames per second
  uint16_t channels = 0;  // 1 or 2
  std::vector<int16_t> samples;
  // Sample frames (one sample of every channel).
  size_t frames() const { return channels == 0 ? 0 : samples.size() / channels; }
};

// Decodes a WAVE image of size bytes: PCM of 8 or 16 bits, IMA ADPCM and Microsoft ADPCM,
// mono or stereo. Every read is checked against size; a file cut short inside its sound
// data gives the whole blocks and sample frames that are there (as sox does), while a
// missing or inconsistent header, an unknown encoding or a block header out of range
// refuses the whole file. Returns false on refusal, out then empty. The platforms' sound
// code calls it once per sound; the caller owns out.
bool decodeWave(const uint8_t* bytes, size_t size, DecodedWave& out);

}  // namespace platform
