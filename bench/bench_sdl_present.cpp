// The cost of showing a frame in the real window (needs a display, e.g. Xvfb): the game
// thread's side of present (copy to the hand-over buffer) and the window thread's draw
// (flip and convert into the window surface, update the window).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/window.h"

namespace {

bool openWindow() {
  static const bool open = [] {
    std::string error;
    if (!platform::initVideo(error) || !platform::createWindow(0, 0, 320, 240, error)) {
      std::fprintf(stderr, "no window: %s\n", error.c_str());
      return false;
    }
    platform::showWindow();
    return true;
  }();
  return open;
}

void BM_PresentGameThreadSide(benchmark::State& state) {
  if (!openWindow()) return state.SkipWithError("no display");
  std::vector<uint8_t> frame(platform::frameBytes, 90);
  for (auto _ : state) {
    platform::present(frame.data());
    // Keep the hand-over from piling up events: draw now and then, as the window would.
    state.PauseTiming();
    platform::drawPresentedFrame();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PresentGameThreadSide)->Unit(benchmark::kMicrosecond);

void BM_PresentWindowThreadDraw(benchmark::State& state) {
  if (!openWindow()) return state.SkipWithError("no display");
  std::vector<uint8_t> frame(platform::frameBytes);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 13);
  platform::present(frame.data());
  for (auto _ : state) platform::drawPresentedFrame();
}
BENCHMARK(BM_PresentWindowThreadDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
