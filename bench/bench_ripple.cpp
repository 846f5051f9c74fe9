// The ripple background's per-frame cost: buildMap (the height field), paint (the
// refraction worked out and the picture copied through it), both, against a plain copy of
// one frame. Each iteration first steps the drops, so the runs average over every ring age
// and position as the game sees them (a step costs a few nanoseconds).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "effects/ripple.h"
#include "platform/random.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr size_t kFrameBytes = size_t{kWidth} * kHeight * 3;

struct Scene {
  Scene()
      : ripples((platform::seedRandom(1), 100), 30, 10, kWidth, kHeight),
        picture(kFrameBytes),
        pixels(kFrameBytes) {
    for (size_t i = 0; i < kFrameBytes; ++i) picture[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    // Five steps on, no ring is empty: the ages are 5, 15, ..., 95, as in a running game.
    for (int i = 0; i < 5; ++i) ripples.step();
    ripples.buildMap();
  }
  RippleBackground ripples;
  std::vector<uint8_t> picture;
  std::vector<uint8_t> pixels;
};

void BM_BuildMap(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    scene.ripples.step();
    scene.ripples.buildMap();
    benchmark::DoNotOptimize(scene.ripples.heights());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BuildMap);

void BM_Paint(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    scene.ripples.paint(scene.pixels.data(), scene.picture.data());
    benchmark::DoNotOptimize(scene.pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFrameBytes);
}
BENCHMARK(BM_Paint);

void BM_BuildMapAndPaint(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    scene.ripples.step();
    scene.ripples.buildMap();
    scene.ripples.paint(scene.pixels.data(), scene.picture.data());
    benchmark::DoNotOptimize(scene.pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BuildMapAndPaint);

// The yardstick: copying one whole frame.
void BM_MemcpyFrame(benchmark::State& state) {
  std::vector<uint8_t> from(kFrameBytes, 1), to(kFrameBytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kFrameBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFrameBytes);
}
BENCHMARK(BM_MemcpyFrame);

}  // namespace
