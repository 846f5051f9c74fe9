// The headless platform: the same functions as the SDL one, driven by tests.
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/headless.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "platform/window.h"

namespace platform {
namespace {

struct State {
  std::mutex lock;
  uint32_t ticks = 0;
  std::vector<uint32_t> sleeps;
  bool minimised = false;
  bool active = true;
  int presents = 0;
  std::vector<uint8_t> frame;
  std::vector<std::vector<uint8_t>> firstFrames;
  int quits = 0;
  std::vector<headless::SoundEvent> sounds;
  std::vector<Cursor> cursors;
  std::vector<std::string> urls;
  Rect desktop{0, 0, 1024, 768};
  Rect window;
  std::deque<Message> queue;
  std::deque<Message> posted;  // the window's own posts come before queued input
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
  state().queue.push_back(Message{MessageId::Quit, 0, 0});
  state().queued.notify_all();
}

void present(const uint8_t* frame) {
  std::lock_guard g(state().lock);
  ++state().presents;
  state().frame.assign(frame, frame + frameBytes);
  if (state().firstFrames.size() < 32) state().firstFrames.push_back(state().frame);
}

bool presentChanged(const uint8_t* frame) {
  {
    std::lock_guard g(state().lock);
    if (!state().frame.empty() && std::memcmp(state().frame.data(), frame, frameBytes) == 0) {
      return false;
    }
  }
  present(frame);
  return true;
}

bool windowMinimised() {
  std::lock_guard g(state().lock);
  return state().minimised;
}

bool windowActive() {
  std::lock_guard g(state().lock);
  return state().active;
}

void setCursor(Cursor cursor) {
  std::lock_guard g(state().lock);
  state().cursors.push_back(cursor);
}

void openUrl(const char* address) {
  std::lock_guard g(state().lock);
  state().urls.emplace_back(address);
}

void playSoundMemory(const uint8_t*, size_t size) {
  std::lock_guard g(state().lock);
  state().sounds.push_back({headless::SoundEvent::Memory, 0, size});
}

void playSoundResource(int id) {
  std::lock_guard g(state().lock);
  state().sounds.push_back({headless::SoundEvent::Resource, id, 0});
}

void stopSound() {
  std::lock_guard g(state().lock);
  state().sounds.push_back({headless::SoundEvent::Stop, 0, 0});
}

bool initVideo(std::string&) { return true; }

Rect desktopRect() {
  std::lock_guard g(state().lock);
  return state().desktop;
}

void setWindowScale(int) {}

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
  if (!state().queued.wait_for(g, std::chrono::seconds(20), [] {
        return !state().posted.empty() || !state().queue.empty();
      })) {
    message = Message{MessageId::Quit, 0, 0};
    return false;
  }
  std::deque<Message>& from = state().posted.empty() ? state().queue : state().posted;
  message = from.front();
  from.pop_front();
  return message.id != MessageId::Quit;
}

void postMessage(const Message& message) {
  std::lock_guard g(state().lock);
  state().posted.push_back(message);
  state().queued.notify_all();
}

void postQuitMessage(int exitCode) {
  std::lock_guard g(state().lock);
  state().queue.push_back(Message{MessageId::Quit, static_cast<uint32_t>(exitCode), 0});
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
      if (s.posted.empty() && s.queue.empty()) return true;
      fromPosted = !s.posted.empty();
      message = fromPosted ? s.posted.front() : s.queue.front();
      if (message.id == MessageId::Quit) {
        (fromPosted ? s.posted : s.queue).pop_front();
        exitCode = static_cast<int>(message.wParam);
        return false;
      }
    }
    // Without the lock: the window procedure calls back into the platform, and what it
    // posts goes behind the message it is handling.
    if (!host.message(host.context, message, false)) return true;
    std::lock_guard g(state().lock);
    (fromPosted ? state().posted : state().queue).pop_front();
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
  s.minimised = false;
  s.active = true;
  s.presents = 0;
  s.frame.clear();
  s.firstFrames.clear();
  s.quits = 0;
  s.sounds.clear();
  s.cursors.clear();
  s.urls.clear();
  s.desktop = Rect{0, 0, 1024, 768};
  s.window = Rect{};
  s.queue.clear();
  s.posted.clear();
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

void setMinimised(bool minimised) {
  std::lock_guard g(state().lock);
  state().minimised = minimised;
}

void setActive(bool active) {
  std::lock_guard g(state().lock);
  state().active = active;
}

int presentCount() {
  std::lock_guard g(state().lock);
  return state().presents;
}

std::vector<uint8_t> lastFrame() {
  std::lock_guard g(state().lock);
  return state().frame;
}

std::vector<std::vector<uint8_t>> firstFrames() {
  std::lock_guard g(state().lock);
  return state().firstFrames;
}

int quitRequests() {
  std::lock_guard g(state().lock);
  return state().quits;
}

std::vector<SoundEvent> sounds() {
  std::lock_guard g(state().lock);
  return state().sounds;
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
  state().queue.push_back(message);
  state().queued.notify_all();
}

size_t queuedMessages() {
  std::lock_guard g(state().lock);
  return state().queue.size() + state().posted.size();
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
