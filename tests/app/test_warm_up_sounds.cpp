// The start-up's two warm-up sounds are WAVE images our own decoder takes (a platform
// without a system decoder for ADPCM plays them through it): silence, in the lengths and
// rates sox reads from the same bytes.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/startup.h"
#include "platform/web/wave.h"

namespace {

TEST(WarmUpSounds, DecodeToSilenceOfTheirLength) {
  struct Case {
    const uint8_t* bytes;
    size_t size;
    uint32_t rate;
    size_t frames;
  };
  // PCM: 10240 bytes of 16-bit mono; IMA ADPCM: two blocks of 512 bytes, 1017 samples each.
  const Case cases[] = {{warmUpPcm(), warmUpPcmSize, 44100, 5120},
                        {warmUpAdpcm(), warmUpAdpcmSize, 22050, 2034}};
  for (const Case& c : cases) {
    platform::DecodedWave wave;
    ASSERT_TRUE(platform::decodeWave(c.bytes, c.size, wave)) << c.rate;
    EXPECT_EQ(wave.rate, c.rate);
    EXPECT_EQ(wave.channels, 1);
    EXPECT_EQ(wave.frames(), c.frames);
    EXPECT_TRUE(
        std::all_of(wave.samples.begin(), wave.samples.end(), [](int16_t s) { return s == 0; }));
  }
}

}  // namespace
