#include "platform/common/threaded_host.h"

#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/platform.h"
#include "platform/window.h"

namespace platform::common {

namespace {

// The game thread of the running host and its quit flag, for finishGameNow; window thread
// only.
struct Running {
  std::mutex* quitLock = nullptr;
  bool* quitRequested = nullptr;
  std::thread* game = nullptr;
};
Running running;

// Ends the game thread: the window goes first, since its finish (the last saves) may take
// a moment, then the flag, then the wait.
void endGame(std::mutex& quitLock, bool& quitRequested, std::thread& game) {
  hideWindow();
  {
    std::lock_guard g(quitLock);
    quitRequested = true;
  }
  if (game.joinable()) game.join();
}

}  // namespace

void finishGameNow() {
  if (running.game == nullptr) return;
  endGame(*running.quitLock, *running.quitRequested, *running.game);
  postQuitMessage(0);
}

int runThreadedHost(const Host& host) {
  // Set under quitLock by the window thread once its loop has ended; the game thread
  // looks at it after each frame's wait, so the last frame always runs to its end.
  std::mutex quitLock;
  bool quitRequested = false;

  std::thread game;
  try {
    game = std::thread([&host, &quitLock, &quitRequested] {
      while (!host.start(host.context)) {
      }
      for (;;) {
        const FrameStep step = host.frame(host.context);
        sleepMs(step.waitMs);
        if (step.stop) {
          // The game ended itself: the window's loop ends too, as for any quit.
          postQuit();
          break;
        }
        std::lock_guard g(quitLock);
        if (quitRequested) break;
      }
      host.finish(host.context);
    });
  } catch (const std::system_error&) {
    std::fprintf(stderr, "quobex2: cannot start the game thread\n");
    return 1;
  }

  running = Running{&quitLock, &quitRequested, &game};
  Message message;
  while (getMessage(message)) host.message(host.context, message, true);
  endGame(quitLock, quitRequested, game);
  running = Running{};
  return static_cast<int>(message.wParam);
}

}  // namespace platform::common
