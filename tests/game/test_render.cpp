// The game screen, checked pixel by pixel against values worked out from the drawing
// rules: the backdrop as the ripple map shows it, panels at half brightness, bevelled
// blocks mixed 65:35 over the backdrop, flash frames added over clearing rows, and texts
// from synthetic fonts whose every glyph lights one pixel with its own code.
#include <cstring>
#include <string>

#include "effects/ripple.h"
#include "game_test_support.h"
#include "imaging/font.h"
#include "imaging/icons.h"
#include "imaging/image.h"
#include "platform/platform.h"

namespace gametest {
namespace {

// Where a synthetic glyph has its single lit pixel inside its cell, from the lower left.
constexpr int glyphX = 2;
constexpr int glyphY = 5;

// A one-channel glyph sheet of 16x14 cells in which code q lights one pixel with value q.
Image glyphSheet(int cellWidth, int cellHeight) {
  const int width = 16 * cellWidth, height = 14 * cellHeight;
  Image sheet(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1, nullptr);
  std::memset(sheet.samples(), 0, static_cast<size_t>(width) * height);
  for (int q = 0x20; q <= 0xFF; ++q) {
    const int x = (q % 16) * cellWidth + glyphX;
    const int y = (15 - q / 16) * cellHeight + glyphY;  // the top row of cells holds 0x20
    sheet.samples()[y * width + x] = static_cast<uint8_t>(q);
  }
  return sheet;
}

// Shade index (0 dark, 1 face, 2 light) of pixel (i, j) of a block, j from its bottom:
// two-pixel rims, light at the top and left, dark at the bottom and right, face on the
// diagonal where they meet and inside.
int bevelShade(int i, int j) {
  const int fromTop = 11 - j;
  const bool rim = fromTop < 2 || fromTop > 9 || i < 2 || i > 9;
  if (!rim) return 1;
  const int diagonal = fromTop + i;
  return diagonal < 11 ? 2 : diagonal == 11 ? 1 : 0;
}

size_t at(int x, int y) { return (static_cast<size_t>(y) * 320 + x) * 3; }

class RenderTest : public GameFixture {
 protected:
  static void SetUpTestSuite() {
    platform::seedRandom(5);
    ripples = new RippleBackground(100, 30, 10, 320, 240);
    // Drops in mid-life over the whole screen, so the map really displaces pixels.
    RippleBackground::Drop* drops = ripples->mutableDrops();
    for (int i = 0; i < 10; ++i) drops[i] = {20 + 31 * i, 15 + 23 * i, 20 + 5 * i};
    ripples->buildMap();
    fontLarge = new Font(glyphSheet(11, 22));
    fontMedium = new Font(glyphSheet(8, 16));
    for (int f = 0; f < 8; ++f) {
      maskFrames[f].create(36, 36, 1, nullptr);
      std::memset(maskFrames[f].samples(), f + 1, 36 * 36);
    }
  }
  static void TearDownTestSuite() {
    delete ripples;
    delete fontLarge;
    delete fontMedium;
  }

  void SetUp() override {
    GameFixture::SetUp();
    // A texture whose samples differ from pixel to pixel and stay below 160, so that
    // the flash frames never reach 255.
    Image texture(240, 240, 3, nullptr);
    for (int i = 0; i < 240 * 240 * 3; ++i) {
      texture.samples()[i] = static_cast<uint8_t>((i * 37) % 160);
    }
    game.prepare(texture);
    std::fill(std::begin(game.board), std::end(game.board), -1);
    game.current = makePiece(game, 1, 0, 3, 15, 150);  // square on rows 16..17
    game.next = makePiece(game, 0, 1, 3, 18, 950);     // horizontal bar
    frame.assign(platform::frameBytes, 0xCD);
    painted.assign(platform::frameBytes, 0);
    dimPainted.assign(platform::frameBytes, 0);
    ripples->paint(painted.data(), game.backdrop.get());
    ripples->paint(dimPainted.data(), game.dimBackdrop.get());
  }

  void render() { game.render(frame.data(), *ripples, *fontLarge, *fontMedium, maskFrames); }

  // The playing screen's pixel before blocks and texts: the rippled backdrop, halved in
  // the side panels.
  uint8_t ground(int x, int y, int k) const {
    const uint8_t v = painted[at(x, y) + k];
    return (x < 100 || x > 219) ? v >> 1 : v;
  }

  // Every pixel of the 12x12 block with lower-left corner (x, y) shows hue over `under`.
  template <typename Under>
  void expectBlock(int x, int y, int hue, Under under) {
    for (int j = 0; j < 12; ++j) {
      for (int i = 0; i < 12; ++i) {
        const uint32_t colour = game.colourRing[3 * hue + bevelShade(i, j)];
        for (int k = 0; k < 3; ++k) {
          const int expected = game.shade35[under(x + i, y + j, k)] + ((colour >> (8 * k)) & 0xFF);
          ASSERT_EQ(frame[at(x + i, y + j) + k], expected)
              << "block at " << x << "," << y << " pixel " << i << "," << j << " byte " << k;
        }
      }
    }
  }
  void expectBlock(int x, int y, int hue) {
    expectBlock(x, y, hue, [this](int px, int py, int k) { return ground(px, py, k); });
  }

  // The text's glyphs lit their pixels with op over `under`, and its last cell is its last.
  template <typename Under>
  void expectText(const std::string& text, int x, int y, int cellWidth, BlendOp op, Under under) {
    for (size_t n = 0; n <= text.size(); ++n) {
      const int px = x + static_cast<int>(n) * cellWidth + glyphX, py = y + glyphY;
      for (int k = 0; k < 3; ++k) {
        const unsigned below = under(px, py, k);
        const unsigned expected = n < text.size() ? op(static_cast<uint8_t>(text[n]), below)
                                                  : below;
        EXPECT_EQ(frame[at(px, py) + k], expected)
            << '"' << text << "\" character " << n << " byte " << k;
      }
    }
  }
  void expectText(const std::string& text, int x, int y, int cellWidth, BlendOp op) {
    expectText(text, x, y, cellWidth, op,
               [this](int px, int py, int k) { return ground(px, py, k); });
  }

  static RippleBackground* ripples;
  static Font* fontLarge;
  static Font* fontMedium;
  static Image maskFrames[8];
  std::vector<uint8_t> frame, painted, dimPainted;
};

RippleBackground* RenderTest::ripples = nullptr;
Font* RenderTest::fontLarge = nullptr;
Font* RenderTest::fontMedium = nullptr;
Image RenderTest::maskFrames[8];

TEST_F(RenderTest, TheRippleMapReallyMovesPixels) {
  const std::vector<int32_t> map = ripples->map();
  int moved = 0;
  for (int i = 0; i < 320 * 240; ++i) moved += map[i] != i;
  EXPECT_GT(moved, 1000);  // otherwise the tests below could not tell paint from a copy
}

TEST_F(RenderTest, EveryPixelIsPaintedWhateverWasThere) {
  render();
  const std::vector<uint8_t> first = frame;
  frame.assign(platform::frameBytes, 0x00);
  render();
  EXPECT_EQ(frame, first);
}

TEST_F(RenderTest, PanelsAreTheBackdropHalvedAndTheWellIsWhole) {
  render();
  for (const auto& [x, y] : {std::pair{0, 0},
                             {99, 239},
                             {50, 200},
                             {220, 0},
                             {319, 100},
                             {100, 0},
                             {219, 239},
                             {160, 50}}) {
    for (int k = 0; k < 3; ++k) {
      const uint8_t v = painted[at(x, y) + k];
      EXPECT_EQ(frame[at(x, y) + k], (x < 100 || x > 219) ? v >> 1 : v) << x << "," << y;
    }
  }
}

TEST_F(RenderTest, BlocksAreTheirBevelledShadeOver35PercentOfTheBackdrop) {
  game.board[0] = 79;              // bottom-left cell
  game.board[19 * 10 + 9] = 1023;  // top-right cell
  game.board[7 * 10 + 4] = 300;
  render();
  expectBlock(100, 0, 79);
  expectBlock(208, 228, 1023);
  expectBlock(148, 84, 300);
  // The falling square, cells (4..5, 16..17).
  for (const auto& [x, y] : {std::pair{148, 192}, {160, 192}, {148, 204}, {160, 204}}) {
    expectBlock(x, y, 150);
  }
  // Untouched well pixels around them.
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(frame[at(112, 0) + k], ground(112, 0, k));
    EXPECT_EQ(frame[at(100, 12) + k], ground(100, 12, k));
  }
}

TEST_F(RenderTest, LabelsAndNumbersStandInThePanels) {
  game.score = 1234567;
  game.record = 123456789;
  game.level = 10;
  render();
  expectText("SCORE", 235, 140, 8, blendAddHalf);
  expectText("RECORD", 235, 70, 8, blendAddHalf);
  expectText("NEXT", 15, 140, 8, blendAddHalf);
  expectText("LEVEL", 15, 70, 8, blendAddHalf);
  expectText("1234567", 235, 120, 11, blendScreen);
  expectText("123456789", 235, 58, 8, blendScreen);
  expectText("10", 63, 70, 8, blendScreen);
}

TEST_F(RenderTest, LongNumbersEndInTheEllipsis) {
  game.score = 12345678;
  game.record = 1234567890;
  render();
  expectText("123456\x85", 235, 120, 11, blendScreen);
  expectText("12345678\x85", 235, 58, 8, blendScreen);
}

TEST_F(RenderTest, WindowButtonsAreScreenedOverThePanel) {
  render();
  const Image icon = makeWindowButtonsIcon();
  for (const auto& [i, j] : {std::pair{0, 0}, {3, 2}, {15, 4}, {10, 5}, {21, 9}}) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(frame[at(296 + i, 228 + j) + k],
                blendScreen(icon.sample(j * 22 + i), ground(296 + i, 228 + j, k)))
          << i << "," << j;
    }
  }
}

TEST_F(RenderTest, NextPieceIsCentredInItsSquare) {
  const struct {
    int kind, rotation, x, y;
    std::vector<std::pair<int, int>> cells;  // occupied cells of the preview, from (x, y)
  } cases[] = {
      {0, 1, 15, 110, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},  // horizontal bar
      {0, 0, 33, 92, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},   // vertical bar
      {1, 0, 27, 104, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},  // square
      {6, 1, 21, 104, {{0, 0}, {1, 0}, {2, 0}, {1, 1}}},  // T, flat side down
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " rotation " << c.rotation);
    game.next = makePiece(game, c.kind, c.rotation, 3, 18, 950);
    render();
    for (const auto& [i, j] : c.cells) expectBlock(c.x + 12 * i, c.y + 12 * j, 950);
    // Nothing just outside the piece's box.
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(frame[at(c.x - 1, c.y) + k], ground(c.x - 1, c.y, k));
      EXPECT_EQ(frame[at(c.x, c.y - 1) + k], ground(c.x, c.y - 1, k));
    }
  }
}

TEST_F(RenderTest, ClearingRowsShowOnlyTheFlashFrameOfTheMoment) {
  // Rows 1 and 2 are clearing; a block above and below them stays.
  for (int k = 0; k < 10; ++k) game.board[10 + k] = game.board[20 + k] = 500;
  game.board[0] = 80;
  game.board[3 * 10 + 5] = 81;
  game.clearing = true;
  game.fullRowCount = 2;
  game.fullRows[0] = 1;
  game.fullRows[1] = 2;
  game.current = makePiece(game, 1, 0, 3, 10, 150);  // locked already: not drawn apart
  for (int clearFrame : {0, 5, 7}) {
    SCOPED_TRACE(clearFrame);
    game.clearFrame = clearFrame;
    render();
    // How many 36x36 frames, each centred on a cell of a clearing row, cover (x, y).
    auto flashes = [&](int x, int y) {
      int count = 0;
      for (int n = 0; n < 2; ++n) {
        for (int k = 0; k < 10; ++k) {
          const int left = 100 + 12 * k - 12, bottom = 12 * game.fullRows[n] - 12;
          count += x >= left && x < left + 36 && y >= bottom && y < bottom + 36;
        }
      }
      return count;
    };
    auto flashed = [&](int x, int y, int k) {
      return std::min(255, ground(x, y, k) + flashes(x, y) * (clearFrame + 1));
    };
    for (int y = 12; y < 36; ++y) {
      for (int x = 88; x < 232; ++x) {
        for (int k = 0; k < 3; ++k) {
          ASSERT_EQ(frame[at(x, y) + k], flashed(x, y, k)) << x << "," << y;
        }
      }
    }
    // The blocks next to the clearing rows are drawn first, the flashes added over them.
    auto blockUnder = [&](int hue, int cellX, int cellY) {
      return [&, hue, cellX, cellY](int x, int y, int k) {
        const uint32_t colour = game.colourRing[3 * hue + bevelShade(x - cellX, y - cellY)];
        return std::min(255, game.shade35[ground(x, y, k)] + int((colour >> (8 * k)) & 0xFF) +
                                 flashes(x, y) * (clearFrame + 1));
      };
    };
    for (int j = 0; j < 12; ++j) {
      for (int i = 0; i < 12; ++i) {
        for (int k = 0; k < 3; ++k) {
          ASSERT_EQ(frame[at(100 + i, j) + k], blockUnder(80, 100, 0)(100 + i, j, k));
          ASSERT_EQ(frame[at(160 + i, 36 + j) + k], blockUnder(81, 160, 36)(160 + i, 36 + j, k));
        }
      }
    }
    // The square of `current` is not drawn while clearing.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(frame[at(150, 135) + k], ground(150, 135, k));
  }
}

TEST_F(RenderTest, LockedPieceWaitingForTheNextShowsOnceAndNextStaysInItsPanel) {
  game.current = makePiece(game, 1, 0, 3, -1, 150);
  GameState::stamp(game.current, game.board);
  game.clearing = true;  // locked, no full rows
  render();
  expectBlock(148, 0, 150);
  expectBlock(160, 12, 150);
  expectBlock(15, 110, 950);
}

TEST_F(RenderTest, RowsAboveTheWellAreNeverDrawn) {
  render();
  const std::vector<uint8_t> plain = frame;
  for (int i = 200; i < 250; ++i) game.board[i] = 700;
  game.current = makePiece(game, 0, 0, 3, 19, 150);  // bar on rows 19..22
  render();
  // Only the bar's bottom cell, on row 19, differs from the plain picture.
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      const bool barCell = x >= 148 && x < 160 && y >= 228;
      const bool squareCell = x >= 148 && x < 172 && y >= 192 && y < 216;  // the old current
      if (barCell || squareCell) continue;
      ASSERT_EQ(std::memcmp(&frame[at(x, y)], &plain[at(x, y)], 3), 0) << x << "," << y;
    }
  }
  expectBlock(148, 228, 150);

  // Drawing row 20 or above would write past the frame's last line.
  std::vector<uint8_t> guarded(platform::frameBytes + 5 * 12 * 320 * 3, 0xAB);
  game.render(guarded.data(), *ripples, *fontLarge, *fontMedium, maskFrames);
  EXPECT_TRUE(std::all_of(guarded.begin() + platform::frameBytes, guarded.end(),
                          [](uint8_t v) { return v == 0xAB; }));
}

TEST_F(RenderTest, PauseShowsOnlyTheDimBackdropButtonsAndMenu) {
  game.board[0] = 300;
  game.score = 55;
  game.paused = true;
  const Image icon = makeWindowButtonsIcon();
  auto dim = [this](int x, int y, int k) { return dimPainted[at(x, y) + k]; };
  const char* items[3] = {"Continue", "Main Menu", "Quit"};
  const int itemY[3] = {130, 100, 70};
  for (int selection = 0; selection < 3; ++selection) {
    SCOPED_TRACE(selection);
    game.pauseSelection = selection;
    render();
    for (int n = 0; n < 3; ++n) {
      expectText(items[n], 100, itemY[n], 11, n == selection ? blendScreen : blendAddHalf, dim);
    }
    // "Pause" underlined by five underscores drawn over it.
    expectText("_____", 100, 160, 11, blendScreen, [&](int x, int y, int k) {
      const int n = (x - 100 - glyphX) / 11;
      return n < 5 ? blendScreen(static_cast<uint8_t>("Pause"[n]), dim(x, y, k)) : dim(x, y, k);
    });
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(frame[at(297, 230) + k], blendScreen(icon.sample(2 * 22 + 1), dim(297, 230, k)));
      EXPECT_EQ(frame[at(105, 5) + k], dim(105, 5, k));      // no block
      EXPECT_EQ(frame[at(237, 125) + k], dim(237, 125, k));  // no score
      EXPECT_EQ(frame[at(237, 145) + k], dim(237, 145, k));  // no label
      EXPECT_EQ(frame[at(20, 115) + k], dim(20, 115, k));    // no next piece
      EXPECT_EQ(frame[at(50, 50) + k], dim(50, 50, k));      // no darker panel
    }
  }
}

TEST_F(RenderTest, GameOverWritesItAcrossTheWellAndHidesTheNextPiece) {
  game.board[0] = 300;
  game.gameOver = true;
  game.clearing = true;
  render();
  expectText("Game Over", 110, 108, 11, blendScreen);
  expectBlock(100, 0, 300);
  for (int y = 92; y < 140; ++y) {
    for (int x = 15; x < 63; ++x) {
      for (int k = 0; k < 3; ++k) ASSERT_EQ(frame[at(x, y) + k], ground(x, y, k));
    }
  }
}

TEST_F(RenderTest, AGameThatEndsAsThePauseOpensShowsTheGameOver) {
  // P in the same batch as the lock that ends the game: the update goes on with the
  // game-over step, so the screen must show the game over, not a menu.
  for (int row = 0; row < 16; ++row) {
    for (int column = 0; column < 9; ++column) game.board[row * 10 + column] = 100;
  }
  game.current = makePiece(game, 0, 0, -1, 16, 300);
  run({}, 240);
  run({key(vk::P)}, 240);
  ASSERT_TRUE(game.gameOver);
  ASSERT_TRUE(game.paused);
  render();
  const std::vector<uint8_t> shown = frame;
  game.paused = false;
  render();
  EXPECT_EQ(shown, frame);
  EXPECT_EQ(run({key(vk::Return)}, 16), ScreenId::Scores);
}

// Each pause item answers the mouse where it is drawn: its box (window lines, y down;
// window line w is frame row 239 - w) spans exactly the lines of the text's cells, starts
// at its first cell and ends two pixels past its last. Render draws the texts at the
// table's places (checked above with the same positions).
TEST_F(RenderTest, PauseHitBoxesLieWhereTheirTextsAreDrawn) {
  const int cellWidth = fontLarge->cellWidth(), cellHeight = fontLarge->cellHeight();
  ASSERT_EQ(cellWidth, 11);
  for (const PauseItem& item : pauseItems) {
    SCOPED_TRACE(item.text);
    const int lastColumn = item.x + cellWidth * static_cast<int>(std::strlen(item.text)) - 1;
    EXPECT_EQ(item.box.left, item.x);
    EXPECT_EQ(item.box.right, lastColumn + 2);
    EXPECT_EQ(item.box.top, 239 - (item.y + cellHeight - 1));
    EXPECT_EQ(item.box.bottom, 239 - item.y);
  }
}

}  // namespace
}  // namespace gametest
