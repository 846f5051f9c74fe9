#include "frontend/high_score_table.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "imaging/compositing.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "screen/mouse.h"
#include "screen/window_buttons.h"

const char* const levelText[11] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};

namespace {

constexpr int places = 5;
constexpr int blinkPeriodMs = 600;
constexpr int blinkOnMs = 300;
// Cells in a line of the table; the score ends in the last one.
constexpr int lineCells = 22;

// Levels come from the menu (1..10); anything else would index past the table.
int clampLevel(int level) { return level < 1 ? 1 : (level > 10 ? 10 : level); }

// A typed name ends at cursor; the bytes after it are drawn anew, so that the file shows
// no pattern after a name's end.
void endName(HighScoreEntry& edited, int cursor) {
  edited.name[cursor] = 0;
  for (int b = cursor + 1; b < scoreNameBytes; ++b)
    edited.name[b] = static_cast<uint8_t>(randomBelow(256));
}

}  // namespace

HighScoreTable::HighScoreTable() {
  for (HighScoreEntry& e : entries) {
    e.name[0] = 0;
    for (int i = 1; i < scoreNameBytes; ++i) e.name[i] = static_cast<uint8_t>(randomBelow(256));
    e.score = 0;
  }
}

HighScoreEntry& HighScoreTable::entry(int level, int place) {
  return entries[places * (clampLevel(level) - 1) + place];
}

void HighScoreTable::prepare(SharedPicture halfBrightStone) {
  background = std::move(halfBrightStone);
}

void HighScoreTable::prepare(const Image& texture) {
  prepare(
      makeHalfBrightStone(static_cast<unsigned>(width), static_cast<unsigned>(height), texture));
}

void HighScoreTable::load(const char* path) { store.read(path, entries); }

uint32_t HighScoreTable::topScore(int level) const {
  return entries[places * (clampLevel(level) - 1)].score;
}

void HighScoreTable::showLevel(int level) {
  takeSavedTable();
  editing = false;
  shownLevel = clampLevel(level);
  load(scoreFileName);
}

ScreenId HighScoreTable::submit(int level, uint32_t score) {
  takeSavedTable();
  blinkTime = 0;
  shownLevel = clampLevel(level);
  editing = false;
  cursor = 0;
  char digits[16];
  maxNameLength = 18 - std::snprintf(digits, sizeof digits, "%u", score);

  const int place = makeRoomForScore(&entry(shownLevel, 0), score);
  if (place < 0) return ScreenId::Menu;

  editing = true;
  editPlace = place;
  HighScoreEntry& placed = entry(shownLevel, editPlace);
  placed.name[0] = 0;
  placed.score = score;
  return ScreenId::Scores;
}

ScreenId HighScoreTable::update(InputMailbox& mailbox, int elapsedMs) {
  takeSavedTable();
  if (takeButtonEvents(mailbox).released && !editing) return ScreenId::Menu;

  // Only the phase within the blink period is ever looked at, so keep the count reduced:
  // a screen left open for weeks must not overflow it.
  const int64_t blink = (static_cast<int64_t>(blinkTime) + elapsedMs) % blinkPeriodMs;
  blinkTime = static_cast<int32_t>(blink < 0 ? blink + blinkPeriodMs : blink);

  const uint8_t* keys;
  const uint32_t keyCount = mailbox.takeKeys(keys);
  const uint8_t* chars;
  const uint32_t charCount = mailbox.takeChars(chars);

  HighScoreEntry& edited = entry(shownLevel, editPlace);
  // Characters first: the control characters that Back, Return and Escape also produce
  // fall below 32 and are dropped here; the keys themselves act below.
  for (uint32_t i = 0; i < charCount && editing; ++i) {
    blinkTime = 0;
    if (chars[i] >= 32 && cursor < maxNameLength) edited.name[cursor++] = chars[i];
  }

  for (uint32_t i = 0; i < keyCount; ++i) {
    if (!editing) return ScreenId::Menu;
    blinkTime = 0;
    switch (keys[i]) {
      case platform::vk::Back:
      case platform::vk::Left:
      case platform::vk::Delete:
        if (cursor > 0) --cursor;
        break;
      case platform::vk::Right:
        if (cursor < maxNameLength) edited.name[cursor++] = ' ';
        break;
      case platform::vk::Return:
      case platform::vk::Escape:
        editing = false;
        endName(edited, cursor);
        save(scoreFileName);
        break;
      default: break;
    }
  }
  if (!editing) return ScreenId::Scores;

  edited.name[cursor] = blinkTime < blinkOnMs ? '_' : ' ';
  edited.name[cursor + 1] = 0;
  return ScreenId::Scores;
}

void HighScoreTable::render(uint8_t* pixels, RippleBackground& ripple, const Font& fontLarge) {
  const auto text = [&](const char* s, int x, int y) {
    fontLarge.drawText(s, x, y, pixels, width, height, 3, blendScreen);
  };

  ripple.paint(pixels, background.get());
  drawWindowButtons(pixels, width, height);
  text("Level    - High Scores", 40, 180);
  text("______________________", 40, 180);
  text(levelText[shownLevel], 106, 180);

  for (int p = 0; p < places; ++p) {
    // A name of 25 non-zero bytes has no terminator of its own.
    char name[scoreNameBytes + 1];
    std::memcpy(name, entry(shownLevel, p).name, scoreNameBytes);
    name[scoreNameBytes] = 0;
    // "5. " + 25 name bytes + 35 spaces + terminator fits in 64.
    char line[64];
    std::snprintf(line, sizeof line, "%d. %s                                   ", p + 1, name);
    char score[16];
    const int digits = std::snprintf(score, sizeof score, "%u", entry(shownLevel, p).score);
    std::memcpy(line + lineCells - digits, score, static_cast<size_t>(digits) + 1);
    text(line, 40, 150 - 30 * p);
  }
}

void HighScoreTable::save(const char* path) {
  store.save(path, shownLevel, entry(shownLevel, editPlace), entries);
}

void HighScoreTable::takeSavedTable() {
  // A table taken in while a name is typed would overwrite the name; the save at the end
  // of the entry brings a newer one.
  if (!editing) store.takeSaved(entries);
}

void HighScoreTable::waitForSaves() {
  store.waitUntilIdle();
  takeSavedTable();
}

HighScoreTable::Look HighScoreTable::look() const {
  Look look{};
  look.shownLevel = shownLevel;
  for (int p = 0; p < places; ++p) {
    const HighScoreEntry& shown = entries[places * (clampLevel(shownLevel) - 1) + p];
    std::memcpy(look.names[p], shown.name, scoreNameBytes);
    look.scores[p] = shown.score;
  }
  return look;
}
