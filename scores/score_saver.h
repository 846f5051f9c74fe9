// Saves of the high-score table that never hold up the game thread: HighScoreTable hands
// each save to its ScoreSaver, whose worker thread waits for the lock and the disk, tries a
// failed save again after a short wait, and hands the merged table back. Where the build has
// no threads (platform::savesOnAThreadOfTheirOwn), the same saves run inline.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "scores/score_file.h"

class ScoreSaver {
 public:
  // What a finished save left: the table now under the name (the records merged into what
  // was on disk) and how many of the session's records, counted from the first, it holds.
  struct Outcome {
    HighScoreEntry entries[scoreEntryCount];
    size_t recordsWritten = 0;
  };

  // How long a failed save waits before it is tried again. Each try waits up to a few
  // seconds for the lock itself, so a lock held for long is looked at every few seconds.
  // Also how long after a save the table is read again, where saves are checked.
  static constexpr std::chrono::milliseconds retryDelay{1000};
  // How long the end of the game gives the saves, the one under way included, before what
  // is still unsaved goes to the journal: the window is gone by then, and the process must
  // end at once whatever holds the lock.
  static constexpr std::chrono::milliseconds endOfGameWait{400};

  // The worker starts with the first save; onThread false runs every save inline on the
  // caller's thread (the browser build, and tests of that path). checkSaves reads the table
  // again a while after each save and saves once more when a record of the session is
  // missing: another copy replaced it without having seen it (the browser's tabs).
  explicit ScoreSaver(bool onThread = platform::savesOnAThreadOfTheirOwn,
                      bool checkSaves = platform::savesMayBeReplacedUnseen);
  // Stops the worker without a last try (HighScoreTable calls finish first).
  ~ScoreSaver();
  ScoreSaver(const ScoreSaver&) = delete;
  ScoreSaver& operator=(const ScoreSaver&) = delete;

  // The game thread asks for a save of path: entries is the table as shown (it goes to disk
  // when the file holds no table), records every record of the session so far, bytes the
  // key and filler drawn for this save. Replaces a save still waiting to start or to be
  // tried again: the records are the session's, so the newer save covers the older.
  // settle: the records came from a journal too, which a successful save then removes
  // (settleJournals, on the worker).
  void request(const char* path, const HighScoreEntry entries[scoreEntryCount],
               const std::vector<ScoreRecord>& records, const ScoreSaveBytes& bytes,
               bool settle = false);
  // The game thread, every frame of the table: the outcome of the latest successful save,
  // once; false when there is no new one. Inline, a failed save whose wait is over is
  // tried again here, and a save whose check is due is checked.
  bool takeOutcome(Outcome& outcome);
  // The game ends: cuts the wait of the save under way to within budget, tries once more
  // in what is left of it when a save has still not succeeded, and stops the worker. True
  // when no save is left undone. Never takes much longer than budget, whatever holds the
  // lock: only a disk that hangs on a write can hold it up.
  bool finish(std::chrono::milliseconds budget = endOfGameWait);
  // Tests: waits until no save is under way and none is due before its retry.
  void waitUntilIdle();

 private:
  // One try of the save asked for; the lock is not held while it runs.
  void attempt(std::unique_lock<std::mutex>& lock);
  // Reads the table saved last and asks for the save again when merging the session's
  // records would change it; the lock is not held while it reads.
  void check(std::unique_lock<std::mutex>& lock);
  // Whether a save asked for (new, or failed and past its wait) is to be tried now, and
  // whether the last save's check is; mutex_ held.
  bool saveDue(std::chrono::steady_clock::time_point now) const;
  bool checkDueBy(std::chrono::steady_clock::time_point now) const;
  void run();

  const bool onThread_;
  const bool checkSaves_;
  std::mutex mutex_;
  std::condition_variable wake_;  // the worker: a new save, or the end
  std::condition_variable idle_;  // waitUntilIdle and finish: a try ended
  std::thread worker_;
  // The save asked for, guarded by mutex_.
  std::string path_;
  HighScoreEntry entries_[scoreEntryCount];
  std::vector<ScoreRecord> records_;
  ScoreSaveBytes bytes_{};
  bool settle_ = false;
  // Ends the waits of the try under way: restarted by each try, cut by finish.
  platform::SaveDeadline deadline_;
  bool pending_ = false;   // a save asked for has not succeeded yet
  bool fresh_ = false;     // asked for since the last try began: due at once
  bool busy_ = false;      // a try is under way
  bool stopping_ = false;  // finish: the worker ends after its try
  std::chrono::steady_clock::time_point retryAt_{};
  bool checkDue_ = false;  // checkSaves: the last successful save is to be read again
  std::chrono::steady_clock::time_point checkAt_{};
  Outcome outcome_;
  bool outcomeReady_ = false;
};
