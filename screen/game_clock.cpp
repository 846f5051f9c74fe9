#include "screen/game_clock.h"

#include "platform/platform.h"

namespace {

// Set while no game runs, so the thread that runs one sees them from its start.
void (*observer)(void*, uint32_t) = nullptr;
void* observerContext = nullptr;
uint32_t (*source)(void*) = nullptr;
void* sourceContext = nullptr;

}  // namespace

uint32_t gameTicks() {
  const uint32_t ticks = source != nullptr ? source(sourceContext) : platform::tickCount();
  if (observer != nullptr) observer(observerContext, ticks);
  return ticks;
}

void observeGameTicks(void (*observe)(void*, uint32_t), void* context) {
  observer = observe;
  observerContext = context;
}

void replayGameTicks(uint32_t (*next)(void*), void* context) {
  source = next;
  sourceContext = context;
}
