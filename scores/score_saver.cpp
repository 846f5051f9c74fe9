#include "scores/score_saver.h"

#include <cstring>

#include "scores/score_journal.h"

ScoreSaver::ScoreSaver(bool onThread, bool checkSaves)
    : onThread_(onThread), checkSaves_(checkSaves) {}

ScoreSaver::~ScoreSaver() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    stopping_ = true;
    deadline_.cut(std::chrono::steady_clock::now());
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void ScoreSaver::request(const char* path, const HighScoreEntry entries[scoreEntryCount],
                         const std::vector<ScoreRecord>& records, const ScoreSaveBytes& bytes,
                         bool settle) {
  std::unique_lock<std::mutex> lock(mutex_);
  path_ = path;
  settle_ = settle_ || settle;
  std::memcpy(entries_, entries, sizeof entries_);
  records_ = records;
  bytes_ = bytes;
  pending_ = true;
  fresh_ = true;
  if (!onThread_) {
    attempt(lock);
    return;
  }
  // Started with the first save: most tables (tests, a session without a record) never
  // need a thread.
  if (!worker_.joinable() && !stopping_) worker_ = std::thread(&ScoreSaver::run, this);
  lock.unlock();
  wake_.notify_one();
}

void ScoreSaver::attempt(std::unique_lock<std::mutex>& lock) {
  // The save works on copies, so that a request arriving meanwhile only replaces the
  // next try's.
  Outcome result;
  std::memcpy(result.entries, entries_, sizeof result.entries);
  const std::vector<ScoreRecord> records = records_;
  const std::string path = path_;
  const ScoreSaveBytes bytes = bytes_;
  const bool settle = settle_;
  fresh_ = false;
  busy_ = true;
  // finish set the deadline of its own try already, and cuts the worker's.
  if (!stopping_) deadline_.restart(platform::SaveDeadline::usualWait);
  lock.unlock();
  const bool saved = saveScoreRecords(result.entries, records.data(), records.size(), path.c_str(),
                                      bytes, platform::writeAll, &deadline_);
  if (saved && settle) settleJournals(path, result.entries);
  lock.lock();
  busy_ = false;
  if (saved) {
    result.recordsWritten = records.size();
    outcome_ = result;
    outcomeReady_ = true;
    // A save asked for during this try still has to run: it may hold a newer record.
    if (!fresh_) pending_ = false;
    checkDue_ = checkSaves_;
    checkAt_ = std::chrono::steady_clock::now() + retryDelay;
  } else {
    retryAt_ = std::chrono::steady_clock::now() + retryDelay;
  }
  idle_.notify_all();
}

void ScoreSaver::check(std::unique_lock<std::mutex>& lock) {
  checkDue_ = false;
  const std::vector<ScoreRecord> records = records_;
  const std::string path = path_;
  busy_ = true;
  lock.unlock();
  HighScoreEntry stored[scoreEntryCount];
  const bool missing = readScoreFile(stored, path.c_str()) &&
                       mergeScoreRecords(stored, records.data(), records.size());
  lock.lock();
  busy_ = false;
  // Only a table that misses a record is written again: two copies that both checked a
  // table holding everything must not replace it with two saves that close once more.
  if (missing && !pending_) {
    pending_ = true;
    fresh_ = true;
  }
  idle_.notify_all();
}

bool ScoreSaver::saveDue(std::chrono::steady_clock::time_point now) const {
  return pending_ && (fresh_ || now >= retryAt_);
}

bool ScoreSaver::checkDueBy(std::chrono::steady_clock::time_point now) const {
  return !pending_ && checkDue_ && now >= checkAt_;
}

void ScoreSaver::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (stopping_) return;
    const auto now = std::chrono::steady_clock::now();
    if (saveDue(now)) {
      attempt(lock);
      continue;
    }
    if (checkDueBy(now)) {
      check(lock);
      continue;
    }
    if (pending_) {
      wake_.wait_until(lock, retryAt_);
    } else if (checkDue_) {
      wake_.wait_until(lock, checkAt_);
    } else {
      wake_.wait(lock);
    }
  }
}

bool ScoreSaver::takeOutcome(Outcome& outcome) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!onThread_) {
    const auto now = std::chrono::steady_clock::now();
    if (checkDueBy(now)) check(lock);
    if (saveDue(now)) attempt(lock);
  }
  if (!outcomeReady_) return false;
  outcome = outcome_;
  outcomeReady_ = false;
  return true;
}

bool ScoreSaver::finish(std::chrono::milliseconds budget) {
  const auto end = std::chrono::steady_clock::now() + budget;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    stopping_ = true;
    // A try under way (begun before, under the mutex) stops waiting by the end.
    deadline_.cut(end);
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  // The last try runs here, the worker gone: the game is ending and nothing waits on it.
  std::unique_lock<std::mutex> lock(mutex_);
  if (!pending_ && checkDue_) check(lock);
  const auto now = std::chrono::steady_clock::now();
  if (pending_ && now < end) {
    deadline_.restart(std::chrono::duration_cast<std::chrono::milliseconds>(end - now));
    attempt(lock);
  }
  return !pending_;
}

void ScoreSaver::waitUntilIdle() {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return !busy_ && !(pending_ && fresh_ && worker_.joinable()); });
}
