// The Win32 platform's sound: the system's PlaySound, which plays one sound at a time
// asynchronously and cuts off the one playing, as the game wants.
// Implements: playSoundMemory, playSoundResource (the WAVE resources of the executable),
//   stopSound.
// Lacks: volume control.

// windows.h first: the headers below build on its types.
#include <windows.h>

#include <mmsystem.h>

#include "platform/platform.h"
#include "platform/resources.h"

namespace platform {

void playSoundMemory(const uint8_t* wave, size_t) {
  // Asynchronous: a sound playing is cut off by the next. NODEFAULT: a damaged image
  // plays nothing rather than the system's beep.
  PlaySoundW(reinterpret_cast<LPCWSTR>(wave), nullptr, SND_MEMORY | SND_ASYNC | SND_NODEFAULT);
}

void playSoundResource(int id) {
  // Looked up here, not with SND_RESOURCE, which plays the default sound for a missing
  // resource, or nothing while still reporting success.
  const Resource sound = findResource(id, ResourceType::Sound);
  if (sound.data != nullptr) playSoundMemory(sound.data, sound.size);
}

void stopSound() { PlaySoundW(nullptr, nullptr, 0); }

}  // namespace platform
