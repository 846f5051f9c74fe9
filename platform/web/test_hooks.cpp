// The test page's hooks (see test_hooks.h), and the functions the browser tests call.
#include "platform/web/test_hooks.h"

#include <emscripten/emscripten.h>

#include <cstring>
#include <vector>

#include "platform/platform.h"

namespace platform::web::testhooks {
namespace {

// The EM_JS bodies are JavaScript, which clang-format would break (!== into != =).
// clang-format off
// The start of the test clock from the page's address, or -1 without one.
EM_JS(double, clockFromAddress, (), {
  var match = /[?&]clock=([0-9]+)/.exec(location.search);
  return match ? Number(match[1]) : -1;
});

EM_JS(int, holdFromAddress, (), {
  return /[?&]hold/.test(location.search) ? 1 : 0;
});
// clang-format on

struct Clock {
  bool inUse = false;
  uint32_t now = 0;
  Clock() {
    const double start = clockFromAddress();
    inUse = start >= 0;
    now = inUse ? static_cast<uint32_t>(start) : 0;
  }
};

Clock& testClock() {
  static Clock clock;
  return clock;
}

std::vector<std::vector<uint8_t>> frames;
uint8_t lastFrame[frameBytes];
// Each message the window procedure took: frame number, id, wParam, lParam.
std::vector<uint32_t> messages;

// Held: the page runs only the steps the test allows (allowance), one per display frame.
struct Hold {
  bool held = holdFromAddress() != 0;
  int allowance = 0;
};
Hold& hold() {
  static Hold h;
  return h;
}

}  // namespace

bool mayRun() {
  Hold& h = hold();
  if (!h.held) return true;
  if (h.allowance == 0) return false;
  --h.allowance;
  return true;
}

bool clockInUse() { return testClock().inUse; }
uint32_t clock() { return testClock().now; }
void advance(uint32_t ms) { testClock().now += ms; }

bool held() { return hold().held; }

void delivered(const Message& message, uint32_t frame) {
  messages.insert(messages.end(),
                  {frame, static_cast<uint32_t>(message.id), message.wParam, message.lParam});
}

void presented(const uint8_t* frame) {
  if (frames.size() < 32) frames.emplace_back(frame, frame + frameBytes);
  std::memcpy(lastFrame, frame, frameBytes);
}

}  // namespace platform::web::testhooks

extern "C" {

// How many frames were kept, and where the one numbered index is (frameBytes, B, G, R,
// bottom row first); null past the end.
EMSCRIPTEN_KEEPALIVE int webTestFrameCount() {
  return static_cast<int>(platform::web::testhooks::frames.size());
}
EMSCRIPTEN_KEEPALIVE const uint8_t* webTestFrame(int index) {
  auto& frames = platform::web::testhooks::frames;
  if (index < 0 || static_cast<size_t>(index) >= frames.size()) return nullptr;
  return frames[static_cast<size_t>(index)].data();
}
// The last frame that went to the canvas.
EMSCRIPTEN_KEEPALIVE const uint8_t* webTestLastFrame() {
  return platform::web::testhooks::lastFrame;
}
// The messages the window procedure took, four numbers each (frame, id, wParam, lParam).
EMSCRIPTEN_KEEPALIVE int webTestMessageCount() {
  return static_cast<int>(platform::web::testhooks::messages.size() / 4);
}
EMSCRIPTEN_KEEPALIVE const uint32_t* webTestMessages() {
  return platform::web::testhooks::messages.data();
}
// The test clock's reading.
EMSCRIPTEN_KEEPALIVE uint32_t webTestClock() { return platform::web::testhooks::clock(); }
// Stops the page after the current step: from now on it runs only what webTestRun allows.
EMSCRIPTEN_KEEPALIVE void webTestHold() { platform::web::testhooks::hold().held = true; }
// Lets a held page run n more steps (start-up steps or frames, with the input queued
// before each); returns how many are still to run, so webTestRun(0) tells when it is done.
EMSCRIPTEN_KEEPALIVE int webTestRun(int n) {
  auto& h = platform::web::testhooks::hold();
  h.allowance += n;
  return h.allowance;
}
}
