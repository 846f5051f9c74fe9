#include "app/frame_loop.h"

#include <memory>

#include "app/window_proc.h"
#include "platform/platform.h"
#include "platform/random.h"

void greyFrame(uint8_t* frame) {
  for (int i = 0; i < platform::frameBytes; i += 3) {
    const unsigned b = frame[i], g = frame[i + 1], r = frame[i + 2];
    const uint8_t grey = static_cast<uint8_t>((78 * r + 150 * g + 28 * b) >> 8);
    frame[i] = frame[i + 1] = frame[i + 2] = grey;
  }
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

bool FrameLoop::runFrame() {
  const bool minimised = platform::windowMinimised();
  const bool windowIsActive = platform::windowActive();

  const uint32_t now = platform::tickCount();
  elapsedMs = static_cast<int32_t>(now - lastTick);  // wraps with the tick counter
  lastTick = now;

  for (int steps = backgroundSteps(stepCarryMs, elapsedMs); steps > 0; --steps) {
    world.ripples->step();
  }
  if (!minimised) world.ripples->buildMap();

  if (updateScreen() && !minimised) {
    switch (active) {
      case ScreenId::Menu:
        world.menu->render(frame, *world.ripples, *world.fontLarge, *world.fontSmall);
        break;
      case ScreenId::Game:
        world.game->render(frame, *world.ripples, *world.fontLarge, *world.fontMedium,
                           world.maskFrames);
        break;
      case ScreenId::Scores:
        world.scores->render(frame, *world.ripples, *world.fontLarge);
        break;
    }
  }

  if (!windowIsActive) greyFrame(frame);
  if (!minimised) {
    platform::present(frame);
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
