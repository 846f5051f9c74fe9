// The WAVE decoder on small images made here: the ADPCM algorithms against samples worked
// out by hand, and every kind of broken header refused. (tests/platform/test_wave_sox.cpp
// checks the game's own sounds against sox.)
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/web/wave.h"
#include "tests/platform/wave_builder.h"

namespace {

using platform::DecodedWave;
using platform::decodeWave;
using wave_test::imaExtension;
using wave_test::makeWave;
using wave_test::msExtension;
using wave_test::WaveFields;

// One IMA block (mono, 9 samples): first sample 0 at step index 0, then the nibbles
// 7, 15, 0, 8, 4, 0, 0, 0 (low nibble first).
std::vector<uint8_t> imaMono() {
  return makeWave({0x11, 1, 22050, 8, 4, imaExtension(9)},
                  {0x00, 0x00, 0x00, 0x00, 0xF7, 0x80, 0x04, 0x00});
}

// One Microsoft ADPCM block (mono, 6 samples) with predictor 6 (392, -232), step 16 and
// the samples 0 then -1, then the nibbles 0, 0, 7, 8.
std::vector<uint8_t> msMono() {
  return makeWave({0x02, 1, 22050, 9, 4, msExtension(6)},
                  {0x06, 0x10, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x78});
}

// Two sample frames of 16-bit stereo PCM.
std::vector<uint8_t> pcmStereo() {
  return makeWave({1, 2, 44100, 4, 16, {}}, {0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80, 0xFF, 0x7F});
}

TEST(Wave, ImaAdpcmFollowsTheStepTableAndIndexChanges) {
  DecodedWave wave;
  ASSERT_TRUE(decodeWave(imaMono().data(), imaMono().size(), wave));
  EXPECT_EQ(wave.rate, 22050u);
  EXPECT_EQ(wave.channels, 1);
  // 7 at step 7: 0 + 7 + 3 + 1 = 11, index 8 (step 16); 15: -(2 + 16 + 8 + 4), index 16
  // (step 34); 0: +4, index 15 (31); 8: -3, index 14 (28); 4: +3 + 28; then +4, +3, +3.
  EXPECT_EQ(wave.samples, (std::vector<int16_t>{0, 11, -19, -15, -18, 13, 17, 20, 23}));
}

TEST(Wave, ImaAdpcmClampsToSixteenBits) {
  // First sample 32760 at the largest step: 7 overshoots and stops at 32767; 15 then
  // comes down by the whole 61436.
  const std::vector<uint8_t> bytes = makeWave({0x11, 1, 8000, 8, 4, imaExtension(3)},
                                              {0xF8, 0x7F, 88, 0x00, 0xF7, 0x00, 0x00, 0x00});
  DecodedWave wave;
  ASSERT_TRUE(decodeWave(bytes.data(), bytes.size(), wave));
  EXPECT_EQ(wave.samples, (std::vector<int16_t>{32760, 32767, 32767 - 61436}));
}

TEST(Wave, MsAdpcmPredictsWithAnArithmeticShift) {
  DecodedWave wave;
  ASSERT_TRUE(decodeWave(msMono().data(), msMono().size(), wave));
  // The header's older sample comes first. Predictions round down: (-1 * 392) >> 8 = -2,
  // (-2 * 392 + -1 * -232) >> 8 = -3; then 7 * 16 on (-3 * 392 + -2 * -232) >> 8 = -3,
  // and -8 * 38 (the step grew by 614 / 256) on (109 * 392 + -3 * -232) >> 8 = 169.
  EXPECT_EQ(wave.samples, (std::vector<int16_t>{0, -1, -2, -3, 109, 169 - 304}));
}

TEST(Wave, PcmKeepsSamplesAndWidensEightBits) {
  DecodedWave wave;
  ASSERT_TRUE(decodeWave(pcmStereo().data(), pcmStereo().size(), wave));
  EXPECT_EQ(wave.channels, 2);
  EXPECT_EQ(wave.frames(), 2u);
  EXPECT_EQ(wave.samples, (std::vector<int16_t>{1, -1, -32768, 32767}));

  const std::vector<uint8_t> eight = makeWave({1, 1, 8000, 1, 8, {}}, {0x00, 0x80, 0xFF, 0x81});
  ASSERT_TRUE(decodeWave(eight.data(), eight.size(), wave));
  EXPECT_EQ(wave.samples, (std::vector<int16_t>{-32768, 0, 32512, 256}));
}

// Byte offsets in the images above: the format's fields, then its extension.
constexpr size_t formatLength = 16, tagAt = 20, channelsAt = 22, rateAt = 24, blockAlignAt = 32,
                 bitsAt = 34, samplesPerBlockAt = 38, coefficientCountAt = 40;

void set16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  set16(b, at, v & 0xFFFF);
  set16(b, at + 2, v >> 16);
}
// Where the "data" chunk's header starts.
size_t dataAt(const std::vector<uint8_t>& b) { return 20 + (b[16] | b[17] << 8); }

struct Broken {
  const char* what;
  std::vector<uint8_t> (*base)();
  std::function<void(std::vector<uint8_t>&)> damage;
};

TEST(Wave, RefusesBrokenHeaders) {
  const Broken cases[] = {
      {"not RIFF", pcmStereo, [](auto& b) { b[0] = 'X'; }},
      {"not WAVE", pcmStereo, [](auto& b) { b[8] = 'X'; }},
      {"data before any format", pcmStereo, [](auto& b) { b[12] = 'X'; }},
      {"format longer than the file", pcmStereo,
       [](auto& b) { set32(b, formatLength, 0xFFFFFFF0u); }},
      {"format too short", pcmStereo, [](auto& b) { set32(b, formatLength, 14); }},
      {"no channels", pcmStereo, [](auto& b) { set16(b, channelsAt, 0); }},
      {"three channels", pcmStereo, [](auto& b) { set16(b, channelsAt, 3); }},
      {"rate 0", pcmStereo, [](auto& b) { set32(b, rateAt, 0); }},
      {"rate of a billion", pcmStereo, [](auto& b) { set32(b, rateAt, 1000000000); }},
      {"12-bit PCM", pcmStereo, [](auto& b) { set16(b, bitsAt, 12); }},
      {"24-bit PCM", pcmStereo, [](auto& b) { set16(b, bitsAt, 24); }},
      {"an unknown encoding", pcmStereo, [](auto& b) { set16(b, tagAt, 0x55); }},
      {"no data chunk", pcmStereo, [](auto& b) { b.resize(dataAt(b)); }},
      {"IMA of 3 bits", imaMono, [](auto& b) { set16(b, bitsAt, 3); }},
      {"IMA blocks of 0 bytes", imaMono, [](auto& b) { set16(b, blockAlignAt, 0); }},
      {"IMA blocks of 0 samples", imaMono, [](auto& b) { set16(b, samplesPerBlockAt, 0); }},
      {"IMA blocks of more samples than bytes", imaMono,
       [](auto& b) { set16(b, samplesPerBlockAt, 10); }},
      {"IMA stereo blocks with room for one sample", imaMono,
       [](auto& b) { set16(b, channelsAt, 2); }},
      {"IMA step index 89", imaMono, [](auto& b) { b[dataAt(b) + 8 + 2] = 89; }},
      {"IMA without its extension", imaMono, [](auto& b) { set16(b, 36, 0); }},
      {"MS ADPCM predictor 7 of 7", msMono, [](auto& b) { b[dataAt(b) + 8] = 7; }},
      {"MS ADPCM with no coefficients", msMono, [](auto& b) { set16(b, coefficientCountAt, 0); }},
      {"MS ADPCM coefficients beyond the format", msMono,
       [](auto& b) { set16(b, coefficientCountAt, 8); }},
      {"MS ADPCM blocks of 1 sample", msMono, [](auto& b) { set16(b, samplesPerBlockAt, 1); }},
      {"MS ADPCM blocks of more samples than bytes", msMono,
       [](auto& b) { set16(b, samplesPerBlockAt, 7); }},
  };
  for (const Broken& c : cases) {
    std::vector<uint8_t> bytes = c.base();
    DecodedWave check;
    ASSERT_TRUE(decodeWave(bytes.data(), bytes.size(), check)) << c.what << ": the base decodes";
    c.damage(bytes);
    DecodedWave wave;
    wave.samples.assign(3, 7);
    EXPECT_FALSE(decodeWave(bytes.data(), bytes.size(), wave)) << c.what;
    EXPECT_TRUE(wave.samples.empty()) << c.what;
    EXPECT_EQ(wave.channels, 0) << c.what;
  }
}

// A file cut anywhere: refused while its header is incomplete, afterwards the whole sample
// frames and blocks that arrived, never a read past the cut (ASan and the fuzzer see to that).
TEST(Wave, CutFilesGiveWhatArrived) {
  for (auto make : {pcmStereo, imaMono, msMono}) {
    const std::vector<uint8_t> whole = make();
    DecodedWave full;
    ASSERT_TRUE(decodeWave(whole.data(), whole.size(), full));
    const size_t dataBody = dataAt(whole) + 8;
    for (size_t cut = 0; cut < whole.size(); ++cut) {
      const std::vector<uint8_t> part(whole.begin(), whole.begin() + cut);
      DecodedWave wave;
      const bool ok = decodeWave(part.data(), part.size(), wave);
      EXPECT_EQ(ok, cut >= dataBody) << "cut at " << cut;
      if (!ok) continue;
      EXPECT_EQ(wave.channels, full.channels);
      ASSERT_LE(wave.samples.size(), full.samples.size());
      EXPECT_EQ(wave.samples.size() % full.channels, 0u);
      EXPECT_TRUE(std::equal(wave.samples.begin(), wave.samples.end(), full.samples.begin()))
          << "cut at " << cut;
    }
  }
}

TEST(Wave, ChunksBeforeTheFormatAndOddLengthsAreSkipped) {
  std::vector<uint8_t> bytes = imaMono();
  // A 3-byte "LIST" chunk and its pad byte between the header and "fmt ".
  const std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  bytes.insert(bytes.begin() + 12, list.begin(), list.end());
  DecodedWave wave;
  ASSERT_TRUE(decodeWave(bytes.data(), bytes.size(), wave));
  EXPECT_EQ(wave.frames(), 9u);
}

}  // namespace
