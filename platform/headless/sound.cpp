// The headless platform's sound: every call of the sound layer is kept, in order, for the
// tests to read.
// Implements: playSoundMemory, playSoundResource, stopSound; the tests' sounds.
// Lacks: anything audible.
#include <mutex>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace platform {
namespace {

struct Sounds {
  std::mutex lock;
  std::vector<headless::SoundEvent> calls;
};

Sounds& soundCalls() {
  static Sounds s;
  return s;
}

void record(const headless::SoundEvent& call) {
  std::lock_guard g(soundCalls().lock);
  soundCalls().calls.push_back(call);
}

}  // namespace

void playSoundMemory(const uint8_t*, size_t size) {
  record({headless::SoundEvent::Memory, 0, size});
}

void playSoundResource(int id) { record({headless::SoundEvent::Resource, id, 0}); }

void stopSound() { record({headless::SoundEvent::Stop, 0, 0}); }

namespace headless {

void resetSounds() {
  std::lock_guard g(soundCalls().lock);
  soundCalls().calls.clear();
}

std::vector<SoundEvent> sounds() {
  std::lock_guard g(soundCalls().lock);
  return soundCalls().calls;
}

}  // namespace headless
}  // namespace platform
