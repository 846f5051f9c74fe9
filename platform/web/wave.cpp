// The WAVE decoder: chunks are walked from the header to the first "data" chunk, which must
// follow "fmt " (as sox reads them); every position is computed in 64 bits so that a chunk
// size near 4 GB cannot wrap a 32-bit size_t (WebAssembly's) past the end of the image.
#include "platform/web/wave.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

constexpr uint16_t formatPcm = 0x0001;
constexpr uint16_t formatMsAdpcm = 0x0002;
constexpr uint16_t formatImaAdpcm = 0x0011;
constexpr uint16_t formatExtensible = 0xFFFE;

// The highest rate taken: beyond anything a sound card plays, far below a size overflow.
constexpr uint32_t maxRate = 768000;

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
int16_t les16(const uint8_t* p) { return static_cast<int16_t>(le16(p)); }
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

int16_t clamp16(int64_t value) {
  return static_cast<int16_t>(std::clamp<int64_t>(value, -32768, 32767));
}

// The fields of "fmt " the decoders read.
struct Format {
  uint16_t tag = 0;
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint16_t blockAlign = 0;
  uint16_t bits = 0;
  uint16_t samplesPerBlock = 0;       // ADPCM: sample frames in a whole block
  std::vector<int16_t> coefficients;  // Microsoft ADPCM: pairs of predictor coefficients
};

// Reads a "fmt " chunk of length bytes; false when it is too short for what its encoding needs.
bool readFormat(const uint8_t* chunk, uint32_t length, Format& format) {
  if (length < 16) return false;
  format.tag = le16(chunk);
  format.channels = le16(chunk + 2);
  format.rate = le32(chunk + 4);
  format.blockAlign = le16(chunk + 12);
  format.bits = le16(chunk + 14);
  const uint16_t extra = length >= 18 ? le16(chunk + 16) : 0;
  const uint32_t extraAvailable =
      std::min<uint32_t>(extra, length - std::min<uint32_t>(length, 18));
  if (format.tag == formatExtensible) {
    // The sub-format's first two bytes are the classic tag.
    if (extraAvailable < 22) return false;
    format.tag = le16(chunk + 24);
  }
  if (format.tag == formatImaAdpcm || format.tag == formatMsAdpcm) {
    if (extraAvailable < 2) return false;
    format.samplesPerBlock = le16(chunk + 18);
  }
  if (format.tag == formatMsAdpcm) {
    if (extraAvailable < 4) return false;
    const uint16_t count = le16(chunk + 20);
    if (count == 0 || count > 256 || extraAvailable < 4u + 4u * count) return false;
    for (uint32_t i = 0; i < 2u * count; ++i)
      format.coefficients.push_back(les16(chunk + 22 + 2 * i));
  }
  return true;
}

bool decodePcm(const Format& format, const uint8_t* data, size_t length, DecodedWave& out) {
  if (format.bits != 8 && format.bits != 16) return false;
  const size_t sampleBytes = format.bits / 8;
  const size_t frames = length / (sampleBytes * format.channels);
  out.samples.resize(frames * format.channels);
  for (size_t i = 0; i < out.samples.size(); ++i) {
    // 8-bit samples are unsigned around 128; widened as sox widens them, by the high byte.
    out.samples[i] = sampleBytes == 1 ? static_cast<int16_t>((data[i] - 128) * 256)
                                      : les16(data + 2 * i);
  }
  return true;
}

// IMA ADPCM: each channel's block header holds its first sample and step index; then groups
// of four bytes (eight samples, low nibble first) take turns between the channels.
constexpr int imaSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int imaIndexChange[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

// Decodes one block of blockBytes bytes into frames sample frames at out.
bool decodeImaBlock(const uint8_t* block, size_t frames, int channels, int16_t* out) {
  for (int c = 0; c < channels; ++c) {
    int sample = les16(block + 4 * c);
    int index = block[4 * c + 2];
    if (index > 88) return false;
    out[c] = static_cast<int16_t>(sample);
    const uint8_t* group = block + 4 * channels + 4 * c;
    for (size_t f = 1; f < frames; ++f) {
      const size_t n = f - 1;  // nibble number within this channel's stream
      if (n > 0 && n % 8 == 0) group += 4 * channels;
      const uint8_t byte = group[(n % 8) / 2];
      const int nibble = (n % 2 == 0) ? (byte & 0x0F) : (byte >> 4);
      const int step = imaSteps[index];
      int difference = step >> 3;
      if (nibble & 4) difference += step;
      if (nibble & 2) difference += step >> 1;
      if (nibble & 1) difference += step >> 2;
      sample = clamp16(nibble & 8 ? sample - difference : sample + difference);
      index = std::clamp(index + imaIndexChange[nibble & 7], 0, 88);
      out[f * channels + c] = static_cast<int16_t>(sample);
    }
  }
  return true;
}

// Sample frames in the first bytes of an IMA block: the header's, then eight for each
// whole group of four bytes per channel.
size_t imaFramesIn(size_t bytes, int channels) {
  const size_t header = 4u * channels;
  if (bytes < header) return 0;
  return 8 * ((bytes - header) / header) + 1;
}

// Microsoft ADPCM: each block header holds every channel's predictor, step (delta) and two
// first samples (the older one first); nibbles follow high nibble first, channels in turn.
constexpr int msAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                  768, 614, 512, 409, 307, 230, 230, 230};
// A step size this large only grows from nonsense; capping it keeps the arithmetic defined.
constexpr int64_t msMaxDelta = int64_t{1} << 24;

bool decodeMsBlock(const Format& format, const uint8_t* block, size_t frames, int16_t* out) {
  const int channels = format.channels;
  const size_t coefficientPairs = format.coefficients.size() / 2;
  int64_t delta[2], sample1[2], sample2[2], coefficient1[2], coefficient2[2];
  for (int c = 0; c < channels; ++c) {
    const uint8_t predictor = block[c];
    if (predictor >= coefficientPairs) return false;
    coefficient1[c] = format.coefficients[2 * predictor];
    coefficient2[c] = format.coefficients[2 * predictor + 1];
    delta[c] = les16(block + channels + 2 * c);
    sample1[c] = les16(block + 3 * channels + 2 * c);
    sample2[c] = les16(block + 5 * channels + 2 * c);
    out[c] = static_cast<int16_t>(sample2[c]);
    if (frames > 1) out[channels + c] = static_cast<int16_t>(sample1[c]);
  }
  const uint8_t* nibbles = block + 7 * channels;
  for (size_t i = 0; i + 2 * channels < frames * channels; ++i) {
    const int c = static_cast<int>(i % channels);
    const int nibble = (i % 2 == 0) ? nibbles[i / 2] >> 4 : nibbles[i / 2] & 0x0F;
    const int64_t prediction = (sample1[c] * coefficient1[c] + sample2[c] * coefficient2[c]) >> 8;
    const int64_t value = clamp16(prediction + (nibble >= 8 ? nibble - 16 : nibble) * delta[c]);
    sample2[c] = sample1[c];
    sample1[c] = value;
    delta[c] = std::clamp<int64_t>((msAdaptation[nibble] * delta[c]) >> 8, 16, msMaxDelta);
    out[2 * channels + i] = static_cast<int16_t>(value);
  }
  return true;
}

// Sample frames in the first bytes of a Microsoft ADPCM block: two in the header, then
// two nibbles a byte shared by the channels.
size_t msFramesIn(size_t bytes, int channels) {
  const size_t header = 7u * channels;
  if (bytes < header) return 0;
  return 2 * (bytes - header) / channels + 2;
}

bool decodeAdpcm(const Format& format, const uint8_t* data, size_t length, DecodedWave& out) {
  const bool ima = format.tag == formatImaAdpcm;
  const int channels = format.channels;
  const size_t blockBytes = format.blockAlign;
  if (format.bits != 4 || blockBytes == 0) return false;
  const size_t wholeBlock = ima ? imaFramesIn(blockBytes, channels)
                                : msFramesIn(blockBytes, channels);
  const size_t perBlock = format.samplesPerBlock;
  if (perBlock < (ima ? 1u : 2u) || perBlock > wholeBlock) return false;

  const size_t blocks = length / blockBytes;
  const size_t rest = length % blockBytes;
  const size_t lastFrames =
      std::min(perBlock, ima ? imaFramesIn(rest, channels) : msFramesIn(rest, channels));
  out.samples.resize((blocks * perBlock + lastFrames) * channels);
  for (size_t b = 0; b <= blocks; ++b) {
    const size_t frames = b < blocks ? perBlock : lastFrames;
    if (frames == 0) break;
    const uint8_t* block = data + b * blockBytes;
    int16_t* samples = out.samples.data() + b * perBlock * channels;
    const bool ok = ima ? decodeImaBlock(block, frames, channels, samples)
                        : decodeMsBlock(format, block, frames, samples);
    if (!ok) return false;
  }
  return true;
}

}  // namespace

bool decodeWave(const uint8_t* bytes, size_t size, DecodedWave& out) {
  out = DecodedWave{};
  if (bytes == nullptr || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 ||
      std::memcmp(bytes + 8, "WAVE", 4) != 0) {
    return false;
  }
  Format format;
  bool haveFormat = false;
  uint64_t at = 12;
  while (at + 8 <= size) {
    const uint8_t* chunk = bytes + at;
    const uint32_t length = le32(chunk + 4);
    const uint64_t body = at + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (haveFormat || body + length > size || !readFormat(bytes + body, length, format))
        return false;
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat || format.channels < 1 || format.channels > 2 || format.rate == 0 ||
          format.rate > maxRate) {
        return false;
      }
      // A file cut short keeps what arrived of its data.
      const size_t available = static_cast<size_t>(std::min<uint64_t>(length, size - body));
      bool ok = false;
      if (format.tag == formatPcm) {
        ok = decodePcm(format, bytes + body, available, out);
      } else if (format.tag == formatImaAdpcm || format.tag == formatMsAdpcm) {
        ok = decodeAdpcm(format, bytes + body, available, out);
      }
      if (!ok) {
        out = DecodedWave{};
        return false;
      }
      out.rate = format.rate;
      out.channels = format.channels;
      return true;
    }
    at = body + length + (length & 1);
  }
  return false;
}

}  // namespace platform
