// The game rules, stepped once per frame: keys, gravity, locking, the clear animation,
// the end of the game and the pause menu.
#include "game/game_state.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "screen/input_mailbox.h"
#include "screen/mouse.h"

namespace {

namespace vk = platform::vk;

// The pause item under a window position, or -1.
int32_t pauseItemAt(int32_t x, int32_t y) {
  for (int32_t item = 0; item < 3; ++item) {
    if (pauseItems[item].box.contains(x, y)) return item;
  }
  return -1;
}

bool isPauseKey(uint8_t key) { return key == vk::Pause || key == vk::Escape || key == vk::P; }

bool isArrowKey(uint8_t key) {
  return key == vk::Left || key == vk::Up || key == vk::Right || key == vk::Down;
}

}  // namespace

ScreenId GameState::update(InputMailbox& mailbox, int elapsedMs) {
  const uint8_t* keys = nullptr;
  const uint32_t keyCount = mailbox.takeKeys(keys);
  // Characters are of no use here, but they must not pile up for the next screen.
  const uint8_t* chars = nullptr;
  mailbox.takeChars(chars);

  if (gameOver) return gameOverStep(mailbox, keys, keyCount);
  if (paused) return pauseStep(mailbox, keys, keyCount);
  playStep(mailbox, keys, keyCount, elapsedMs);
  return ScreenId::Game;
}

ScreenId GameState::gameOverStep(InputMailbox& mailbox, const uint8_t* keys, uint32_t keyCount) {
  mailbox.discardMouseMove();
  if (takeButtonEvents(mailbox).released) return ScreenId::Scores;
  // The arrows are still in the player's hands from the game; they must not skip the end.
  for (uint32_t k = 0; k < keyCount; ++k) {
    if (!isArrowKey(keys[k])) return ScreenId::Scores;
  }
  // The game-over sound is left to play out.
  return ScreenId::Game;
}

ScreenId GameState::pauseStep(InputMailbox& mailbox, const uint8_t* keys, uint32_t keyCount) {
  platform::stopSound();

  for (uint32_t k = 0; k < keyCount; ++k) {
    const uint8_t key = keys[k];
    if (isPauseKey(key)) {
      paused = false;
    } else if (key == vk::Up) {
      pauseSelection = pauseSelection - 1;
      if (pauseSelection == -1) pauseSelection = 2;
    } else if (key == vk::Down) {
      pauseSelection = (pauseSelection + 1) % 3;
    } else if (key == vk::Return) {
      if (choosePauseItem(pauseSelection) == ScreenId::Menu) return ScreenId::Menu;
    }
  }

  int32_t moveX, moveY;
  if (mailbox.takeMouseMove(moveX, moveY)) {
    const int32_t item = pauseItemAt(moveX, moveY);
    if (item != -1) pauseSelection = item;
  }

  const int32_t clicked = takeClick(takeButtonEvents(mailbox), pausePressedItem, pauseItemAt);
  if (clicked != -1) return choosePauseItem(clicked);
  return ScreenId::Game;
}

ScreenId GameState::choosePauseItem(int32_t item) {
  if (item == 0) {
    paused = false;
  } else if (item == 1) {
    return ScreenId::Menu;
  } else if (item == 2) {
    platform::postQuit();
  }
  return ScreenId::Game;
}

void GameState::playStep(InputMailbox& mailbox, const uint8_t* keys, uint32_t keyCount,
                         int elapsedMs) {
  // Clicks made while playing must not reach the pause menu.
  mailbox.discardMouseMove();
  mailbox.discardButtonEvents();

  for (uint32_t k = 0; k < keyCount; ++k) {
    const uint8_t key = keys[k];
    if (isPauseKey(key)) {
      // Takes effect from the next call; the rest of this frame still plays.
      paused = true;
      pauseSelection = 0;
      continue;
    }
    if (!isArrowKey(key) || fastDrop || clearing) continue;
    if (key == vk::Left) {
      moveLeft(current, board);
    } else if (key == vk::Right) {
      moveRight(current, board);
    } else if (key == vk::Up) {
      rotate(current, pieceShapes, board);
    } else {
      // The piece is committed: it falls fast and no longer moves or turns.
      fastDrop = true;
      dropTimer = 0;
    }
  }

  dropTimer += elapsedMs;
  const int32_t interval = fastDrop ? fastDropInterval : dropIntervals[level - 1];
  if (clearing) {
    runClearPhase();
  } else {
    runGravity(interval);
  }
}

void GameState::runGravity(int32_t interval) {
  while (dropTimer >= interval) {
    dropTimer -= interval;
    const StepResult result = stepDown(current, board);
    if (result == StepResting) {
      platform::playSoundResource(landingSounds[randomBelow(5)]);
    } else if (result == StepBlocked) {
      lockCurrent();
      return;
    }
  }
}

void GameState::lockCurrent() {
  stamp(current, board);
  fullRowCount = 0;
  clearing = true;
  clearFrame = 0;
  for (int row = 0; row < visibleRows && fullRowCount < 4; ++row) {
    bool full = true;
    for (int column = 0; column < boardColumns; ++column) {
      if (board[row * boardColumns + column] == -1) {
        full = false;
        break;
      }
    }
    if (full) fullRows[fullRowCount++] = row;
  }
  if (fullRowCount > 0) {
    // From now on dropTimer times the animation.
    dropTimer = 0;
    platform::playSoundResource(rowsClearedSound);
  }
}

void GameState::runClearPhase() {
  if (dropTimer <= clearLastMs) clearFrame = dropTimer / clearFrameMs;
  if (fullRowCount > 0 && dropTimer <= clearLastMs) return;

  removeRows(board, fullRows, fullRowCount);
  dropTimer = 0;
  fastDrop = false;

  // The new piece is not tested against the board: below row 19 nothing can be in its way,
  // so a free top row is the whole test for going on.
  bool topRowOccupied = false;
  for (int column = 0; column < boardColumns; ++column) {
    if (board[(visibleRows - 1) * boardColumns + column] != -1) topRowOccupied = true;
  }
  if (topRowOccupied) {
    gameOver = true;
    platform::playSoundResource(gameOverSound);
  } else {
    clearing = false;
    current = next;
    dealPiece(next, pieceShapes);
  }
  score += lockPoints[fullRowCount];
  fullRowCount = 0;
}
