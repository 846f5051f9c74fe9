// The game model: construction, the colour ring, the shapes and the board operations.
#include "game/game_state.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "imaging/compositing.h"
#include "imaging/image.h"
#include "platform/platform.h"
#include "platform/random.h"

namespace {

// Seven shapes by four rotations; bit i + 4*j is mask cell (i, j), row 0 at the bottom.
// Each step to the next rotation is a quarter turn counter-clockwise on screen.
constexpr uint16_t shapeWords[28] = {
    0x2222, 0x00F0, 0x2222, 0x00F0,  // bar
    0x0660, 0x0660, 0x0660, 0x0660,  // square
    0x0231, 0x0036, 0x0462, 0x0360,  //
    0x0132, 0x0063, 0x0264, 0x0630,  //
    0x0622, 0x0170, 0x0223, 0x0074,  //
    0x0322, 0x0071, 0x0226, 0x0470,  //
    0x0262, 0x0270, 0x0232, 0x0072,  //
};

// Column offsets tried in turn when a rotation does not fit where the piece stands.
constexpr int rotationKicks[5] = {0, 1, -1, 2, -2};

uint32_t packColour(unsigned red, unsigned green, unsigned blue) {
  return blue | (green << 8) | (red << 16);
}

}  // namespace

GameState::GameState()
    : backdrop(new uint8_t[static_cast<size_t>(platform::frameBytes)]),
      colourRing(new uint32_t[hueCount * 3]) {
  std::fill(std::begin(board), std::end(board), -1);
  std::fill(std::begin(drawBoard), std::end(drawBoard), -1);

  // The tables depend on nothing and always come out the same: building them here means
  // no game can be made before them, whoever makes it.
  buildShadeTable(shade35, shadeFactor35());
  buildShadeTable(shade65, shadeFactor65());

  // Three shades per hue, each scaled by 0.65 so that the renderer only has to add them
  // to a backdrop pixel scaled by 0.35. The light shade lifts even a zero channel.
  for (int h = 0; h < hueCount; ++h) {
    const uint32_t base = hueColour(h);
    uint32_t dark = 0, face = 0, light = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      const unsigned v = (base >> shift) & 0xFF;
      dark |= static_cast<uint32_t>(shade65[v / 2]) << shift;
      face |= static_cast<uint32_t>(shade65[v]) << shift;
      light |= static_cast<uint32_t>(shade65[v / 2 + 128]) << shift;
    }
    colourRing[3 * h] = dark;
    colourRing[3 * h + 1] = face;
    colourRing[3 * h + 2] = light;
  }

  for (int s = 0; s < 28; ++s) {
    for (int b = 0; b < 16; ++b) pieceShapes[s][b] = (shapeWords[s] >> b) & 1;
  }
}

void GameState::prepare(const Image& texture, SharedPicture halfBrightStone) {
  tileTexture(backdrop.get(), static_cast<unsigned>(width), static_cast<unsigned>(height), texture);
  dimBackdrop = std::move(halfBrightStone);
}

void GameState::prepare(const Image& texture) {
  prepare(texture, makeHalfBrightStone(static_cast<unsigned>(width), static_cast<unsigned>(height),
                                       texture));
}

void GameState::newGame(int newLevel, uint32_t newRecord) {
  std::fill(std::begin(board), std::end(board), -1);
  paused = false;
  score = 0;
  pauseSelection = 0;
  level = newLevel;
  pausePressedItem = -1;
  record = newRecord;
  dealPiece(current, pieceShapes);
  dealPiece(next, pieceShapes);
  fastDrop = false;
  clearing = false;
  dropTimer = 0;
  gameOver = false;
  fullRowCount = 0;
  clearFrame = 0;
}

bool GameState::fits(const PieceMask cells, const int32_t board[boardCells], int x, int y) {
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) {
      if (!cells[i + 4 * j]) continue;
      const int column = x + i;
      const int row = y + j;
      if (column < 0 || column >= boardColumns || row < 0) return false;
      if (board[row * boardColumns + column] != -1) return false;
    }
  }
  return true;
}

void GameState::moveLeft(Piece& piece, const int32_t board[boardCells]) {
  if (fits(piece.cells, board, piece.x - 1, piece.y)) piece.x -= 1;
}

void GameState::moveRight(Piece& piece, const int32_t board[boardCells]) {
  if (fits(piece.cells, board, piece.x + 1, piece.y)) piece.x += 1;
}

void GameState::rotate(Piece& piece, const PieceMask shapes[28], const int32_t board[boardCells]) {
  const int r = (piece.rotation + 1) % 4;
  const uint8_t* mask = shapes[4 * piece.kind + r];
  for (const int d : rotationKicks) {
    if (fits(mask, board, piece.x + d, piece.y)) {
      std::memcpy(piece.cells, mask, sizeof piece.cells);
      piece.rotation = r;
      piece.x += d;
      return;
    }
  }
}

GameState::StepResult GameState::stepDown(Piece& piece, const int32_t board[boardCells]) {
  if (!fits(piece.cells, board, piece.x, piece.y - 1)) return StepBlocked;
  piece.y -= 1;
  return fits(piece.cells, board, piece.x, piece.y - 1) ? StepFree : StepResting;
}

void GameState::stamp(const Piece& piece, int32_t board[boardCells]) {
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) {
      if (!piece.cells[i + 4 * j]) continue;
      const int column = piece.x + i;
      const int row = piece.y + j;
      if (column < 0 || column >= boardColumns || row < 0 || row >= boardRows) continue;
      board[row * boardColumns + column] = piece.hue;
    }
  }
}

void GameState::removeRow(int32_t board[boardCells], int row) {
  std::memmove(board + row * boardColumns, board + (row + 1) * boardColumns,
               sizeof(int32_t) * static_cast<size_t>((boardRows - 1 - row) * boardColumns));
  std::fill(board + (boardRows - 1) * boardColumns, board + boardCells, -1);
}

void GameState::removeRows(int32_t board[boardCells], const int32_t rows[], int count) {
  for (int n = count - 1; n >= 0; --n) removeRow(board, rows[n]);
}

void GameState::dealPiece(Piece& piece, const PieceMask shapes[28]) {
  // 568 hues: orange through yellow to green, then azure to blue.
  const int a = randomBelow(568);
  piece.hue = a <= 432 ? a + 79 : a + 456;
  piece.kind = randomBelow(7);
  piece.rotation = randomBelow(4);
  std::memcpy(piece.cells, shapes[4 * piece.kind + piece.rotation], sizeof piece.cells);
  piece.x = 3;
  int first = 0;
  while (first < 16 && !piece.cells[first]) ++first;
  piece.y = 19 - first / 4;
}

uint32_t GameState::hueColour(int h) {
  if (h < 256) return packColour(255, h, 0);
  if (h < 512) return packColour(511 - h, 255, 0);
  if (h < 768) return packColour(0, 255, h - 512);
  if (h < 1024) return packColour(0, 1023 - h, 255);
  if (h < 1280) return packColour(h - 1024, 0, 255);
  return packColour(255, 0, 1535 - h);
}
