#include "frontend/high_score_table.h"

#include <cstdio>
#include <cstring>
#include <random>
#include <utility>

#include "imaging/compositing.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "scores/score_journal.h"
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

// A save's key and filler from the system's random source, for a save the player did not
// ask for (the journal's records at start-up): the game's generator must draw the same
// numbers whether an earlier game left a journal or not.
ScoreSaveBytes systemSaveBytes() {
  std::random_device source;
  ScoreSaveBytes bytes;
  for (uint8_t& b : bytes.key) b = static_cast<uint8_t>(source());
  for (uint8_t& b : bytes.filler) b = static_cast<uint8_t>(source());
  return bytes;
}

}  // namespace

HighScoreTable::HighScoreTable() {
  for (HighScoreEntry& e : entries) {
    e.name[0] = 0;
    for (int i = 1; i < scoreNameBytes; ++i) e.name[i] = static_cast<uint8_t>(randomBelow(256));
    e.score = 0;
  }
}

HighScoreTable::~HighScoreTable() {
  if (sessionRecords.empty()) return;
  if (saver.finish()) return;
  editing = false;  // a name still being typed is no record yet
  takeSavedTable();
  const size_t left = unwrittenRecords();
  if (left == 0) return;
  const std::vector<ScoreRecord> waiting(
      sessionRecords.begin() + static_cast<std::ptrdiff_t>(writtenRecords), sessionRecords.end());
  const std::string journal = keepInJournal(savedPath, waiting);
  // The full names, so that the player knows which files to look at (the game may have
  // been started from anywhere).
  if (journal.empty()) {
    std::fprintf(stderr, "quobex2: %zu high-score record%s of this game could not be saved to %s\n",
                 left, left == 1 ? "" : "s", savedPath.c_str());
  } else {
    std::fprintf(stderr,
                 "quobex2: %zu high-score record%s of this game could not be saved to %s yet; "
                 "kept in %s for the next start\n",
                 left, left == 1 ? "" : "s", savedPath.c_str(), journal.c_str());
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

void HighScoreTable::load(const char* path) {
  if (readScoreFile(entries, path)) {
    std::memcpy(known, entries, sizeof known);
    anyKnown = true;
  } else if (anyKnown) {
    // Another program holding the file (Windows refuses a read then) or a save of another
    // game under way: the older places are still what is known of them.
    std::memcpy(entries, known, sizeof entries);
  } else {
    for (HighScoreEntry& e : entries) {
      e.name[0] = 0;
      e.score = 0;
    }
  }
  // A record of this session that is not on disk yet (or was lost there) is still shown.
  mergeScoreRecords(entries, sessionRecords.data(), sessionRecords.size());
  if (journalsRead) return;
  journalsRead = true;
  const std::string full = platform::absolutePath(path);
  if (!readJournals(full, sessionRecords) || sessionRecords.empty()) return;
  mergeScoreRecords(entries, sessionRecords.data(), sessionRecords.size());
  savedPath = full;
  settleJournals = true;
  saver.request(savedPath.c_str(), entries, sessionRecords, systemSaveBytes(), true);
}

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
        edited.name[cursor] = 0;
        for (int b = cursor + 1; b < scoreNameBytes; ++b)
          edited.name[b] = static_cast<uint8_t>(randomBelow(256));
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
  sessionRecords.push_back({shownLevel, entry(shownLevel, editPlace)});
  // The name is made full now: a retry, or the last try at the end, goes to the file the
  // player saw saved to, whatever the working directory is by then.
  savedPath = platform::absolutePath(path);
  saver.request(savedPath.c_str(), entries, sessionRecords, drawScoreSaveBytes(), settleJournals);
}

void HighScoreTable::takeSavedTable() {
  // A table taken in while a name is typed would overwrite the name; the save at the end
  // of the entry brings a newer one.
  if (editing) return;
  ScoreSaver::Outcome outcome;
  if (!saver.takeOutcome(outcome)) return;
  if (outcome.recordsWritten > writtenRecords) writtenRecords = outcome.recordsWritten;
  std::memcpy(entries, outcome.entries, sizeof entries);
  std::memcpy(known, outcome.entries, sizeof known);
  anyKnown = true;
  // The save merged the records it was given; those entered after it began are shown
  // until their own save is done.
  const size_t saved = outcome.recordsWritten < sessionRecords.size() ? outcome.recordsWritten
                                                                      : sessionRecords.size();
  mergeScoreRecords(entries, sessionRecords.data() + saved, sessionRecords.size() - saved);
}

void HighScoreTable::waitForSaves() {
  saver.waitUntilIdle();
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
