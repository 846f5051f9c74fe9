// The native game's frames for the browser tests (tests/browser/replay.test.mjs): runs the game
// on the headless platform from the clock the test page started from, hands in the messages
// the page's window procedure took before the same frames, and writes what it presented.
//   web_reference CLOCK FRAMES SCRIPT OUT
// SCRIPT: one message a line, "frame id wParam lParam" (frame 0: before the first frame).
// OUT: the first presented frames (at most 32), then the last one, frameBytes each. Says
// "game over" on stdout when the game ended in Game Over.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "app/frame_loop.h"
#include "app/window_proc.h"
#include "platform/headless/headless.h"
#include "platform/host.h"

int main(int argc, char* argv[]) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: web_reference CLOCK FRAMES SCRIPT OUT\n");
    return 2;
  }
  const auto clock = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
  const long frames = std::strtol(argv[2], nullptr, 10);
  struct Scripted {
    long frame;
    platform::Message message;
  };
  std::vector<Scripted> script;
  {
    std::ifstream in(argv[3]);
    long frame = 0;
    uint32_t id = 0, wParam = 0, lParam = 0;
    while (in >> frame >> id >> wParam >> lParam) {
      script.push_back(
          {frame, platform::Message{static_cast<platform::MessageId>(id), wParam, lParam}});
    }
  }

  namespace headless = platform::headless;
  headless::reset();
  headless::setTicks(clock);
  GameSession session;
  inputMailbox = &session.mailbox;
  const platform::Host host = gameHost(session);
  headless::startHost(host);
  size_t next = 0;
  int exitCode = 0;
  for (long f = 0; f < frames; ++f) {
    while (next < script.size() && script[next].frame <= f)
      headless::injectMessage(script[next++].message);
    headless::deliverMessages(host, exitCode);
    headless::stepFrame(host);
  }
  const bool over = session.world.game->gameOver;

  std::ofstream out(argv[4], std::ios::binary);
  for (const auto& frame : headless::firstFrames()) {
    out.write(reinterpret_cast<const char*>(frame.data()),
              static_cast<std::streamsize>(frame.size()));
  }
  const std::vector<uint8_t> last = headless::lastFrame();
  out.write(reinterpret_cast<const char*>(last.data()), static_cast<std::streamsize>(last.size()));
  if (over) std::printf("game over\n");
  host.finish(host.context);
  inputMailbox = nullptr;
  return out ? 0 : 1;
}
