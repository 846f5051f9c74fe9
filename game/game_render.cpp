// The game screen: the rippled backdrop, the side panels, the well with its bevelled
// blocks, the line-clear flashes, the next piece, and the pause menu.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "effects/ripple.h"
#include "game/game_state.h"
#include "imaging/compositing.h"
#include "imaging/font.h"
#include "imaging/image.h"
#include "screen/window_buttons.h"

namespace {

// Shade of each pixel of a 12x12 block, top row first: 2 light, 1 face, 0 dark. A
// two-pixel light rim top and left, a dark rim bottom and right, face-coloured corners
// where the rims meet.
constexpr uint8_t shadeMap[12][12] = {
    {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1}, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 0},
    {2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0}, {2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0},
    {2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0}, {2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0},
    {2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0}, {2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0},
    {2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0}, {2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0},
    {2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

constexpr int wellLeft = 100;
constexpr int wellRight = 219;  // last column of the well; the right panel starts after it
constexpr int panelWidth = 100;

// Where the next piece's 48x48 preview square has its lower-left corner.
constexpr int previewX = 15;
constexpr int previewY = 92;

// Writes value in decimal, cut to keepChars characters and the ellipsis (0x85 in the
// font's code page) when longer than maxChars.
void formatNumber(char (&text)[256], uint32_t value, size_t maxChars, size_t keepChars) {
  std::snprintf(text, sizeof text, "%u", value);
  if (std::strlen(text) > maxChars) {
    text[keepChars] = '\x85';
    text[keepChars + 1] = '\0';
  }
}

}  // namespace

void GameState::drawBlock(uint8_t* pixels, int x, int y, int32_t hue) const {
  const uint32_t* shades = &colourRing[static_cast<size_t>(3 * hue)];
  for (int j = 0; j < cellSize; ++j) {
    uint8_t* pixel = pixels + (static_cast<size_t>(y + j) * width + x) * 3;
    const uint8_t* mapRow = shadeMap[cellSize - 1 - j];
    for (int i = 0; i < cellSize; ++i, pixel += 3) {
      // 35% of the rippled backdrop plus the shade, which comes pre-scaled to 65%; the
      // sum stays below 256 (89 + 165).
      const uint32_t colour = shades[mapRow[i]];
      pixel[0] = static_cast<uint8_t>(shade35[pixel[0]] + (colour & 0xFF));
      pixel[1] = static_cast<uint8_t>(shade35[pixel[1]] + ((colour >> 8) & 0xFF));
      pixel[2] = static_cast<uint8_t>(shade35[pixel[2]] + ((colour >> 16) & 0xFF));
    }
  }
}

void GameState::render(uint8_t* pixels, RippleBackground& background, const Font& fontLarge,
                       const Font& fontMedium, const Image maskFrames[8]) {
  // A game that ends in the call that also opened the pause menu is over: its update
  // runs the game-over step, so the screen shows the game over rather than a menu that
  // would not answer.
  if (paused && !gameOver) {
    renderPauseMenu(pixels, background, fontLarge);
    return;
  }

  // The locked piece is already part of the board while clearing.
  std::memcpy(drawBoard, board, sizeof drawBoard);
  if (!clearing) stamp(current, drawBoard);

  drawPanels(pixels, background, fontLarge, fontMedium);
  drawWell(pixels, maskFrames);
  if (gameOver) {
    fontLarge.drawText("Game Over", 110, 108, pixels, width, height, 3, blendScreen);
    return;
  }
  drawNextPiece(pixels);
}

void GameState::renderPauseMenu(uint8_t* pixels, RippleBackground& background,
                                const Font& fontLarge) {
  background.paint(pixels, dimBackdrop.get());
  drawWindowButtons(pixels, width, height);
  fontLarge.drawText("Pause", 100, 160, pixels, width, height, 3, blendScreen);
  fontLarge.drawText("_____", 100, 160, pixels, width, height, 3, blendScreen);
  for (int32_t item = 0; item < 3; ++item) {
    const PauseItem& p = pauseItems[item];
    fontLarge.drawText(p.text, p.x, p.y, pixels, width, height, 3,
                       pauseSelection == item ? blendScreen : blendAddHalf);
  }
}

void GameState::drawPanels(uint8_t* pixels, RippleBackground& background, const Font& fontLarge,
                           const Font& fontMedium) {
  char text[256];

  // The side panels at half brightness, the well between them as the water shows it.
  background.paint(pixels, backdrop.get());
  darkenRect(panelWidth, height, 0, 0, pixels, width, height);
  darkenRect(width - (wellRight + 1), height, wellRight + 1, 0, pixels, width, height);
  drawWindowButtons(pixels, width, height);

  fontMedium.drawText("SCORE", 235, 140, pixels, width, height, 3, blendAddHalf);
  fontMedium.drawText("RECORD", 235, 70, pixels, width, height, 3, blendAddHalf);
  fontMedium.drawText("NEXT", 15, 140, pixels, width, height, 3, blendAddHalf);
  fontMedium.drawText("LEVEL", 15, 70, pixels, width, height, 3, blendAddHalf);
  // Seven large digits fill the panel; the record's medium font has room for nine.
  formatNumber(text, score, 7, 6);
  fontLarge.drawText(text, 235, 120, pixels, width, height, 3, blendScreen);
  formatNumber(text, record, 9, 8);
  fontMedium.drawText(text, 235, 58, pixels, width, height, 3, blendScreen);
  std::snprintf(text, sizeof text, "%d", level);
  fontMedium.drawText(text, 63, 70, pixels, width, height, 3, blendScreen);
}

void GameState::drawWell(uint8_t* pixels, const Image maskFrames[8]) {
  const bool flashing = clearing && fullRowCount > 0;
  for (int r = 0; r < visibleRows; ++r) {
    if (flashing && std::find(fullRows, fullRows + fullRowCount, r) != fullRows + fullRowCount) {
      continue;
    }
    for (int k = 0; k < boardColumns; ++k) {
      const int32_t hue = drawBoard[r * boardColumns + k];
      if (hue != -1) drawBlock(pixels, wellLeft + cellSize * k, cellSize * r, hue);
    }
  }

  if (flashing) {
    // Each 36x36 frame is centred on its cell; neighbours overlap and add up.
    const Image& frame = maskFrames[clearFrame];
    for (int n = 0; n < fullRowCount; ++n) {
      for (int k = 0; k < boardColumns; ++k) {
        blendImage(frame, wellLeft - cellSize + cellSize * k, cellSize * fullRows[n] - cellSize,
                   pixels, width, height, 3, blendAdd);
      }
    }
  }
}

void GameState::drawNextPiece(uint8_t* pixels) {
  // The next piece, centred in the preview square by its occupied box.
  int minCol = 3, maxCol = 0, minRow = 3, maxRow = 0;
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) {
      if (!next.cells[i + 4 * j]) continue;
      minCol = std::min(minCol, i);
      maxCol = std::max(maxCol, i);
      minRow = std::min(minRow, j);
      maxRow = std::max(maxRow, j);
    }
  }
  const int w = maxCol - minCol + 1;
  const int h = maxRow - minRow + 1;
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) {
      if (!next.cells[i + 4 * j]) continue;
      drawBlock(pixels, previewX + 6 * (4 - w) + cellSize * (i - minCol),
                previewY + 6 * (4 - h) + cellSize * (j - minRow), next.hue);
    }
  }
}

GameState::Look GameState::look() const {
  Look look{paused, gameOver,   clearing,     pauseSelection,
            level,  clearFrame, fullRowCount, {fullRows[0], fullRows[1], fullRows[2], fullRows[3]},
            score,  record,     current,      next,
            {}};
  std::memcpy(look.board, board, sizeof board);
  return look;
}
