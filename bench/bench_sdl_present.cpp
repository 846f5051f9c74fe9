// The cost of showing a frame in the real window (needs a display, e.g. Xvfb, or
// SDL_VIDEODRIVER=dummy): the game thread's side of present (the compare and copy into the
// hand-over buffer), and the window thread's draw at scales 1..3 (the magnification of a
// new frame into SDL's window surface and sending it to the screen); and, in memory, the
// magnifying blit and the compare.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/common/frames.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/window.h"

namespace {

// Opens the window at this scale, closing one of another scale first.
bool openWindow(int scale = 1) {
  static int openScale = 0;
  if (openScale == scale) return true;
  if (openScale != 0) platform::destroyWindow();
  openScale = 0;
  std::string error;
  platform::setWindowScale(scale);
  if (!platform::initVideo(error) ||
      !platform::createWindow(0, 0, platform::frameWidth * scale, platform::frameHeight * scale,
                              error)) {
    std::fprintf(stderr, "no window: %s\n", error.c_str());
    return false;
  }
  platform::showWindow();
  openScale = scale;
  return true;
}

// The window thread's part: draws the frame handed over, with whatever else is queued.
// A quit posted behind them ends the pump's loop once it has handed out all else.
void drawPresentedFrame() {
  platform::postQuitMessage(0);
  platform::Message m;
  while (platform::getMessage(m)) {
  }
}

void BM_PresentGameThreadSide(benchmark::State& state) {
  if (!openWindow()) return state.SkipWithError("no display");
  std::vector<uint8_t> frame(platform::frameBytes, 90);
  for (auto _ : state) {
    platform::present(frame.data());
    // Keep the hand-over from piling up events: draw now and then, as the window would.
    state.PauseTiming();
    drawPresentedFrame();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PresentGameThreadSide)->Unit(benchmark::kMicrosecond);

// presentChanged with a frame that differs everywhere (argument 1) or nowhere (0).
void BM_PresentChangedGameThreadSide(benchmark::State& state) {
  if (!openWindow()) return state.SkipWithError("no display");
  std::vector<uint8_t> frames[2] = {std::vector<uint8_t>(platform::frameBytes, 90),
                                    std::vector<uint8_t>(platform::frameBytes, 91)};
  const bool changing = state.range(0) != 0;
  size_t n = 0;
  for (auto _ : state) {
    platform::presentChanged(frames[changing ? ++n % 2 : 0].data());
    state.PauseTiming();
    drawPresentedFrame();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PresentChangedGameThreadSide)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Per frame, at the scale given as the argument.
void BM_PresentWindowThreadDraw(benchmark::State& state) {
  if (!openWindow(static_cast<int>(state.range(0)))) return state.SkipWithError("no display");
  std::vector<uint8_t> frame(platform::frameBytes);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 13);
  for (auto _ : state) {
    // A frame handed over with present is drawn whole.
    state.PauseTiming();
    platform::present(frame.data());
    state.ResumeTiming();
    drawPresentedFrame();
  }
}
BENCHMARK(BM_PresentWindowThreadDraw)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// The blit alone, without the window: how much of the draw is ours.
void BM_MagnifyFrame(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  std::vector<uint8_t> frame(platform::frameBytes);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 13);
  std::vector<uint32_t> window(static_cast<size_t>(platform::frameWidth * scale) *
                               platform::frameHeight * scale);
  for (auto _ : state) {
    platform::magnifyFrame(frame.data(), scale, window.data(), platform::frameWidth * scale,
                           platform::frameHeight * scale,
                           static_cast<size_t>(platform::frameWidth * scale) * 4);
    benchmark::DoNotOptimize(window.data());
  }
}
BENCHMARK(BM_MagnifyFrame)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// The compare of an unchanged frame against the last frame handed over.
void BM_CopyChangedBlocks(benchmark::State& state) {
  std::vector<uint8_t> frame(platform::frameBytes);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 13);
  std::vector<uint8_t> shown = frame;
  for (auto _ : state) {
    platform::FrameChanges changes{};
    benchmark::DoNotOptimize(platform::copyChangedBlocks(shown.data(), frame.data(), changes));
  }
}
BENCHMARK(BM_CopyChangedBlocks)->Unit(benchmark::kMicrosecond);

}  // namespace
