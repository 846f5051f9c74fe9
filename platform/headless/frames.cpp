// The headless platform's frames: each frame presented is kept in memory for the tests,
// through the same hand-over as the real platforms' (platform/common/frames.h).
// Implements: present, presentChanged; the tests' presentCount, lastFrame, firstFrames.
// Lacks: a window to draw into.
#include <mutex>
#include <vector>

#include "platform/common/frames.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace platform {
namespace {

// What the game presented: the last frame, guarded by its lock as the rest is.
struct Presented {
  SharedFrame last;
  int count = 0;
  std::vector<std::vector<uint8_t>> first;  // at most the first 32 since the last reset
};

Presented& presented() {
  static Presented p;
  return p;
}

// Takes frame when it differs from the last one (or always); false when nothing changed.
bool keep(const uint8_t* frame, bool always) {
  Presented& p = presented();
  std::lock_guard g(p.last.lock);
  FrameChanges changes{};
  if (!p.last.take(frame, always, changes)) return false;
  ++p.count;
  if (p.first.size() < 32) p.first.emplace_back(p.last.pixels, p.last.pixels + frameBytes);
  return true;
}

}  // namespace

void present(const uint8_t* frame) { keep(frame, true); }

bool presentChanged(const uint8_t* frame) { return keep(frame, false); }

namespace headless {

void resetFrames() {
  Presented& p = presented();
  std::lock_guard g(p.last.lock);
  p.last.received = false;
  p.count = 0;
  p.first.clear();
}

int presentCount() {
  std::lock_guard g(presented().last.lock);
  return presented().count;
}

std::vector<uint8_t> lastFrame() {
  Presented& p = presented();
  std::lock_guard g(p.last.lock);
  if (!p.last.received) return {};
  return std::vector<uint8_t>(p.last.pixels, p.last.pixels + frameBytes);
}

std::vector<std::vector<uint8_t>> firstFrames() {
  std::lock_guard g(presented().last.lock);
  return presented().first;
}

}  // namespace headless
}  // namespace platform
