// What the tests of the SDL sound layer read and set inside it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace sdltest {

// The open audio device's SDL id; 0 before the first sound, while the device is closed
// after a silence, or when no device could be opened.
uint32_t soundDevice();

// How long the device stays open after its last sound ended (10 s unless a test sets it).
void setSilenceBeforeClosing(std::chrono::milliseconds silence);

// Bytes of converted sound still waiting in the device's queue; 0 with no device.
uint32_t queuedSoundBytes();

// Where the sound layer looks for the system's sound devices and servers: a folder standing
// for the root ("" for the real one).
void setSoundSystemRoot(const std::string& root);

}  // namespace sdltest
