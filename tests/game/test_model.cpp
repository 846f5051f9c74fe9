// The game model: shapes, colour ring, board operations, dealing and a new game.
#include <set>
#include <utility>

#include "game_test_support.h"
#include "imaging/image.h"
#include "platform/platform.h"

namespace gametest {
namespace {

class ModelTest : public GameFixture {
 protected:
  // An empty board for the static operations.
  int32_t empty[GameState::boardCells];
  void SetUp() override {
    GameFixture::SetUp();
    std::fill(std::begin(empty), std::end(empty), -1);
  }
};

// The shapes as they look on screen, the box's top row first.
constexpr const char* shapePictures[28] = {
    ".#.. .#.. .#.. .#..", ".... .... #### ....", ".#.. .#.. .#.. .#..", ".... .... #### ....",
    ".... .##. .##. ....", ".... .##. .##. ....", ".... .##. .##. ....", ".... .##. .##. ....",
    ".... .#.. ##.. #...", ".... .... ##.. .##.", ".... ..#. .##. .#..", ".... ##.. .##. ....",
    ".... #... ##.. .#..", ".... .... .##. ##..", ".... .#.. .##. ..#.", ".... .##. ##.. ....",
    ".... .##. .#.. .#..", ".... #... ###. ....", ".... .#.. .#.. ##..", ".... .... ###. ..#.",
    ".... ##.. .#.. .#..", ".... .... ###. #...", ".... .#.. .#.. .##.", ".... ..#. ###. ....",
    ".... .#.. .##. .#..", ".... .#.. ###. ....", ".... .#.. ##.. .#..", ".... .... ###. .#..",
};

TEST_F(ModelTest, ShapesLookAsDrawn) {
  for (int s = 0; s < 28; ++s) {
    for (int j = 0; j < 4; ++j) {
      for (int i = 0; i < 4; ++i) {
        const char drawn = shapePictures[s][(3 - j) * 5 + i];
        EXPECT_EQ(game.pieceShapes[s][i + 4 * j], drawn == '#' ? 1 : 0)
            << "kind " << s / 4 << " rotation " << s % 4 << " cell " << i << "," << j;
      }
    }
  }
}

// A channel value scaled by 0.65 as the single-precision table gives it: one less than
// the exact product at the multiples of 20.
int scaled65(int v) { return 65 * v / 100 - (v > 0 && v % 20 == 0 ? 1 : 0); }

uint32_t pack(int red, int green, int blue) {
  return static_cast<uint32_t>(blue | green << 8 | red << 16);
}

TEST_F(ModelTest, HueRingRunsThroughTheSixSegments) {
  const struct {
    int hue, red, green, blue;
  } cases[] = {
      {0, 255, 0, 0},      {128, 255, 128, 0},  {255, 255, 255, 0}, {256, 255, 255, 0},
      {300, 211, 255, 0},  {511, 0, 255, 0},    {512, 0, 255, 0},   {767, 0, 255, 255},
      {768, 0, 255, 255},  {900, 0, 123, 255},  {1023, 0, 0, 255},  {1024, 0, 0, 255},
      {1279, 255, 0, 255}, {1280, 255, 0, 255}, {1535, 255, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GameState::hueColour(c.hue), pack(c.red, c.green, c.blue)) << "hue " << c.hue;
  }
}

TEST_F(ModelTest, ColourRingHoldsDarkFaceAndLightShades) {
  const struct {
    int hue, red, green, blue;
  } cases[] = {{0, 255, 0, 0}, {300, 211, 255, 0}, {900, 0, 123, 255}, {1100, 76, 0, 255}};
  for (const auto& c : cases) {
    const uint32_t* shades = &game.colourRing[3 * c.hue];
    EXPECT_EQ(shades[0], pack(scaled65(c.red / 2), scaled65(c.green / 2), scaled65(c.blue / 2)))
        << "dark " << c.hue;
    EXPECT_EQ(shades[1], pack(scaled65(c.red), scaled65(c.green), scaled65(c.blue)))
        << "face " << c.hue;
    EXPECT_EQ(shades[2], pack(scaled65(c.red / 2 + 128), scaled65(c.green / 2 + 128),
                              scaled65(c.blue / 2 + 128)))
        << "light " << c.hue;
  }
  // A zero channel is lifted to 83 in the light shade; full red reaches 165.
  EXPECT_EQ(game.colourRing[2], pack(165, 83, 83));
  EXPECT_EQ(game.colourRing[1], pack(165, 0, 0));
}

TEST_F(ModelTest, FitsChecksColumnsFloorAndBlocksButNotTheTop) {
  setBoard(game, {"....#.....", ".........."});   // block at column 4, row 1
  const PieceMask& square = game.pieceShapes[4];  // cells (1..2, 1..2)
  const struct {
    int x, y;
    bool fits;
  } cases[] = {
      {-1, 5, true},   // column 0 is the leftmost used
      {-2, 5, false},  // one cell in column -1
      {7, 5, true},    // columns 8..9
      {8, 5, false},   // column 10
      {0, -1, true},   // row 0
      {0, -2, false},  // row -1
      {2, 0, false},   // covers the block at (4, 1)
      {3, 1, true},    // rows 2..3 above it
      {3, 21, true},   // rows 22..23: no upper bound is checked
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GameState::fits(square, game.board, c.x, c.y), c.fits) << c.x << "," << c.y;
  }
}

TEST_F(ModelTest, SidewaysMovesStopAtWallsAndBlocks) {
  Piece bar = makePiece(game, 0, 0, -1, 0, 100);  // vertical bar in column 0
  GameState::moveLeft(bar, empty);
  EXPECT_EQ(bar.x, -1);
  GameState::moveRight(bar, empty);
  EXPECT_EQ(bar.x, 0);

  setBoard(game, {"...#......"});
  bar.x = 1;  // column 2, next to the block
  GameState::moveRight(bar, game.board);
  EXPECT_EQ(bar.x, 1);
  GameState::moveLeft(bar, game.board);
  EXPECT_EQ(bar.x, 0);
}

TEST_F(ModelTest, StepDownReportsFreeRestingAndBlocked) {
  setBoard(game, {"....#.....", ".........."});
  const struct {
    int x, y;
    int result, yAfter;
  } cases[] = {
      {0, -1, 2, -1},  // square on the floor
      {0, 0, 1, -1},   // one row above the floor
      {0, 3, 0, 2},    // falling free
      {3, 1, 2, 1},    // standing on the block at (4, 1)
      {3, 2, 1, 1},
  };
  for (const auto& c : cases) {
    Piece square = makePiece(game, 1, 0, c.x, c.y, 100);
    EXPECT_EQ(GameState::stepDown(square, game.board), c.result) << c.x << "," << c.y;
    EXPECT_EQ(square.y, c.yAfter);
  }
}

TEST_F(ModelTest, RotationKicksSidewaysButNeverVertically) {
  const struct {
    int x, expectedX;
  } cases[] = {
      {3, 3},   // free: no kick
      {-1, 0},  // bar in column 0: +1
      {7, 6},   // bar in column 8: 0 and +1 fail, -1 fits
      {8, 6},   // bar in column 9: only -2 fits
  };
  for (const auto& c : cases) {
    Piece bar = makePiece(game, 0, 0, c.x, 10, 100);
    GameState::rotate(bar, game.pieceShapes, empty);
    EXPECT_EQ(bar.rotation, 1) << "x " << c.x;
    EXPECT_EQ(bar.x, c.expectedX) << "x " << c.x;
    EXPECT_EQ(bar.y, 10);
    EXPECT_TRUE(std::equal(bar.cells, bar.cells + 16, game.pieceShapes[1]));
  }
  // When both +1 and -1 would fit, +1 is tried first: a block in the middle of the
  // vertical bar's column, with the columns on both sides free.
  setBoard(game, {"....#.....", "..........", ".........."});  // block at (4, 2)
  Piece flatBar = makePiece(game, 0, 1, 3, 0, 100);
  GameState::rotate(flatBar, game.pieceShapes, game.board);
  EXPECT_EQ(flatBar.x, 4);
  EXPECT_EQ(flatBar.rotation, 2);
  // Rotation 3 wraps to 0.
  Piece flat = makePiece(game, 0, 3, 3, 10, 100);
  GameState::rotate(flat, game.pieceShapes, empty);
  EXPECT_EQ(flat.rotation, 0);
}

TEST_F(ModelTest, BlockedRotationKeepsThePiece) {
  // The horizontal bar would lie on row 11; every cell of that row but the bar's own is
  // taken, so no offset fits.
  int32_t board[GameState::boardCells];
  std::fill(std::begin(board), std::end(board), -1);
  for (int column = 0; column < 10; ++column) {
    if (column != 4) board[11 * 10 + column] = 7;
  }
  Piece bar = makePiece(game, 0, 0, 3, 10, 100);
  const Piece before = bar;
  GameState::rotate(bar, game.pieceShapes, board);
  EXPECT_TRUE(samePiece(bar, before));
}

TEST_F(ModelTest, StampWritesOnlyCellsInsideTheBoard) {
  int32_t board[GameState::boardCells];
  std::fill(std::begin(board), std::end(board), -1);
  // Horizontal bar over columns 8..11 of row 5: the two cells past the wall must not wrap
  // into row 6.
  GameState::stamp(makePiece(game, 0, 1, 8, 4, 300), board);
  // Vertical bar over rows 23..26 and one over rows -2..1.
  GameState::stamp(makePiece(game, 0, 0, 0, 23, 301), board);
  GameState::stamp(makePiece(game, 0, 0, 2, -2, 302), board);
  std::set<int> written;
  for (int i = 0; i < GameState::boardCells; ++i) {
    if (board[i] != -1) written.insert(i);
  }
  EXPECT_EQ(written, (std::set<int>{58, 59, 231, 241, 3, 13}));
  EXPECT_EQ(board[58], 300);
  EXPECT_EQ(board[241], 301);
  EXPECT_EQ(board[13], 302);
}

TEST_F(ModelTest, RemoveRowsTakesTheHighestFirst) {
  int32_t board[GameState::boardCells];
  for (int i = 0; i < GameState::boardCells; ++i) board[i] = 1000 + i;  // row r holds 1000+10r..
  const int32_t rows[2] = {3, 5};
  GameState::removeRows(board, rows, 2);
  auto rowStart = [&](int row) { return board[row * 10]; };
  EXPECT_EQ(rowStart(2), 1020);
  EXPECT_EQ(rowStart(3), 1040);  // row 4, one lower
  for (int row = 4; row <= 22; ++row) EXPECT_EQ(rowStart(row), 1000 + (row + 2) * 10);
  for (int i = 230; i < 250; ++i) EXPECT_EQ(board[i], -1);
  EXPECT_EQ(board[4 * 10 + 9], 1069);
}

TEST_F(ModelTest, RemovingTheTopRowEmptiesIt) {
  int32_t board[GameState::boardCells];
  std::fill(std::begin(board), std::end(board), 5);
  GameState::removeRow(board, 24);
  for (int i = 0; i < 240; ++i) ASSERT_EQ(board[i], 5);
  for (int i = 240; i < 250; ++i) EXPECT_EQ(board[i], -1);
}

TEST_F(ModelTest, DealDrawsHueThenKindThenRotation) {
  for (uint32_t s : {1u, 77u, 123456u}) {
    const std::vector<int> draws = drawsAfterSeed(s, {568, 7, 4});
    platform::seedRandom(s);
    Piece piece{};
    GameState::dealPiece(piece, game.pieceShapes);
    const int hue = draws[0] <= 432 ? draws[0] + 79 : draws[0] + 456;
    EXPECT_EQ(piece.hue, hue);
    EXPECT_EQ(piece.kind, draws[1]);
    EXPECT_EQ(piece.rotation, draws[2]);
    EXPECT_EQ(piece.x, 3);
  }
}

TEST_F(ModelTest, DealtHuesSkipRedMagentaAndGreenCyan) {
  // Seeds whose first draw hits the ends of the two hue bands.
  const std::pair<int, int> bandEnds[] = {{0, 79}, {432, 511}, {433, 889}, {567, 1023}};
  for (const auto& [draw, hue] : bandEnds) {
    uint32_t s = 0;
    while (drawsAfterSeed(s, {568})[0] != draw) ++s;
    platform::seedRandom(s);
    Piece piece{};
    GameState::dealPiece(piece, game.pieceShapes);
    EXPECT_EQ(piece.hue, hue) << "draw " << draw;
  }
}

TEST_F(ModelTest, DealtPiecesHaveTheirLowestBlockOnRow19) {
  // The eleven masks whose lowest occupied row is 1.
  const std::set<int> raised = {1, 3, 4, 5, 6, 7, 11, 15, 17, 23, 25};
  std::set<int> seen;
  platform::seedRandom(99);
  for (int n = 0; n < 2000 && seen.size() < 28; ++n) {
    Piece piece{};
    GameState::dealPiece(piece, game.pieceShapes);
    const int mask = 4 * piece.kind + piece.rotation;
    seen.insert(mask);
    int lowest = 4;
    for (int b = 0; b < 16; ++b) {
      if (piece.cells[b]) lowest = std::min(lowest, b / 4);
    }
    EXPECT_EQ(piece.y + lowest, 19);
    EXPECT_EQ(piece.y, raised.count(mask) ? 18 : 19) << "mask " << mask;
    EXPECT_TRUE(std::equal(piece.cells, piece.cells + 16, game.pieceShapes[mask]));
  }
  EXPECT_EQ(seen.size(), 28u);
}

TEST_F(ModelTest, NewGameResetsEverythingButKeepsTheRecord) {
  game.board[5] = 300;
  game.score = 999;
  game.paused = true;
  game.pauseSelection = 2;
  game.pausePressedItem = 1;
  game.fastDrop = true;
  game.clearing = true;
  game.gameOver = true;
  game.dropTimer = 77;
  game.fullRowCount = 3;
  game.clearFrame = 6;

  platform::seedRandom(31);
  game.newGame(7, 4321);
  const std::vector<int> d = drawsAfterSeed(31, {568, 7, 4, 568, 7, 4});

  EXPECT_EQ(std::count(std::begin(game.board), std::end(game.board), -1), 250);
  EXPECT_EQ(game.level, 7);
  EXPECT_EQ(game.record, 4321u);
  EXPECT_EQ(game.score, 0u);
  EXPECT_FALSE(game.paused);
  EXPECT_EQ(game.pauseSelection, 0);
  EXPECT_EQ(game.pausePressedItem, -1);
  EXPECT_FALSE(game.fastDrop);
  EXPECT_FALSE(game.clearing);
  EXPECT_FALSE(game.gameOver);
  EXPECT_EQ(game.dropTimer, 0);
  EXPECT_EQ(game.fullRowCount, 0);
  EXPECT_EQ(game.clearFrame, 0);
  // current is dealt before next.
  EXPECT_EQ(game.current.kind, d[1]);
  EXPECT_EQ(game.current.rotation, d[2]);
  EXPECT_EQ(game.next.kind, d[4]);
  EXPECT_EQ(game.next.rotation, d[5]);
}

TEST_F(ModelTest, PrepareTilesTheTextureAndHalvesTheDimCopy) {
  // 240x240 R,G,B texture whose samples encode their position.
  Image texture(240, 240, 3, nullptr);
  for (uint32_t y = 0; y < 240; ++y) {
    for (uint32_t x = 0; x < 240; ++x) {
      uint8_t* texel = texture.samples() + (y * 240 + x) * 3;
      texel[0] = static_cast<uint8_t>(x);      // red
      texel[1] = static_cast<uint8_t>(y);      // green
      texel[2] = static_cast<uint8_t>(x ^ y);  // blue
    }
  }
  game.prepare(texture);
  for (const auto& [x, y] : {std::pair{0, 0}, {239, 17}, {240, 17}, {319, 239}, {101, 200}}) {
    const uint8_t* pixel = &game.backdrop[(y * 320 + x) * 3];
    const int tx = x % 240;
    EXPECT_EQ(pixel[0], (tx ^ y) & 0xFF) << x << "," << y;  // blue first
    EXPECT_EQ(pixel[1], y);
    EXPECT_EQ(pixel[2], tx);
    const uint8_t* dim = &game.dimBackdrop[(y * 320 + x) * 3];
    for (int k = 0; k < 3; ++k) EXPECT_EQ(dim[k], pixel[k] >> 1);
  }
}

TEST_F(ModelTest, PrepareWithoutATextureLeavesBlack) {
  game.prepare(Image());
  EXPECT_EQ(std::count(game.backdrop.get(), game.backdrop.get() + platform::frameBytes, 0),
            platform::frameBytes);
  EXPECT_EQ(std::count(game.dimBackdrop.get(), game.dimBackdrop.get() + platform::frameBytes, 0),
            platform::frameBytes);
}

}  // namespace
}  // namespace gametest
