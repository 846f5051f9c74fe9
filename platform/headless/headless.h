// Test control of the headless platform (platform/headless/): a clock the tests set, frames
// and requests kept in memory, messages injected by the test. Only test code includes this
// header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/window.h"

namespace platform::headless {

// One call of the sound layer, in order: a resource id, a memory block, or a stop.
struct SoundEvent {
  enum Kind { Resource, Memory, Stop } kind;
  int id = 0;       // Resource: the number
  size_t size = 0;  // Memory: the block's length
};

// Back to the state of a fresh process: clock 0, no frames, no requests, empty queue,
// window active and not minimised, desktop 1024x768, no drag pending.
void reset();

void setTicks(uint32_t ticks);
void advanceTicks(uint32_t ms);
// Every sleepMs call advances the clock by its argument; this lists the arguments.
std::vector<uint32_t> sleeps();

void setMinimised(bool minimised);
void setActive(bool active);

// Forgets the frames presented, as reset does (frames.cpp).
void resetFrames();
int presentCount();
// The last presented frame (frameBytes), empty before the first present.
std::vector<uint8_t> lastFrame();
// The first presented frames, in order (at most the first 32 since the last reset).
std::vector<std::vector<uint8_t>> firstFrames();

int quitRequests();
// Forgets the sound calls, as reset does (sound.cpp).
void resetSounds();
std::vector<SoundEvent> sounds();
std::vector<Cursor> cursorRequests();
std::vector<std::string> openedUrls();

// Window thread side.
// The desktop that desktopRect reports: width x height from (left, top).
void setDesktop(int width, int height, int left = 0, int top = 0);
// Queues a message for getMessage, as the pump would.
void injectMessage(const Message& message);
// The messages queued or posted and not yet taken.
size_t queuedMessages();
// The next runMoveLoop moves the window by (dx, dy); (0, 0) leaves it in place. byDesktop:
// it stands for the desktop's move, which returns at once and leaves the release to the
// pump; otherwise for a loop of the platform's own, which keeps the release.
void setNextDrag(int dx, int dy, bool byDesktop = false);
int moveLoopCount();
int minimiseCount();

// Running a Host on one thread, step by step (runHost does these in a loop until Quit).
// Runs host.start until start-up is done.
void startHost(const Host& host);
// Hands the queued messages, in order, to host.message without waiting (mayWait false),
// until the queue is empty, a message is refused (it stays first in the queue) or Quit is
// taken. False once Quit was taken, with its exit code in exitCode.
bool deliverMessages(const Host& host, int& exitCode);
// Runs one frame, then sleepMs(waitMs): the clock advances by it and sleeps() lists it.
FrameStep stepFrame(const Host& host);

}  // namespace platform::headless
