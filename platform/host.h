// How a platform runs the game: the game hands its start-up, frame, shutdown and window
// procedure to runHost, and the platform decides the threads, the waiting and the order.
// The desktop platforms keep a window thread (the message loop) and a game thread (start,
// then frame and sleep until quit, then finish); a browser calls one step per display
// frame on its only thread; the headless platform lets a test call the steps one by one.
#pragma once

#include <cstdint>

#include "platform/messages.h"

namespace platform {

// What one frame asks of the platform before the next.
struct FrameStep {
  uint32_t waitMs = 0;  // how long the platform may wait before the next frame
  bool stop = false;    // the game has ended: no further frame
};

// The game as the platform runs it: plain functions over one context that the game owns
// and that outlives runHost.
struct Host {
  void* context = nullptr;
  // One step of start-up, on the thread that runs frames; true once start-up is done.
  // A threaded platform calls it until it returns true, a browser once per display frame
  // so that the page can show the loading bar between steps.
  bool (*start)(void* context) = nullptr;
  // One frame: timing, input, update, render, present.
  FrameStep (*frame)(void* context) = nullptr;
  // After the last frame: shutdown, on the same thread.
  void (*finish)(void* context) = nullptr;
  // One message of the pump, through the window procedure. With mayWait true (a window
  // thread beside the game thread) it may block until the mailbox has room. With mayWait
  // false (a host with one thread) it never blocks: it returns false when the message
  // cannot be taken now, and the platform hands the same message in again later, before
  // any message that came after it.
  bool (*message)(void* context, const Message& message, bool mayWait) = nullptr;
};

// Runs the game until it ends (the window's message loop ends, or a frame says stop) and
// returns the exit code of the quit. Called once by the program after the window is shown.
int runHost(const Host& host);

}  // namespace platform
