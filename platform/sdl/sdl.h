// What the files of the SDL platform share among themselves and with its own tests
// (tests/sdl/): nothing outside platform/sdl/ and tests/sdl/ includes it.
//   window.cpp  the window thread's window and pump: requests of other threads, the move loop
//   input.cpp   keys, typed text and the mouse as the game's messages
//   frames.cpp  the frame hand-over and the window surface it is drawn into
//   sound.cpp   one audio device in queue mode
//   pads.cpp    game controllers as a second keyboard
#pragma once

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/messages.h"

namespace platform {

// ---- window.cpp --------------------------------------------------------------------------

// The game's window, made by createWindow; null before and after. Window thread.
SDL_Window* sdlWindow();

// Asks the window thread to draw the frame handed over (an SDL event that wakes its wait).
// Game thread, from present.
void requestDraw();

// ---- input.cpp ---------------------------------------------------------------------------

// The virtual-key code of a key press or release. Every key gets one: fixed keys by their
// position, letters and punctuation by what the layout types on them (key.sym), keys with
// no code in the Windows model vk::Unassigned.
uint8_t virtualKey(const SDL_Keysym& key);

// True for a press or release the window manager's Alt menu takes (a system key): Alt held
// without Ctrl, the Alt key itself included, and F10. AltGr is Ctrl+Alt, so its presses and
// releases are the game's. The pump drops these.
bool isSystemKey(const SDL_Keysym& key, uint8_t virtualKeyCode);

// Appends to out the messages an SDL keyboard, text or mouse event gives, with positions
// in frame pixels; false for other events (the pump's own). Window thread.
bool translateInput(const SDL_Event& e, std::deque<Message>& out);

// The pointer's position on the desktop; true while the left button is down. Asked of the
// X server directly: SDL's own answer is cached and refreshed only by raw input events,
// which not every X server sends for synthetic input. Called by the move loop.
bool globalPointer(SDL_Window* window, int& x, int& y);

// ---- frames.cpp --------------------------------------------------------------------------

// Draws the frame handed over into the window surface and shows what changed; before the
// first frame the window shows its background colour. Window thread.
void drawFrame();
// The system erased the window: shows the whole of the last frame again. Window thread.
void redrawWindow();
// Forgets the surface drawn into, since a later window's may come at the same address.
// Called by destroyWindow.
void forgetSurface();

// ---- pads.cpp ----------------------------------------------------------------------------

// Starts SDL's game-controller subsystem: pads already plugged in and those plugged in later
// arrive as device events. Without it (no joystick support here) the game simply has no
// pads. Called by createWindow.
void openGamepads();

// Whether any pad is open; the pump's wait then reads them every few milliseconds.
bool gamepadsOpen();

// Reads the pads and looks for pads plugged in or pulled out, queueing SDL events for what
// changed (SDL does not do it by itself: the platform turns its automatic reading off).
// Called by the pump whenever it looks for events.
void updateGamepads();

// Handles one SDL event if it is a pad's (plugging, buttons, sticks), appending the key
// messages it gives to out; returns false for other events. Called by the pump.
bool translateGamepadEvent(const SDL_Event& e, std::deque<Message>& out);

// Closes every open pad and forgets what they held. Called by destroyWindow before SDL_Quit.
void stopGamepads();

// ---- sound.cpp ---------------------------------------------------------------------------
// Its shut-down, for destroyWindow, and its state, for its own code and the tests that look
// into it (tests/sdl/sound_probe.cpp).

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
