// Interim entry point of the browser build until the shell runs every platform through
// runHost: the game thread's work as the host's start steps and frames, on one thread.
#include <memory>

#include "app/frame_loop.h"
#include "app/startup.h"
#include "app/window_proc.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "platform/window.h"

namespace {

struct Game {
  InputMailbox mailbox;
  std::unique_ptr<uint8_t[]> frame{new uint8_t[platform::frameBytes]()};
  World world;
  std::unique_ptr<FrameLoop> loop;
  int step = 0;
};

bool start(void* context) {
  Game& game = *static_cast<Game*>(context);
  if (game.step == 0) platform::seedRandom(platform::tickCount());
  startUpStep(game.world, game.frame.get(), game.step++);
  if (game.step < startUpSteps) return false;
  game.loop = std::make_unique<FrameLoop>(game.world, game.frame.get(), game.mailbox);
  game.loop->begin();
  return true;
}

platform::FrameStep frame(void* context) {
  Game& game = *static_cast<Game*>(context);
  game.loop->runFrame();
  const bool stop = false;
  const uint32_t wait = platform::windowMinimised() ? minimisedSleepMs
                        : platform::windowActive()  ? activeFrameSleepMs
                                                    : inactiveFrameSleepMs;
  return platform::FrameStep{wait, stop};
}

void finish(void* context) {
  Game& game = *static_cast<Game*>(context);
  game.loop.reset();
  shutDown(game.world);
}

bool message(void*, const platform::Message& message, bool) {
  windowProc(message);
  return true;
}

}  // namespace

int main() {
  static Game game;
  inputMailbox = &game.mailbox;
  platform::Host host;
  host.context = &game;
  host.start = start;
  host.frame = frame;
  host.finish = finish;
  host.message = message;
  return platform::runHost(host);
}
