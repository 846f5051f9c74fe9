#include "platform/common/window_state.h"

#include <algorithm>
#include <atomic>

#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/scale.h"
#include "platform/window.h"

namespace platform {
namespace {

std::atomic<bool> minimised{false};
std::atomic<bool> active{false};
int scale = 1;

}  // namespace

void setWindowMinimised(bool value) { minimised = value; }
void setWindowActive(bool value) { active = value; }

bool windowMinimised() { return minimised; }
bool windowActive() { return active; }

void setWindowScale(int factor) { scale = std::clamp(factor, minScale, maxScale); }
int windowScale() { return scale; }

uint32_t framePosition(int x, int y) {
  return packPosition(windowToFrame(x, scale), windowToFrame(y, scale));
}

}  // namespace platform
