#include "scores/score_store.h"

#include <cstdio>
#include <cstring>
#include <random>

#include "scores/score_journal.h"

namespace {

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

ScoreStore::~ScoreStore() {
  if (sessionRecords.empty()) return;
  if (saver.finish()) return;
  HighScoreEntry saved[scoreEntryCount];
  takeSaved(saved);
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

void ScoreStore::read(const char* path, HighScoreEntry entries[scoreEntryCount]) {
  if (readScoreFile(entries, path)) {
    std::memcpy(known, entries, sizeof known);
    anyKnown = true;
  } else if (anyKnown) {
    // Another program holding the file (Windows refuses a read then) or a save of another
    // game under way: the older places are still what is known of them.
    std::memcpy(entries, known, sizeof known);
  } else {
    for (int e = 0; e < scoreEntryCount; ++e) {
      entries[e].name[0] = 0;
      entries[e].score = 0;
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

void ScoreStore::save(const char* path, int level, const HighScoreEntry& entry,
                      const HighScoreEntry entries[scoreEntryCount]) {
  sessionRecords.push_back({level, entry});
  // The name is made full now: a retry, or the last try at the end, goes to the file the
  // player saw saved to, whatever the working directory is by then.
  savedPath = platform::absolutePath(path);
  saver.request(savedPath.c_str(), entries, sessionRecords, drawScoreSaveBytes(), settleJournals);
}

bool ScoreStore::takeSaved(HighScoreEntry entries[scoreEntryCount]) {
  ScoreSaver::Outcome outcome;
  if (!saver.takeOutcome(outcome)) return false;
  if (outcome.recordsWritten > writtenRecords) writtenRecords = outcome.recordsWritten;
  std::memcpy(entries, outcome.entries, sizeof outcome.entries);
  std::memcpy(known, outcome.entries, sizeof known);
  anyKnown = true;
  // The save merged the records it was given; those entered after it began are shown
  // until their own save is done.
  const size_t saved = outcome.recordsWritten < sessionRecords.size() ? outcome.recordsWritten
                                                                      : sessionRecords.size();
  mergeScoreRecords(entries, sessionRecords.data() + saved, sessionRecords.size() - saved);
  return true;
}
