// The main menu: "New Game", the starting level, "High Scores", "Quit" and the web link,
// driven by keyboard and mouse at once. The game thread owns the one MainMenu, calls
// update every frame while the menu is active and render when it stays, and reads level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "effects/ripple.h"
#include "imaging/compositing.h"
#include "imaging/font.h"
#include "imaging/image.h"
#include "platform/platform.h"
#include "screen/input_mailbox.h"
#include "screen/mouse.h"
#include "screen/screen.h"

// A process-wide timer for short lights (the menu's level arrows), on the game's clock.
// restart starts it; afterwards it answers true once, on the first call at least
// durationMs later, and false on every other call. Reports nothing before a first restart.
bool oneShotTimer(uint32_t durationMs, bool restart);

// The level as the menu shows it, indexed by level: digits right-aligned in two cells.
extern const char* const menuLevelText[11];
// The credit drawn beside the title in the small font (at most 25 characters fit).
inline constexpr char creditLine[] = "(c) 2026 the Quobex team";
// The address the link opens and shows; its underline and hit area follow its length.
inline constexpr char webAddress[] = "https://quobex2.org/";
constexpr size_t webAddressLength = sizeof webAddress - 1;

// The highlighted row (MainMenu::selectedItem).
enum MenuItem : int32_t { ItemNewGame = 0, ItemLevel = 1, ItemHighScores = 2, ItemQuit = 3 };
// Which of the level row's arrows is lit (MainMenu::arrowLit).
enum ArrowLight : int32_t { ArrowsDark = 0, RightArrowLit = 1, LeftArrowLit = 2 };
// Where a left-button press landed (MainMenu::pressedItem); the "Level" label is no target.
enum MenuTarget : int32_t {
  TargetNone = -1,
  TargetNewGame = 0,
  TargetLeftArrow = 1,
  TargetRightArrow = 2,
  TargetHighScores = 3,
  TargetQuit = 4,
  TargetWebLink = 5,
};

// The link spans its drawn text (6-pixel cells from x 182) with 3 pixels of slack on the left
// and 2 on the right: x 179..303 for a 20-character address.
constexpr HitArea webLinkArea{179, 182 + 6 * static_cast<int32_t>(webAddressLength) + 1, 213, 229};

// The elements of the menu that answer the mouse, in the order the table lists them.
enum MenuElementId : int32_t {
  ElementNewGame,
  ElementLevel,
  ElementLeftArrow,
  ElementRightArrow,
  ElementHighScores,
  ElementQuit,
  ElementWebLink,
  menuElementCount
};
// One such element: what render draws and where, and what update does with the mouse over
// it. Texts are drawn with their lower-left corner at (x, y) in frame coordinates (y up
// from the bottom row); the box is in window coordinates (y down), as the mouse reports.
// A box covers the cells of its text and reaches at most three pixels past them; the
// level row's boxes (the label with its digits, and the two arrows) span that row's cells.
struct MenuElement {
  const char* text;  // null for the arrows, which are icons drawn at (x, y)
  int32_t x, y;
  HitArea box;
  int32_t hoverItem;   // the MenuItem a move over the box selects; -1: none
  int32_t hoverArrow;  // the ArrowLight a move over the box sets; -1: left as it is
  int32_t target;      // the MenuTarget a click on the box is; TargetNone: not clickable
};
// The menu's rows top to bottom, then the link, indexed by MenuElementId.
inline constexpr MenuElement menuLayout[menuElementCount] = {
    {"New Game", 70, 150, {70, 158, 68, 89}, ItemNewGame, -1, TargetNewGame},
    {"Level", 70, 120, {70, 158, 98, 119}, ItemLevel, ArrowsDark, TargetNone},
    {nullptr, 161, 127, {159, 171, 98, 119}, ItemLevel, LeftArrowLit, TargetLeftArrow},
    {nullptr, 173, 127, {172, 184, 98, 119}, ItemLevel, RightArrowLit, TargetRightArrow},
    {"High Scores", 70, 90, {70, 190, 128, 149}, ItemHighScores, -1, TargetHighScores},
    {"Quit", 70, 60, {70, 113, 158, 179}, ItemQuit, -1, TargetQuit},
    {webAddress, 182, 12, webLinkArea, -1, -1, TargetWebLink},
};
// Where the level (menuLevelText, two cells) stands on the level row: cells 6 and 7
// counted from the label's first as 0, so inside the label's box.
constexpr int32_t levelDigitsX = 136;

class MainMenu {
 public:
  // Selection on "New Game", level 5; the background comes with prepare.
  MainMenu();
  MainMenu(const MainMenu&) = delete;
  MainMenu& operator=(const MainMenu&) = delete;

  // Start-up, once: background becomes the half-bright stone the screens share.
  void prepare(SharedPicture halfBrightStone);
  // The same with a half-bright stone of its own, tiled from texture (a menu on its own).
  void prepare(const Image& texture);
  // The game thread calls it when the game or the high-score screen returns to the menu.
  // level and handCursor keep their values.
  void reset();
  // One frame of input. Menu: stay; Game: start a game at level; Scores: show the table
  // of level. "Quit" posts the quit request and stays.
  ScreenId update(InputMailbox& mailbox);
  // Paints the whole frame (320x240, B,G,R, bottom-up): background through the ripples,
  // then the rows lit or dim. fontLarge has 11x22 cells, fontSmall 6x12.
  void render(uint8_t* pixels, RippleBackground& ripple, const Font& fontLarge,
              const Font& fontSmall);
  // Switches the window's cursor to the hand or back to the arrow and remembers which.
  void setHandCursor(bool hand);

  // Everything render draws from besides the water and the pictures fixed at start-up:
  // two frames with equal looks over the same water are the same picture, so the frame
  // loop draws and hands over a frame only when the look or the water changed. Whatever
  // render comes to depend on belongs here too.
  struct Look {
    int32_t selectedItem, arrowLit, level;
    bool handCursor;
    bool operator==(const Look&) const = default;
  };
  Look look() const { return {selectedItem, arrowLit, level, handCursor}; }

  // The picture the water refracts, 320x240 B,G,R bottom-up: the half-bright stone,
  // shared with the other screens and set by prepare; never written.
  SharedPicture background;
  int32_t width = platform::frameWidth;
  int32_t height = platform::frameHeight;
  int32_t selectedItem = ItemNewGame;  // a MenuItem
  int32_t arrowLit = ArrowsDark;       // an ArrowLight
  int32_t level = 5;                   // the starting level, 1..10; the game thread reads it
  bool handCursor = false;             // the window's cursor is the hand
  int32_t pressedItem = TargetNone;    // a MenuTarget; TargetNone when no press is pending

 private:
  // The three parts of update, in its order: the keys (Game or Scores leave the menu at
  // once), a pointer move (selection, arrows, cursor), and a click on a target.
  ScreenId applyKeys(const uint8_t* keys, uint32_t keyCount);
  void applyMove(int32_t x, int32_t y);
  ScreenId applyClick(int32_t target);
};
