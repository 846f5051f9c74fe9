// The headless platform: every function of platform.h and window.h without a display, a
// sound device or the system's clock, driven by the tests through headless.h. It is also
// the smallest whole platform, the template for a new one: a new folder with these files
// (window, frames, sound; input, pads and resources where it has them), built on
// platform/common/ as this one is.
// Implements: a clock that moves only when the game sleeps or a test moves it; the window
//   as a rectangle; the pump as a queue the tests fill, which waits like a real one; the
//   move loop as a drag the test sets; requests (quit, cursor, address) counted and kept.
// Lacks: input translation (the tests inject the game's messages directly), pads, and
//   resources (the tests link the generated table); frames are frames.cpp, sounds sound.cpp.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/common/message_queue.h"
#include "platform/common/window_state.h"
#include "platform/headless/headless.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "platform/window.h"

namespace platform {
namespace {

struct State {
  std::mutex lock;
  uint32_t ticks = 0;
  std::vector<uint32_t> sleeps;
  int quits = 0;
  std::vector<Cursor> cursors;
  std::vector<std::string> urls;
  Rect desktop{0, 0, 1024, 768};
  Rect window;
  MessageQueue messages;  // the window's own posts come before queued input
  std::condition_variable queued;
  int dragX = 0, dragY = 0;
  // The next move loop stands for the desktop's move, which goes on after the call.
  bool dragByDesktop = false;
  int moveLoops = 0;
  int minimises = 0;
};

State& state() {
  static State s;
  return s;
}

// A fresh process's window has the focus, as after reset.
[[maybe_unused]] const bool activeAtStart = (setWindowActive(true), true);

}  // namespace

uint32_t tickCount() {
  std::lock_guard g(state().lock);
  return state().ticks;
}

void sleepMs(uint32_t ms) {
  std::lock_guard g(state().lock);
  state().sleeps.push_back(ms);
  state().ticks += ms;
}

void postQuit() {
  std::lock_guard g(state().lock);
  ++state().quits;
  state().messages.input.push_back(Message{MessageId::Quit, 0, 0});
  state().queued.notify_all();
}

void setCursor(Cursor cursor) {
  std::lock_guard g(state().lock);
  state().cursors.push_back(cursor);
}

void openUrl(const char* address) {
  std::lock_guard g(state().lock);
  state().urls.emplace_back(address);
}

bool initVideo(std::string&) { return true; }

Rect desktopRect() {
  std::lock_guard g(state().lock);
  return state().desktop;
}

bool createWindow(int x, int y, int width, int height, std::string&) {
  std::lock_guard g(state().lock);
  state().window = Rect{x, y, x + width, y + height};
  return true;
}

void setWindowIcon(const uint8_t*, int, int) {}

void showWindow() {}

Rect windowRect() {
  std::lock_guard g(state().lock);
  return state().window;
}

bool getMessage(Message& message) {
  std::unique_lock g(state().lock);
  // Waits like a real pump; a test that never ends its loop is ended after a while,
  // as if the window had been closed, rather than hanging the suite.
  if (!state().queued.wait_for(g, std::chrono::seconds(20),
                               [] { return !state().messages.empty(); })) {
    message = Message{MessageId::Quit, 0, 0};
    return false;
  }
  state().messages.take(message);
  return message.id != MessageId::Quit;
}

void postMessage(const Message& message) {
  std::lock_guard g(state().lock);
  state().messages.posted.push_back(message);
  state().queued.notify_all();
}

void postQuitMessage(int exitCode) {
  std::lock_guard g(state().lock);
  state().messages.input.push_back(Message{MessageId::Quit, static_cast<uint32_t>(exitCode), 0});
  state().queued.notify_all();
}

bool runMoveLoop() {
  std::lock_guard g(state().lock);
  State& s = state();
  ++s.moveLoops;
  s.window.left += s.dragX;
  s.window.right += s.dragX;
  s.window.top += s.dragY;
  s.window.bottom += s.dragY;
  s.dragX = s.dragY = 0;
  const bool ended = !s.dragByDesktop;
  s.dragByDesktop = false;
  return ended;
}

void minimiseWindow() {
  std::lock_guard g(state().lock);
  ++state().minimises;
}

void hideWindow() {}

void destroyWindow() {}

// One thread runs it all: the queued messages, a frame, its wait, and again, until Quit
// was taken (or a frame says stop); the frame after the Quit still runs, as on the
// desktop platforms, where the game thread sees the quit only after its frame's wait.
int runHost(const Host& host) {
  headless::startHost(host);
  int exitCode = 0;
  for (;;) {
    const bool quit = !headless::deliverMessages(host, exitCode);
    const FrameStep step = headless::stepFrame(host);
    if (quit || step.stop) break;
  }
  host.finish(host.context);
  return exitCode;
}

namespace headless {

void startHost(const Host& host) {
  while (!host.start(host.context)) {
  }
}

bool deliverMessages(const Host& host, int& exitCode) {
  for (;;) {
    Message message;
    bool fromPosted = false;
    {
      std::lock_guard g(state().lock);
      State& s = state();
      if (s.messages.empty()) return true;
      fromPosted = !s.messages.posted.empty();
      message = fromPosted ? s.messages.posted.front() : s.messages.input.front();
      if (message.id == MessageId::Quit) {
        (fromPosted ? s.messages.posted : s.messages.input).pop_front();
        exitCode = static_cast<int>(message.wParam);
        return false;
      }
    }
    // Without the lock: the window procedure calls back into the platform, and what it
    // posts goes behind the message it is handling.
    if (!host.message(host.context, message, false)) return true;
    std::lock_guard g(state().lock);
    MessageQueue& messages = state().messages;
    (fromPosted ? messages.posted : messages.input).pop_front();
  }
}

FrameStep stepFrame(const Host& host) {
  const FrameStep step = host.frame(host.context);
  sleepMs(step.waitMs);
  return step;
}

void reset() {
  std::lock_guard g(state().lock);
  State& s = state();
  s.ticks = 0;
  s.sleeps.clear();
  setWindowMinimised(false);
  setWindowActive(true);
  resetFrames();
  resetSounds();
  s.quits = 0;
  s.cursors.clear();
  s.urls.clear();
  s.desktop = Rect{0, 0, 1024, 768};
  s.window = Rect{};
  s.messages.clear();
  s.dragX = s.dragY = 0;
  s.dragByDesktop = false;
  s.moveLoops = 0;
  s.minimises = 0;
}

void setTicks(uint32_t ticks) {
  std::lock_guard g(state().lock);
  state().ticks = ticks;
}

void advanceTicks(uint32_t ms) {
  std::lock_guard g(state().lock);
  state().ticks += ms;
}

std::vector<uint32_t> sleeps() {
  std::lock_guard g(state().lock);
  return state().sleeps;
}

void setMinimised(bool minimised) { setWindowMinimised(minimised); }

void setActive(bool active) { setWindowActive(active); }

int quitRequests() {
  std::lock_guard g(state().lock);
  return state().quits;
}

std::vector<Cursor> cursorRequests() {
  std::lock_guard g(state().lock);
  return state().cursors;
}

std::vector<std::string> openedUrls() {
  std::lock_guard g(state().lock);
  return state().urls;
}

void setDesktop(int width, int height, int left, int top) {
  std::lock_guard g(state().lock);
  state().desktop = Rect{left, top, left + width, top + height};
}

void injectMessage(const Message& message) {
  std::lock_guard g(state().lock);
  state().messages.input.push_back(message);
  state().queued.notify_all();
}

size_t queuedMessages() {
  std::lock_guard g(state().lock);
  return state().messages.input.size() + state().messages.posted.size();
}

void setNextDrag(int dx, int dy, bool byDesktop) {
  std::lock_guard g(state().lock);
  state().dragX = dx;
  state().dragY = dy;
  state().dragByDesktop = byDesktop;
}

int moveLoopCount() {
  std::lock_guard g(state().lock);
  return state().moveLoops;
}

int minimiseCount() {
  std::lock_guard g(state().lock);
  return state().minimises;
}

}  // namespace headless
}  // namespace platform
