// One game of the falling-block puzzle: the well, the falling and the next piece, the
// score, the pause menu and the line-clear animation, with the pictures the game screen
// draws from. The game thread owns the single instance for the whole run and re-uses it
// for every game; update and render run on that thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "imaging/compositing.h"
#include "imaging/shade.h"
#include "platform/platform.h"
#include "resources/resource_ids.h"
#include "screen/mouse.h"
#include "screen/screen.h"

class Font;
class InputMailbox;
class RippleBackground;

// A falling or waiting piece, copied by value: its rotation's 4x4 mask (byte i + 4*j is
// column i, row j from the bottom), the board position of mask cell (0, 0), its hue in the
// colour ring, its shape and rotation. Owned by GameState (current and next).
struct Piece {
  uint8_t cells[16];
  int32_t x;
  int32_t y;
  int32_t hue;
  int32_t kind;
  int32_t rotation;
  bool operator==(const Piece&) const = default;
};

// The 4x4 mask of one shape in one rotation, laid out as Piece::cells.
using PieceMask = uint8_t[16];

// One entry of the pause menu: its text, where render draws it (lower-left corner in
// frame coordinates, y up from the bottom row, large font) and where the mouse finds it.
// The box covers the text's cells and two pixels more on the right.
struct PauseItem {
  const char* text;
  int32_t x, y;
  HitArea box;
};
// The pause menu, top to bottom: item i is GameState::pauseSelection i.
inline constexpr PauseItem pauseItems[3] = {
    {"Continue", 100, 130, {100, 189, 88, 109}},
    {"Main Menu", 100, 100, {100, 200, 118, 139}},
    {"Quit", 100, 70, {100, 145, 148, 169}},
};

class GameState {
 public:
  // Well size: 10 columns by 25 rows; rows 20..24 lie above the screen and are never drawn.
  static constexpr int boardColumns = 10;
  static constexpr int boardRows = 25;
  static constexpr int visibleRows = 20;
  static constexpr int boardCells = boardColumns * boardRows;
  // The side of a cell of the well in frame pixels: a column's width on the screen.
  static constexpr int cellSize = 12;
  // Hues in the colour ring; each has three shades (dark, face, light).
  static constexpr int hueCount = 1536;
  // Milliseconds per row of gravity, by level 1..10.
  static constexpr int32_t dropIntervals[10] = {1000, 700, 490, 340, 240, 170, 120, 80, 60, 40};
  // Milliseconds per row once the down key was pressed, at every level.
  static constexpr int32_t fastDropInterval = 5;
  // Points for a lock, by the number of rows it completed.
  static constexpr uint32_t lockPoints[5] = {2, 25, 60, 105, 160};
  // Length of one flash frame of the clear animation; eight frames make 240 ms.
  static constexpr int32_t clearFrameMs = 30;
  static constexpr int32_t clearLastMs = 239;
  // Sound resources: one of the five plays when a piece reaches its resting row.
  static constexpr int landingSounds[5] = {resource::landing1, resource::landing2,
                                           resource::landing3, resource::landing4,
                                           resource::landing5};
  static constexpr int gameOverSound = resource::gameOver;
  static constexpr int rowsClearedSound = resource::rowsCleared;

  // Allocates the backdrop, builds the shade tables it draws with, then the colour ring
  // from shade65 and the shapes.
  GameState();
  GameState(const GameState&) = delete;
  GameState& operator=(const GameState&) = delete;

  // Tiles the stone texture (R,G,B) into backdrop and keeps the half-bright stone the
  // screens share as dimBackdrop. Called once at start-up; an empty texture leaves
  // backdrop black.
  void prepare(const Image& texture, SharedPicture halfBrightStone);
  // The same with a half-bright stone of its own, tiled from texture (a game on its own);
  // an empty texture leaves both black.
  void prepare(const Image& texture);
  // Starts a game at level 1..10 with the record to show; deals current, then next.
  // Called at start-up and by the frame loop whenever the menu starts a game.
  void newGame(int level, uint32_t record);
  // One frame of the rules with the milliseconds since the previous frame (not capped).
  // Returns Game to stay, Menu after "Main Menu", Scores once a finished game is dismissed.
  ScreenId update(InputMailbox& mailbox, int elapsedMs);
  // Paints the whole 320x240 B,G,R frame, background first. Writes only drawBoard.
  void render(uint8_t* pixels, RippleBackground& background, const Font& fontLarge,
              const Font& fontMedium, const Image maskFrames[8]);

  // Everything render draws from besides the water and the pictures made at start-up:
  // the frame loop draws and hands over a frame only when this or the water changed, so
  // whatever render comes to depend on belongs here too.
  struct Look {
    bool paused, gameOver, clearing;
    int32_t pauseSelection, level, clearFrame, fullRowCount;
    int32_t fullRows[4];
    uint32_t score, record;
    Piece current, next;
    int32_t board[boardCells];
    bool operator==(const Look&) const = default;
  };
  Look look() const;

  // Board and piece operations; each works on the piece and board it is given.
  // True when every occupied cell of the mask at (x, y) is in columns 0..9, not below
  // row 0 and on an empty board cell. Rows above the well are not checked: no piece
  // reaches above row 22.
  static bool fits(const PieceMask cells, const int32_t board[boardCells], int x, int y);
  // One column sideways when the piece fits there.
  static void moveLeft(Piece& piece, const int32_t board[boardCells]);
  static void moveRight(Piece& piece, const int32_t board[boardCells]);
  // Next rotation, trying the column offsets 0, +1, -1, +2, -2; unchanged when none fits.
  static void rotate(Piece& piece, const PieceMask shapes[28], const int32_t board[boardCells]);
  // What stepDown did: moved and still free, moved and now resting, or blocked (unchanged).
  enum StepResult : int32_t { StepFree = 0, StepResting = 1, StepBlocked = 2 };
  // One row down, reporting which of the three happened.
  static StepResult stepDown(Piece& piece, const int32_t board[boardCells]);
  // Writes the piece's hue under its occupied cells that lie inside the board.
  static void stamp(const Piece& piece, int32_t board[boardCells]);
  // Drops every row above row by one; row 24 becomes empty.
  static void removeRow(int32_t board[boardCells], int row);
  // Removes rows given in ascending order, the highest first so the others stay valid.
  static void removeRows(int32_t board[boardCells], const int32_t rows[], int count);
  // Draws hue, kind and rotation (in that order) and puts the lowest block on row 19.
  static void dealPiece(Piece& piece, const PieceMask shapes[28]);
  // The full-brightness colour of hue 0..1535 on the six-segment ring, packed B,G,R.
  static uint32_t hueColour(int h);

  // Fields read by the frame loop (level, score), the renderer and the tests; all owned here.
  std::unique_ptr<uint8_t[]> backdrop;   // stone texture tiled over the screen, B,G,R
  SharedPicture dimBackdrop;             // backdrop at half brightness (pause menu), shared
  int32_t width = platform::frameWidth;  // size of the frame and of both backdrops
  int32_t height = platform::frameHeight;
  bool paused = false;                     // the pause menu is shown
  int32_t pauseSelection = 0;              // 0 "Continue", 1 "Main Menu", 2 "Quit"
  int32_t board[boardCells];               // -1 empty, else the hue of the block; y*10 + x
  int32_t drawBoard[boardCells];           // render's scratch: board with the falling piece
  ShadeTable shade35{};                    // 0.35 of a sample: the backdrop under a block
  ShadeTable shade65{};                    // 0.65 of a sample: the colour ring's shades
  std::unique_ptr<uint32_t[]> colourRing;  // 3 shades per hue: dark, face, light, scaled 0.65
  PieceMask pieceShapes[28];               // kind k, rotation r at 4k + r
  int32_t level = 5;                       // 1..10, sets the gravity for the whole game
  uint32_t score = 0;                      // points of the running game
  uint32_t record = 0;                     // shown under "RECORD"; never raised by the game
  Piece current{};                         // the falling piece
  Piece next{};                            // dealt ahead, shown in the NEXT panel
  int32_t pausePressedItem = -1;           // pause item under the last press, -1 none
  int32_t dropTimer = 0;                   // ms towards the next row; since the lock if clearing
  bool fastDrop = false;                   // Down was pressed: 5 ms a row until the next piece
  bool clearing = false;                   // locked; waiting for the animation and the next piece
  bool gameOver = false;                   // row 19 stayed occupied after a lock
  int32_t fullRowCount = 0;                // full rows found at the last lock, 0..4
  int32_t fullRows[4] = {0, 0, 0, 0};      // those rows, ascending
  int32_t clearFrame = 0;                  // flash frame 0..7 over the clearing rows

 private:
  // The three ways through update, after the keys are taken: the game has ended, the
  // pause menu is open, or the game is played.
  ScreenId gameOverStep(InputMailbox& mailbox, const uint8_t* keys, uint32_t keyCount);
  ScreenId pauseStep(InputMailbox& mailbox, const uint8_t* keys, uint32_t keyCount);
  void playStep(InputMailbox& mailbox, const uint8_t* keys, uint32_t keyCount, int elapsedMs);
  // Steps current down once per whole interval in dropTimer; stops at the lock.
  void runGravity(int32_t interval);
  // Stamps current into the board, finds the full rows and starts the clear phase.
  void lockCurrent();
  // Waits out the flashes, removes the rows, then ends the game or deals the next piece.
  void runClearPhase();
  // Acts on a pause item chosen by Return or a click: returns Menu for "Main Menu".
  ScreenId choosePauseItem(int32_t item);

  // The parts of render, in the order it calls them: the pause menu alone; or the board
  // with the falling piece, the dimmed panels and their texts, the well with its flashes,
  // and the next piece.
  void renderPauseMenu(uint8_t* pixels, RippleBackground& background, const Font& fontLarge);
  void drawPanels(uint8_t* pixels, RippleBackground& background, const Font& fontLarge,
                  const Font& fontMedium);
  void drawWell(uint8_t* pixels, const Image maskFrames[8]);
  void drawNextPiece(uint8_t* pixels);
  // One bevelled 12x12 block of the hue with its lower-left corner at (x, y).
  void drawBlock(uint8_t* pixels, int x, int y, int32_t hue) const;
};
