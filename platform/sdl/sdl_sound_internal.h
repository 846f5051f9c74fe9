// What the SDL sound layer shows beyond platform.h, for its own tests and for shut-down.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

// The open audio device's SDL id; 0 before the first sound, while the device is closed
// after a silence, or when no device could be opened.
uint32_t soundDevice();

// How long the device stays open after its last sound ended (10 s unless a test sets it).
void setSilenceBeforeClosing(std::chrono::milliseconds silence);

// Bytes of converted sound still waiting in the device's queue; 0 with no device.
uint32_t queuedSoundBytes();

// Closes the device and forgets the decoded sounds and any earlier failure to open one:
// the next sound starts afresh (re-reading SDL_AUDIODRIVER). Call it from the thread that
// plays the sounds, or when that thread has ended.
void closeSound();

}  // namespace platform
