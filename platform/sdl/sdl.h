// What the SDL sound layer shows beyond platform.h: its shut-down, for the platform's
// destroyWindow, and its state, for its own code and the tests that look into it
// (tests/sdl/sound_probe.cpp).
#pragma once

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

// Samples in the device's format, ready to queue; empty when the WAVE did not decode.
using Samples = std::vector<uint8_t>;

// A memory block decoded before: a copy of its bytes, so that a block whose memory has been
// reused for another sound is decoded again, and its samples.
struct MemorySound {
  std::vector<uint8_t> wave;
  Samples samples;
};

// Whether the device has been tried: a failure is remembered, so that a machine without
// sound pays for the attempt once and not on every call. An open device that fell silent
// is closing, then closed, until the next sound.
enum class DeviceState { Untried, Open, Closing, Closed, Unavailable };

using Clock = std::chrono::steady_clock;

// The device and everything decoded for it. Guarded by one lock, since tests and shut-down
// may call from a thread other than the game thread, and the closer has a thread of its own.
struct SoundState {
  std::mutex lock;
  DeviceState state = DeviceState::Untried;
  SDL_AudioDeviceID device = 0;
  std::map<int, Samples> resources;
  std::map<std::pair<const uint8_t*, size_t>, MemorySound> blocks;

  // The closer: a thread that closes the open device a while after `silentFrom`, when the
  // last sound ended (worked out from its length: the closer never waits on the device,
  // whose lock tests hold). A sound asked for while it closes waits in `pending` (one of the
  // decoded samples above), played as soon as the device is open again.
  std::thread closer;
  std::condition_variable changed;
  bool stopping = false;
  Clock::time_point silentFrom;
  Clock::duration silenceBeforeClosing = std::chrono::seconds(10);
  const Samples* pending = nullptr;

  ~SoundState() { stopCloser(); }

  // Ends the closer thread, letting a close it started finish. With the lock not held.
  void stopCloser() {
    {
      std::lock_guard g(lock);
      stopping = true;
    }
    changed.notify_all();
    if (closer.joinable()) closer.join();
    std::lock_guard g(lock);
    stopping = false;
  }
};

// The one state of the sound layer, made on first use.
SoundState& sound();

// Closes the device and forgets the decoded sounds and any earlier failure to open one:
// the next sound starts afresh (re-reading SDL_AUDIODRIVER). Call it from the thread that
// plays the sounds, or when that thread has ended.
void closeSound();

}  // namespace platform
