#include "tests/sdl/sound_probe.h"

#include "platform/sdl/sdl.h"

namespace sdltest {

using platform::DeviceState;
using platform::SoundState;

uint32_t soundDevice() {
  SoundState& s = platform::sound();
  std::lock_guard g(s.lock);
  return s.state == DeviceState::Open ? s.device : 0;
}

uint32_t queuedSoundBytes() {
  SoundState& s = platform::sound();
  std::lock_guard g(s.lock);
  return s.state == DeviceState::Open ? SDL_GetQueuedAudioSize(s.device) : 0;
}

void setSilenceBeforeClosing(std::chrono::milliseconds silence) {
  SoundState& s = platform::sound();
  std::lock_guard g(s.lock);
  s.silenceBeforeClosing = silence;
  s.changed.notify_all();
}

void setSoundSystemRoot(const std::string& root) {
  SoundState& s = platform::sound();
  std::lock_guard g(s.lock);
  s.systemRoot = root;
}

}  // namespace sdltest
