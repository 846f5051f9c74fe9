// The game screen's per-frame cost: render of a nearly full well during a four-row
// clear (the most blocks and flashes a frame can hold) and render of ordinary play, with
// the real pictures; update during a fast drop, in ordinary frames and in long ones.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "effects/ripple.h"
#include "game/game_state.h"
#include "imaging/compositing.h"
#include "imaging/font.h"
#include "imaging/image.h"
#include "platform/headless/headless.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "resources/resource_ids.h"
#include "screen/input_mailbox.h"

namespace {

Image picture(int id) {
  const platform::Resource resource = platform::findResource(id, platform::ResourceType::Picture);
  return Image(resource.data, resource.size);
}

// Everything start-up makes for the game screen.
struct Scene {
  Scene()
      : ready((platform::seedRandom(1), true)),
        ripples(100, 30, 10, platform::frameWidth, platform::frameHeight),
        fontLarge(picture(resource::fontSheet)),
        fontMedium(fontLarge),
        pixels(platform::frameBytes) {
    fontMedium.rescale(8, 16);
    const Image strip = picture(resource::flashStrip);
    Image frame(36, 36, 1, nullptr);
    for (int f = 0; f < 8; ++f) {
      for (int j = 0; j < 1296; ++j) {
        frame.samples()[j] = strip.sample(static_cast<size_t>(1296 * f + j) * strip.channels());
      }
      maskFrames[f] = frame;
    }
    game.prepare(picture(resource::stone));
    game.newGame(5, 123456);
    ripples.buildMap();
  }

  bool ready;
  GameState game;
  RippleBackground ripples;
  Font fontLarge;
  Font fontMedium;
  Image maskFrames[8];
  std::vector<uint8_t> pixels;
};

// The pictures are part of what is measured: stop if one did not decode.
bool complete(const Scene& scene, benchmark::State& state) {
  if (scene.fontLarge.cellWidth() == 11 && scene.maskFrames[7].width() == 36 &&
      scene.game.backdrop[0] + scene.game.backdrop[1000] != 0) {
    return true;
  }
  state.SkipWithError("a picture resource did not decode");
  return false;
}

void BM_RenderFourRowClear(benchmark::State& state) {
  Scene scene;
  if (!complete(scene, state)) return;
  GameState& game = scene.game;
  // Rows 0..3 full and clearing, rows 4..18 full but for one hole each.
  for (int row = 0; row < 19; ++row) {
    for (int column = 0; column < 10; ++column) {
      const bool hole = row >= 4 && column == row % 10;
      game.board[row * 10 + column] = hole ? -1 : 79 + (row * 10 + column) * 3;
    }
  }
  game.clearing = true;
  game.fullRowCount = 4;
  for (int n = 0; n < 4; ++n) game.fullRows[n] = n;
  game.score = 1234567;
  int frame = 0;
  for (auto _ : state) {
    game.clearFrame = frame++ % 8;
    game.render(scene.pixels.data(), scene.ripples, scene.fontLarge, scene.fontMedium,
                scene.maskFrames);
    benchmark::DoNotOptimize(scene.pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RenderFourRowClear);

void BM_RenderPlay(benchmark::State& state) {
  Scene scene;
  if (!complete(scene, state)) return;
  GameState& game = scene.game;
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 9; ++column) game.board[row * 10 + (row + column) % 10] = 400;
  }
  for (auto _ : state) {
    game.render(scene.pixels.data(), scene.ripples, scene.fontLarge, scene.fontMedium,
                scene.maskFrames);
    benchmark::DoNotOptimize(scene.pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RenderPlay);

// Each call presses Down again, so every piece falls at 5 ms a row from the moment it
// enters; a finished game is replaced outside the timing, and the headless platform's
// record of sounds is emptied with it so that it does not grow through the run.
void BM_UpdateFastDrop(benchmark::State& state) {
  platform::seedRandom(7);
  GameState game;
  game.newGame(5, 0);
  InputMailbox mailbox;
  const int elapsedMs = static_cast<int>(state.range(0));
  for (auto _ : state) {
    mailbox.onKeyDown(platform::vk::Down);
    mailbox.onKeyUp(platform::vk::Down);
    benchmark::DoNotOptimize(game.update(mailbox, elapsedMs));
    if (game.gameOver) {
      state.PauseTiming();
      platform::headless::reset();
      game.newGame(5, 0);
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_UpdateFastDrop)->Arg(16)->Arg(100);

}  // namespace
