// libFuzzer target for the WAVE decoder: every input is a sound image. An accepted one must
// come out as whole sample frames of one or two channels, no more samples than four bits
// of input make, and decode the same twice; a refused one must leave nothing behind.
#include <cstdint>
#include <cstdlib>

#include "platform/web/wave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::DecodedWave wave;
  if (!platform::decodeWave(data, size, wave)) {
    if (!wave.samples.empty() || wave.channels != 0 || wave.rate != 0) std::abort();
    return 0;
  }
  if (wave.channels < 1 || wave.channels > 2 || wave.rate == 0) std::abort();
  if (wave.samples.size() % wave.channels != 0) std::abort();
  // An ADPCM block's header sample comes from 4 bytes at least, every other from 4 bits.
  if (wave.samples.size() > 2 * size) std::abort();
  platform::DecodedWave again;
  if (!platform::decodeWave(data, size, again) || again.samples != wave.samples) std::abort();
  return 0;
}
