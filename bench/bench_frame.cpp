// The game thread's own work per frame: the grey conversion, and whole frames of the menu
// and of a game (ripple step and map, update, render, grey, hand-over to the headless
// platform, which copies the frame as the real one does), plus start-up.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "app/frame_loop.h"
#include "app/startup.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/random.h"

namespace {

// Start-up reads "hiscores" from the working directory: use an empty one.
void enterEmptyDirectory() {
  static const bool done = [] {
    char pattern[] = "/tmp/quobex2-bench.XXXXXX";
    if (mkdtemp(pattern) != nullptr) std::filesystem::current_path(pattern);
    return true;
  }();
  (void)done;
}

void BM_GreyFrame(benchmark::State& state) {
  std::vector<uint8_t> frame(platform::frameBytes);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 7);
  for (auto _ : state) {
    greyFrame(frame.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_GreyFrame);

void BM_StartUp(benchmark::State& state) {
  enterEmptyDirectory();
  std::vector<uint8_t> frame(platform::frameBytes);
  for (auto _ : state) {
    platform::headless::reset();
    World world;
    startUp(world, frame.data());
    shutDown(world);
  }
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond);

// One frame as the loop makes it for an inactive window, so the grey conversion is in.
void BM_MenuFrame(benchmark::State& state) {
  enterEmptyDirectory();
  platform::headless::reset();
  std::vector<uint8_t> frame(platform::frameBytes);
  World world;
  startUp(world, frame.data());
  InputMailbox mailbox;
  for (auto _ : state) {
    world.ripples->step();
    world.ripples->buildMap();
    world.menu->update(mailbox);
    world.menu->render(frame.data(), *world.ripples, *world.fontLarge, *world.fontSmall);
    greyFrame(frame.data());
    platform::present(frame.data());
    benchmark::ClobberMemory();
  }
  shutDown(world);
}
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMicrosecond);

void BM_GameFrame(benchmark::State& state) {
  enterEmptyDirectory();
  platform::headless::reset();
  platform::seedRandom(7);
  std::vector<uint8_t> frame(platform::frameBytes);
  World world;
  startUp(world, frame.data());
  InputMailbox mailbox;
  world.game->newGame(5, 0);
  for (auto _ : state) {
    world.ripples->step();
    world.ripples->buildMap();
    world.game->update(mailbox, 10);
    world.game->render(frame.data(), *world.ripples, *world.fontLarge, *world.fontMedium,
                       world.maskFrames);
    greyFrame(frame.data());
    platform::present(frame.data());
    benchmark::ClobberMemory();
    if (world.game->gameOver) world.game->newGame(5, 0);
  }
  shutDown(world);
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
