// Sound in the browser (placeholder until the Web Audio layer lands): plays nothing.
#include "platform/platform.h"

namespace platform {

void playSoundMemory(const uint8_t*, size_t) {}
void playSoundResource(int) {}
void stopSound() {}

}  // namespace platform
