#include "app/frame_loop.h"

#include <memory>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "app/window_proc.h"
#include "platform/platform.h"
#include "platform/random.h"

namespace {

// The grey of pixels [first, end) one at a time.
void greyPixels(uint8_t* frame, int first, int end) {
  for (int i = first * 3; i < end * 3; i += 3) {
    const unsigned b = frame[i], g = frame[i + 1], r = frame[i + 2];
    const uint8_t grey = static_cast<uint8_t>((78 * r + 150 * g + 28 * b) >> 8);
    frame[i] = frame[i + 1] = frame[i + 2] = grey;
  }
}

#if defined(__x86_64__) || defined(__i386__)
// Byte shuffles for sixteen pixels in three 16-byte blocks: lane j of the gather for
// channel c from block v takes byte 3j + c - 16v of that block (0x80 where that byte is in
// another block); lane p of the spread into block v takes grey 16v + p over 3.
struct GreyShuffles {
  alignas(16) uint8_t gather[3][3][16];
  alignas(16) uint8_t spread[3][16];
};
constexpr GreyShuffles greyShuffles = [] {
  GreyShuffles s{};
  for (int c = 0; c < 3; ++c) {
    for (int v = 0; v < 3; ++v) {
      for (int j = 0; j < 16; ++j) {
        const int byte = 3 * j + c - 16 * v;
        s.gather[c][v][j] = static_cast<uint8_t>(byte >= 0 && byte < 16 ? byte : 0x80);
      }
    }
  }
  for (int v = 0; v < 3; ++v) {
    for (int p = 0; p < 16; ++p) s.spread[v][p] = static_cast<uint8_t>((16 * v + p) / 3);
  }
  return s;
}();

// Sixteen pixels a step: the three channels gathered into their own registers, weighed
// in 16-bit lanes (the sum stays below 2^16), and the grey spread back over all three.
__attribute__((target("ssse3"))) int greyBlocksSsse3(uint8_t* frame, int pixels) {
  const __m128i weightB = _mm_set1_epi16(28);
  const __m128i weightG = _mm_set1_epi16(150);
  const __m128i weightR = _mm_set1_epi16(78);
  const __m128i zero = _mm_setzero_si128();
  const auto shuffle = [](const uint8_t* table) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(table));
  };
  int p = 0;
  for (; p + 16 <= pixels; p += 16) {
    uint8_t* block = frame + 3 * p;
    const __m128i in[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(block)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 32))};
    __m128i channel[3];
    for (int c = 0; c < 3; ++c) {
      channel[c] = _mm_or_si128(
          _mm_or_si128(_mm_shuffle_epi8(in[0], shuffle(greyShuffles.gather[c][0])),
                       _mm_shuffle_epi8(in[1], shuffle(greyShuffles.gather[c][1]))),
          _mm_shuffle_epi8(in[2], shuffle(greyShuffles.gather[c][2])));
    }
    // Pixels 0..7 and 8..15 in 16-bit lanes.
    __m128i half[2];
    for (int h = 0; h < 2; ++h) {
      __m128i wide[3];
      for (int c = 0; c < 3; ++c) {
        wide[c] = h == 0 ? _mm_unpacklo_epi8(channel[c], zero)
                         : _mm_unpackhi_epi8(channel[c], zero);
      }
      const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(wide[0], weightB),
                                                      _mm_mullo_epi16(wide[1], weightG)),
                                        _mm_mullo_epi16(wide[2], weightR));
      half[h] = _mm_srli_epi16(sum, 8);
    }
    const __m128i grey = _mm_packus_epi16(half[0], half[1]);
    for (int v = 0; v < 3; ++v) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 16 * v),
                       _mm_shuffle_epi8(grey, shuffle(greyShuffles.spread[v])));
    }
  }
  return p;
}
#endif

}  // namespace

void greyFrame(uint8_t* frame) {
  constexpr int pixels = platform::frameWidth * platform::frameHeight;
  int done = 0;
#if defined(__x86_64__) || defined(__i386__)
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3) done = greyBlocksSsse3(frame, pixels);
#endif
  greyPixels(frame, done, pixels);
}

int backgroundSteps(int32_t& carry, int32_t elapsedMs) {
  const int32_t total = carry + elapsedMs;
  carry = total % 25;
  return total / 25;
}

FrameLoop::FrameLoop(World& world, uint8_t* frame, InputMailbox& mailbox)
    : world(world), frame(frame), mailbox(mailbox) {}

void FrameLoop::begin() {
  stepCarryMs = 0;
  lastTick = platform::tickCount();
  drawn = false;
}

bool FrameLoop::updateScreen() {
  switch (active) {
    case ScreenId::Menu: {
      const ScreenId next = world.menu->update(mailbox);
      if (next == ScreenId::Game) {
        const int level = world.menu->level;
        world.game->newGame(level, world.scores->topScore(level));
        active = ScreenId::Game;
        return false;
      }
      if (next == ScreenId::Scores) {
        world.scores->showLevel(world.menu->level);
        active = ScreenId::Scores;
        return false;
      }
      active = next;
      return true;
    }
    case ScreenId::Game: {
      const ScreenId next = world.game->update(mailbox, elapsedMs);
      if (next == ScreenId::Menu) {
        world.menu->reset();
        active = ScreenId::Menu;
        return false;
      }
      if (next == ScreenId::Scores) {
        active = world.scores->submit(world.game->level, world.game->score);
        return false;
      }
      active = next;
      return true;
    }
    case ScreenId::Scores: {
      const ScreenId next = world.scores->update(mailbox, elapsedMs);
      if (next == ScreenId::Menu) {
        world.menu->reset();
        active = ScreenId::Menu;
        return false;
      }
      active = next;
      return true;
    }
  }
  return false;
}

bool FrameLoop::frameIsCurrent(bool windowIsActive) const {
  // A grey frame is no longer the colour drawing an active window shows.
  if (!drawn || drawnScreen != active || drawnMap != mapVersion || (frameGrey && windowIsActive)) {
    return false;
  }
  switch (active) {
    case ScreenId::Menu:
      return world.menu->look() == drawnMenu;
    case ScreenId::Game:
      return world.game->look() == drawnGame;
    case ScreenId::Scores:
      return world.scores->look() == drawnScores;
  }
  return false;
}

void FrameLoop::render() {
  switch (active) {
    case ScreenId::Menu:
      world.menu->render(frame, *world.ripples, *world.fontLarge, *world.fontSmall);
      drawnMenu = world.menu->look();
      break;
    case ScreenId::Game:
      world.game->render(frame, *world.ripples, *world.fontLarge, *world.fontMedium,
                         world.maskFrames);
      drawnGame = world.game->look();
      break;
    case ScreenId::Scores:
      world.scores->render(frame, *world.ripples, *world.fontLarge);
      drawnScores = world.scores->look();
      break;
  }
  drawn = true;
  drawnScreen = active;
  drawnMap = mapVersion;
  frameGrey = false;
  frameChanged = true;
}

bool FrameLoop::runFrame() {
  const bool minimised = platform::windowMinimised();
  const bool windowIsActive = platform::windowActive();

  const uint32_t now = platform::tickCount();
  elapsedMs = static_cast<int32_t>(now - lastTick);  // wraps with the tick counter
  lastTick = now;

  const int steps = backgroundSteps(stepCarryMs, elapsedMs);
  for (int step = 0; step < steps; ++step) world.ripples->step();
  if (steps > 0) mapStale = true;
  if (!minimised && mapStale) {
    world.ripples->buildMap();
    mapStale = false;
    ++mapVersion;
  }

  if (updateScreen() && !minimised && !frameIsCurrent(windowIsActive)) render();

  // Grey is its own grey, so a frame greyed once stays as it is.
  if (!windowIsActive && !frameGrey) {
    greyFrame(frame);
    frameGrey = true;
    frameChanged = true;
  }
  if (!minimised) {
    if (frameChanged) platform::presentChanged(frame);
    frameChanged = false;
    platform::sleepMs(windowIsActive ? 10 : 20);
  } else {
    platform::sleepMs(50);
  }
  return quitWasRequested();
}

void gameThread() {
  platform::seedRandom(platform::tickCount());
  std::unique_ptr<uint8_t[]> frame(new uint8_t[platform::frameBytes]());
  World world;
  startUp(world, frame.get());
  FrameLoop loop(world, frame.get(), *inputMailbox);
  loop.begin();
  while (!loop.runFrame()) {
  }
  frame.reset();
  shutDown(world);
}
