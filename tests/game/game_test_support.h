// Shared helpers of the game tests: a fixture with a fresh headless platform, a real
// mailbox and a seeded game, a replay runner that feeds scripted input through the
// mailbox's writers, and board pictures written as text.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "imaging/compositing.h"
#include "platform/headless/headless.h"
#include "platform/messages.h"
#include "platform/random.h"
#include "screen/input_mailbox.h"
#include "screen/screen.h"

namespace gametest {

namespace vk = platform::vk;

// One input event of a replay step, given to the mailbox as the window procedure would.
struct Input {
  enum Kind { Key, Move, Press, Release } kind;
  int a;  // key code, or window x
  int b;  // window y
};
inline Input key(uint8_t code) { return {Input::Key, code, 0}; }
inline Input move(int x, int y) { return {Input::Move, x, y}; }
inline Input press(int x, int y) { return {Input::Press, x, y}; }
inline Input release(int x, int y) { return {Input::Release, x, y}; }

// One frame of a replay: the input that arrived since the last frame, then the update.
struct Step {
  std::vector<Input> inputs;
  int elapsedMs;
};

// Keys are pressed and let go at once, so the same key in a later step is a fresh press.
inline void deliver(InputMailbox& mailbox, const Input& input) {
  switch (input.kind) {
    case Input::Key:
      mailbox.onKeyDown(static_cast<uint8_t>(input.a));
      mailbox.onKeyUp(static_cast<uint8_t>(input.a));
      break;
    case Input::Move: mailbox.onMouseMove(platform::packPosition(input.a, input.b)); break;
    case Input::Press: mailbox.onButtonDown(platform::packPosition(input.a, input.b)); break;
    case Input::Release: mailbox.onButtonUp(platform::packPosition(input.a, input.b)); break;
  }
}

// Runs the steps in order and returns what each update returned.
inline std::vector<ScreenId> replay(GameState& game, InputMailbox& mailbox,
                                    const std::vector<Step>& steps) {
  std::vector<ScreenId> results;
  for (const Step& step : steps) {
    for (const Input& input : step.inputs) deliver(mailbox, input);
    results.push_back(game.update(mailbox, step.elapsedMs));
  }
  return results;
}

// n steps of the same length with no input.
inline std::vector<Step> idle(int count, int elapsedMs) {
  return std::vector<Step>(static_cast<size_t>(count), Step{{}, elapsedMs});
}

// Rows of the well as text, top row first: '#' occupied, '.' empty. The last string
// is row 0. Occupied cells get the given hue.
inline void setBoard(GameState& game, std::initializer_list<const char*> rows, int hue = 100) {
  std::fill(std::begin(game.board), std::end(game.board), -1);
  int row = static_cast<int>(rows.size()) - 1;
  for (const char* text : rows) {
    for (int column = 0; column < GameState::boardColumns; ++column) {
      if (text[column] == '#') game.board[row * GameState::boardColumns + column] = hue;
    }
    --row;
  }
}

// Rows top..0 of the board as text, as setBoard takes them.
inline std::vector<std::string> boardRows(const GameState& game, int top = 19) {
  std::vector<std::string> rows;
  for (int row = top; row >= 0; --row) {
    std::string text;
    for (int column = 0; column < GameState::boardColumns; ++column) {
      text += game.board[row * GameState::boardColumns + column] == -1 ? '.' : '#';
    }
    rows.push_back(text);
  }
  return rows;
}

// A piece of the given shape, rotation, place and hue.
inline Piece makePiece(const GameState& game, int kind, int rotation, int x, int y, int hue) {
  Piece piece{};
  for (int b = 0; b < 16; ++b) piece.cells[b] = game.pieceShapes[4 * kind + rotation][b];
  piece.x = x;
  piece.y = y;
  piece.hue = hue;
  piece.kind = kind;
  piece.rotation = rotation;
  return piece;
}

inline bool samePiece(const Piece& a, const Piece& b) {
  return std::equal(std::begin(a.cells), std::end(a.cells), std::begin(b.cells)) && a.x == b.x &&
         a.y == b.y && a.hue == b.hue && a.kind == b.kind && a.rotation == b.rotation;
}

// The values randomBelow gives for the bounds in order, starting from a fresh seed.
inline std::vector<int> drawsAfterSeed(uint32_t seed, std::initializer_list<int> bounds) {
  platform::seedRandom(seed);
  std::vector<int> values;
  for (int n : bounds) values.push_back(randomBelow(n));
  return values;
}

// The resource ids of the sounds played, with stops as 0.
inline std::vector<int> soundIds() {
  std::vector<int> ids;
  for (const auto& event : platform::headless::sounds()) {
    ids.push_back(event.kind == platform::headless::SoundEvent::Resource ? event.id : 0);
  }
  return ids;
}

// A fresh platform, a real mailbox and a game dealt from a known seed.
class GameFixture : public ::testing::Test {
 protected:
  static constexpr uint32_t seed = 20240613;

  void SetUp() override {
    platform::headless::reset();
    platform::seedRandom(seed);
    game.newGame(5, 0);
  }

  std::vector<ScreenId> run(const std::vector<Step>& steps) { return replay(game, mailbox, steps); }
  ScreenId run(std::vector<Input> inputs, int elapsedMs) {
    return replay(game, mailbox, {Step{std::move(inputs), elapsedMs}}).back();
  }

  GameState game;
  InputMailbox mailbox;
};

}  // namespace gametest
