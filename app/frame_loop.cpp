#include "app/frame_loop.h"

#include <memory>

#include "app/recording.h"
#include "app/window_proc.h"
#include "imaging/compositing.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "screen/game_clock.h"
#include "screen/window_buttons.h"

void greyFrame(uint8_t* frame) { greyPixels(frame, platform::frameWidth * platform::frameHeight); }

int backgroundSteps(int32_t& carry, int32_t elapsedMs) {
  const int32_t total = carry + elapsedMs;
  carry = total % backgroundStepMs;
  return total / backgroundStepMs;
}

FrameLoop::FrameLoop(World& world, uint8_t* frame, InputMailbox& mailbox)
    : world(world), frame(frame), mailbox(mailbox) {}

void FrameLoop::begin() {
  stepCarryMs = 0;
  lastTick = gameTicks();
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
    case ScreenId::Menu: return world.menu->look() == drawnMenu;
    case ScreenId::Game: return world.game->look() == drawnGame;
    case ScreenId::Scores: return world.scores->look() == drawnScores;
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

void FrameLoop::followTouchUse() {
  platform::TouchUse use{};
  if (active == ScreenId::Game && !world.game->paused && !world.game->gameOver) {
    use.mode = platform::TouchMode::Play;
    use.columnWidth = GameState::cellSize;
    // The window's buttons take their clicks in play too.
    use.clickLeft = minimiseButtonX;
    use.clickTop = windowButtonsTop;
    use.clickRight = closeButtonX + windowButtonSize;
    use.clickBottom = windowButtonsTop + windowButtonSize;
  } else if (active == ScreenId::Scores && world.scores->editing) {
    use.mode = platform::TouchMode::Text;
  }
  if (use == touchUse) return;
  touchUse = use;
  platform::setTouchUse(use);
}

platform::FrameStep FrameLoop::runFrame() {
  const bool minimised = platform::windowMinimised();
  const bool windowIsActive = platform::windowActive();
  sawMinimised = minimised;
  sawActive = windowIsActive;
  shown = false;

  const uint32_t now = gameTicks();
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
  followTouchUse();

  // Grey is its own grey, so a frame greyed once stays as it is.
  if (!windowIsActive && !frameGrey) {
    greyFrame(frame);
    frameGrey = true;
    frameChanged = true;
  }
  if (!minimised) {
    if (frameChanged) shown = platform::presentChanged(frame);
    frameChanged = false;
    return platform::FrameStep{windowIsActive ? activeFrameSleepMs : inactiveFrameSleepMs};
  }
  return platform::FrameStep{minimisedSleepMs};
}

namespace {

GameSession& sessionOf(void* context) { return *static_cast<GameSession*>(context); }

bool startGame(void* context) {
  GameSession& session = sessionOf(context);
  if (session.startStep == 0) {
    platform::seedRandom(gameTicks());
    session.frame.reset(new uint8_t[platform::frameBytes]());
  }
  // One step of start-up a call: a browser shows the loading bar between them.
  startUpStep(session.world, session.frame.get(), session.startStep++);
  if (session.startStep < startUpSteps) return false;
  session.loop = std::make_unique<FrameLoop>(session.world, session.frame.get(), session.mailbox);
  session.loop->begin();
  if (session.recorder != nullptr) session.recorder->startDone();
  return true;
}

platform::FrameStep runGameFrame(void* context) {
  GameSession& session = sessionOf(context);
  if (session.recorder == nullptr) return session.loop->runFrame();
  session.recorder->beginFrame();
  const platform::FrameStep step = session.loop->runFrame();
  const FrameLoop& loop = *session.loop;
  session.recorder->endFrame(loop.sawMinimised, loop.sawActive, loop.shown, session.frame.get());
  return step;
}

void finishGame(void* context) {
  GameSession& session = sessionOf(context);
  session.loop.reset();
  session.frame.reset();
  shutDown(session.world);
}

bool handleMessage(void* context, const platform::Message& message, bool mayWait) {
  return windowProc(message, mayWait, static_cast<GameSession*>(context)->input);
}

}  // namespace

platform::Host gameHost(GameSession& session) {
  platform::Host host;
  host.context = &session;
  host.start = startGame;
  host.frame = runGameFrame;
  host.finish = finishGame;
  host.message = handleMessage;
  return host;
}
