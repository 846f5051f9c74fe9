// What the high-score screen needs of the store between frames: the table as the file and
// this session hold it, the session's records, the saver that writes them, and the journal
// they go to when the game ends before a save could write them. HighScoreTable owns one and
// calls it on the game thread; the saver's worker does the waiting.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/files.h"
#include "scores/score_file.h"
#include "scores/score_saver.h"

class ScoreStore {
 public:
  ScoreStore() = default;
  // The game ends: a record of the session that no save has written yet is tried once
  // more, within ScoreSaver::endOfGameWait, and one still unwritten then goes to the
  // journal (scores/score_journal.h), which one line on stderr names with the table;
  // without a journal the line names the table alone.
  ~ScoreStore();
  ScoreStore(const ScoreStore&) = delete;
  ScoreStore& operator=(const ScoreStore&) = delete;

  // Puts the table at path into entries. A file that cannot be read (missing, refused, held
  // by another program) leaves the last table read or saved in this session, or empties
  // every place (first name byte 0, score 0) when there was none. The session's records are
  // merged in, written or not. The first read also takes in the records a journal of path
  // kept from an earlier game: they count as this session's from then on, and a save of
  // them starts at once (its key and filler from the system's random source, so that the
  // game's draws stay as they were). HighScoreTable::load.
  void read(const char* path, HighScoreEntry entries[scoreEntryCount]);
  // Keeps entry at level as a record of the session and hands a save of path to the saver,
  // entries being the table as shown; draws the save's key and filler here. Returns at once.
  void save(const char* path, int level, const HighScoreEntry& entry,
            const HighScoreEntry entries[scoreEntryCount]);
  // The table of a save that has finished, into entries, with the records entered after
  // that save began merged in; false, entries untouched, when no save has finished since.
  bool takeSaved(HighScoreEntry entries[scoreEntryCount]);
  // Tests: waits until no save is under way or due at once.
  void waitUntilIdle() { saver.waitUntilIdle(); }
  // Records of the session that no save has written yet.
  size_t unwrittenRecords() const { return sessionRecords.size() - writtenRecords; }

 private:
  // Every record entered in this session, in order, and how many of them, from the first,
  // a save has written; the saver whose worker writes them; the file they go to, its name
  // made full at each save.
  std::vector<ScoreRecord> sessionRecords;
  size_t writtenRecords = 0;
  ScoreSaver saver;
  std::string savedPath;
  bool journalsRead = false;    // the first read looked for a journal
  bool settleJournals = false;  // records came from a journal: saves remove it
  // The last table read from the file or saved to it, without the session's records.
  HighScoreEntry known[scoreEntryCount];
  bool anyKnown = false;
};
