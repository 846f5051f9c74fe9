// The imaging work of start-up and of every frame: the font rescale, mask blending, tiling.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "imaging/compositing.h"
#include "imaging/font.h"
#include "imaging/image.h"

namespace {

Image patterned(uint32_t width, uint32_t height, uint8_t channels) {
  Image image(width, height, channels, nullptr);
  for (size_t i = 0; i < size_t{width} * height * channels; ++i) {
    image.samples()[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
  }
  return image;
}

void progress(void* context, int step) { *static_cast<int*>(context) = step; }

// The medium font of start-up: the 176x308 sheet to cells of 8x16.
void BM_FontRescaleTo8x16(benchmark::State& state) {
  const Font large(patterned(176, 308, 3));
  int lastStep = 0;
  for (auto _ : state) {
    Font medium(large);
    medium.rescale(8, 16, progress, &lastStep, 1, 7);
    benchmark::DoNotOptimize(medium.sheet().samples());
  }
}
BENCHMARK(BM_FontRescaleTo8x16)->Unit(benchmark::kMicrosecond);

// One 36x36 mask frame into the 320x240 frame, as the game's flashes are drawn.
void BM_BlendImage36x36(benchmark::State& state) {
  const Image mask = patterned(36, 36, 1);
  std::vector<uint8_t> frame(320 * 240 * 3, 40);
  for (auto _ : state) {
    blendImage(mask, 142, 102, frame.data(), 320, 240, 3, blendScreen);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BlendImage36x36)->Unit(benchmark::kMicrosecond);

// The 240x240 stone texture over the whole 320x240 frame.
void BM_TileTexture320x240(benchmark::State& state) {
  const Image texture = patterned(240, 240, 3);
  std::vector<uint8_t> frame(320 * 240 * 3);
  for (auto _ : state) {
    tileTexture(frame.data(), 320, 240, texture);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TileTexture320x240)->Unit(benchmark::kMicrosecond);

}  // namespace
