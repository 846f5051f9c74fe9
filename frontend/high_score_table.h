// The high-score screen: the five best scores of each of the ten starting levels, shown
// one level at a time, with name entry for a new record. The game thread owns the one
// HighScoreTable: it asks it for a level's record, opens it from the menu (showLevel) or
// after a game (submit), and calls update and render while it is the active screen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effects/ripple.h"
#include "imaging/compositing.h"
#include "imaging/font.h"
#include "imaging/image.h"
#include "platform/platform.h"
#include "scores/score_file.h"
#include "scores/score_store.h"
#include "screen/input_mailbox.h"
#include "screen/screen.h"

// The level in the title, indexed by level, without padding.
extern const char* const levelText[11];

// The file the table lives in, in the working directory.
inline constexpr char scoreFileName[] = "hiscores";

class HighScoreTable {
 public:
  // Every name empty, its other 24 bytes random (drawn entry after entry) so that the
  // file shows no pattern after a name's end. Scores are set by load, which the game
  // thread calls next; the background by prepare.
  HighScoreTable();
  HighScoreTable(const HighScoreTable&) = delete;
  HighScoreTable& operator=(const HighScoreTable&) = delete;

  // Start-up, once: background becomes the half-bright stone the screens share.
  void prepare(SharedPicture halfBrightStone);
  // The same with a half-bright stone of its own, tiled from texture (a table on its own).
  void prepare(const Image& texture);
  // Replaces the table with the file at path, as the store reads it (ScoreStore::read, with
  // this session's records and, the first time, a journal's). Start-up calls it with
  // "hiscores".
  void load(const char* path);
  // The best score of a level (1..10; the operations taking a level treat one outside that
  // range as the nearest): the record a new game has to beat.
  uint32_t topScore(int level) const;
  // Opened from the menu: shows level's five places as "hiscores" holds them.
  void showLevel(int level);
  // A finished game. Scores when the score beats the level's fifth place (name entry opens
  // on its new place), Menu otherwise (the game thread then does not reset the menu).
  ScreenId submit(int level, uint32_t score);
  // One frame: name entry while editing, otherwise any key or click returns Menu.
  ScreenId update(InputMailbox& mailbox, int elapsedMs);
  // Paints the whole frame (320x240, B,G,R, bottom-up); fontLarge has 11x22 cells.
  void render(uint8_t* pixels, RippleBackground& ripple, const Font& fontLarge);
  // Keeps the entry at editPlace of shownLevel as a record of the session and hands a save
  // of path to the saver (update saves to "hiscores" when a name is entered): off the game
  // thread, the session's records are merged into the table on disk and written. Draws the
  // save's key and filler here. Returns at once; update takes the merged table in once the
  // save is done, so a record another running game saved meanwhile is shown and kept.
  void save(const char* path);
  // Takes in the table of a save that has finished (not while a name is typed); update,
  // showLevel and submit call it, tests too after waitForSaves.
  void takeSavedTable();
  // Tests: waits until no save is under way or due at once, then takes its table in.
  void waitForSaves();
  // Records of the session that no save has written yet.
  size_t unwrittenRecords() const { return store.unwrittenRecords(); }

  // Everything render draws from besides the water and the background (the blinking
  // cursor is part of the name): the frame loop draws a frame only when it changed.
  struct Look {
    int32_t shownLevel;
    uint8_t names[5][scoreNameBytes];
    uint32_t scores[5];
    bool operator==(const Look&) const = default;
  };
  Look look() const;

  // The picture the water refracts, 320x240 B,G,R bottom-up: the half-bright stone,
  // shared with the other screens and set by prepare; never written.
  SharedPicture background;
  int32_t width = platform::frameWidth;
  int32_t height = platform::frameHeight;
  int32_t shownLevel = 1;                   // the level (1..10) shown and edited
  HighScoreEntry entries[scoreEntryCount];  // index 5 * (level - 1) + place, place 0 best
  bool editing = false;                     // a name is being typed
  int32_t editPlace = 0;                    // the place (0..4) whose name is typed
  int32_t maxNameLength = 0;                // 18 minus the digits of the new score
  int32_t cursor = 0;                       // characters typed; where the next one goes
  int32_t blinkTime = 0;                    // ms since the last keystroke, modulo 600

 private:
  // The file behind the table, the session's records and their saves. Its end (shutDown)
  // tries an unwritten record once more and keeps it in the journal otherwise.
  ScoreStore store;
  // The entry of a place (0..4) of a level; a level outside 1..10 counts as the nearest.
  HighScoreEntry& entry(int level, int place);
};
