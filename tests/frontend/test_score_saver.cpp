// Saves off the game thread (ScoreSaver, HighScoreTable) against real files and real locks
// held by another process: the game thread never waits, a save that cannot happen now is
// tried again until it can, every record of the session stays on screen and is merged, and
// the end of the game says which file still misses a record. Also run under TSan.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "frontend/high_score_table.h"
#include "frontend_fixture.h"
#include "score_test_support.h"
#include "scores/score_file.h"
#include "scores/score_journal.h"
#include "scores/score_saver.h"
#include "tests/score_saves.h"
#include "tests/stderr_capture.h"

namespace {

namespace fs = std::filesystem;

// A record with this file's tail byte after the name.
HighScoreEntry named(const std::string& name, uint32_t score) { return ::named(name, score, 0x33); }

std::vector<std::string> onDisk(int level) {
  HighScoreEntry table[scoreEntryCount];
  if (!readScoreFile(table, "hiscores")) return {"(no table)"};
  return placesOf(table, level);
}

// Another program holding the save lock on "hiscores" (flock, as another copy of the game
// or `flock hiscores sleep` would) until release.
class LockHolder {
 public:
  LockHolder() {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(release_) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::alarm(120);
      const int fd = ::open("hiscores", O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
      const char ok = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
      (void)!::write(ready[1], &ok, 1);
      char byte;
      ::close(release_[1]);
      (void)!::read(release_[0], &byte, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release_[0]);
    char ok = 'n';
    locked_ = ::read(ready[0], &ok, 1) == 1 && ok == 'y';
    ::close(ready[0]);
  }
  ~LockHolder() { release(); }
  bool locked() const { return locked_; }
  // Whether the holder still runs: it holds the lock until release.
  bool holding() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }
  void release() {
    if (pid_ <= 0) return;
    ::close(release_[1]);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_[2] = {-1, -1};
  bool locked_ = false;
};

class ScoreSaverTest : public FrontendTest {
 protected:
  // Plays a finished game at level with score and types name, ending with Return.
  void enterRecord(HighScoreTable& table, int level, uint32_t score, const char* name) {
    ASSERT_EQ(table.submit(level, score), ScreenId::Scores);
    type(mailbox, name);
    press(mailbox, platform::vk::Return);
    ASSERT_EQ(table.update(mailbox, 16), ScreenId::Scores);
    ASSERT_FALSE(table.editing);
  }
  // The table as the game reads it from "hiscores"; the test ends the game by resetting it.
  static std::unique_ptr<HighScoreTable> loadedTable() {
    auto table = std::make_unique<HighScoreTable>();
    table->load("hiscores");
    return table;
  }
  InputMailbox mailbox;
};

// The lock held by another program while a record is entered: the entry returns at once
// (the holder still holds the lock when update is back), a key pressed meanwhile acts on
// the table it was pressed on, reopening High Scores shows the record, and once the lock
// is free the record reaches the disk without another save, merged with what another game
// had saved.
TEST_F(ScoreSaverTest, HeldLockDelaysTheSaveButNotTheGame) {
  HighScoreEntry other[scoreEntryCount] = {};
  other[0] = named("Other", 900);
  ASSERT_TRUE(writeScoreFile(other, "hiscores"));
  HighScoreTable table;
  table.load("hiscores");
  LockHolder holder;
  ASSERT_TRUE(holder.locked());

  enterRecord(table, 1, 500, "Held");
  EXPECT_TRUE(holder.holding());
  EXPECT_EQ(placesOf(table.entries, 1),
            (std::vector<std::string>{"Other:900", "Held:500", ":0", ":0", ":0"}));
  // Down leaves the table it was pressed on, the save still waiting.
  press(mailbox, platform::vk::Down);
  EXPECT_EQ(table.update(mailbox, 16), ScreenId::Menu);
  // High Scores again from the menu: the file does not have it, the screen does.
  table.showLevel(1);
  EXPECT_EQ(onDisk(1), (std::vector<std::string>{"Other:900", ":0", ":0", ":0", ":0"}));
  EXPECT_EQ(placesOf(table.entries, 1),
            (std::vector<std::string>{"Other:900", "Held:500", ":0", ":0", ":0"}));
  EXPECT_EQ(table.unwrittenRecords(), 1u);

  holder.release();
  // No further save is asked for: the retry writes it.
  for (int i = 0; i < 200 && table.unwrittenRecords() > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    table.update(mailbox, 16);
  }
  EXPECT_EQ(table.unwrittenRecords(), 0u);
  EXPECT_EQ(onDisk(1), (std::vector<std::string>{"Other:900", "Held:500", ":0", ":0", ":0"}));
  EXPECT_EQ(listing(), std::vector<std::string>{"hiscores"});
}

// The reported loss: a save skipped under a held lock, then a second record saved once the
// lock is free. Both records end on disk; a third game's record saved in between stays.
TEST_F(ScoreSaverTest, SkippedSaveIsWrittenWithTheNextOne) {
  HighScoreTable table;
  table.load("hiscores");
  {
    LockHolder holder;
    ASSERT_TRUE(holder.locked());
    enterRecord(table, 1, 20, "Held");
    HighScoreEntry shown[scoreEntryCount];
    std::memcpy(shown, table.entries, sizeof shown);
    EXPECT_EQ(placesOf(shown, 1)[0], "Held:20");
  }
  // Another game saved meanwhile (its own table, without ours).
  HighScoreEntry third[scoreEntryCount] = {};
  third[0] = named("Third", 15);
  HighScoreEntry merged[scoreEntryCount];
  std::memcpy(merged, third, sizeof merged);
  const ScoreRecord thirdRecord{1, third[0]};
  ScoreSaveBytes bytes{};
  ASSERT_TRUE(saveScoreRecords(merged, &thirdRecord, 1, "hiscores", bytes));

  press(mailbox, platform::vk::Down);
  table.update(mailbox, 16);
  table.showLevel(1);
  enterRecord(table, 1, 10, "Free");
  table.waitForSaves();
  EXPECT_EQ(table.unwrittenRecords(), 0u);
  const std::vector<std::string> expected{"Held:20", "Third:15", "Free:10", ":0", ":0"};
  EXPECT_EQ(onDisk(1), expected);
  EXPECT_EQ(placesOf(table.entries, 1), expected);
}

// A lock never released: both records of the session stay on screen through every read,
// the end of the game (the save under way cut short) keeps them in the journal beside the
// table and names both files in one line, and the next start, the lock gone, writes them
// into the table, merged with what another game saved meanwhile, and removes the journal.
TEST_F(ScoreSaverTest, LockNeverReleasedKeepsTheRecordsForTheNextStart) {
  LockHolder holder;
  ASSERT_TRUE(holder.locked());
  auto table = loadedTable();
  enterRecord(*table, 2, 300, "First");
  press(mailbox, platform::vk::Down);
  table->update(mailbox, 16);
  table->showLevel(2);
  enterRecord(*table, 2, 400, "Second");
  press(mailbox, platform::vk::Down);
  table->update(mailbox, 16);
  table->showLevel(2);
  EXPECT_EQ(placesOf(table->entries, 2),
            (std::vector<std::string>{"Second:400", "First:300", ":0", ":0", ":0"}));
  EXPECT_EQ(table->unwrittenRecords(), 2u);

  StderrCapture capture;
  table.reset();  // the game ends, the lock still held
  const std::string text = capture.text();
  const std::string full = (fs::current_path() / "hiscores").string();
  EXPECT_EQ(text, "quobex2: 2 high-score records of this game could not be saved to " + full +
                      " yet; kept in " + full + ".quobex2-journal for the next start\n");
  EXPECT_TRUE(holder.holding());
  EXPECT_EQ(onDisk(2), std::vector<std::string>{"(no table)"});

  holder.release();
  fs::remove("hiscores");  // the holder's empty file
  HighScoreEntry other[scoreEntryCount] = {};
  other[5] = named("Other", 350);
  ASSERT_TRUE(writeScoreFile(other, "hiscores"));
  table = loadedTable();  // the next start
  const std::vector<std::string> merged{"Second:400", "Other:350", "First:300", ":0", ":0"};
  EXPECT_EQ(placesOf(table->entries, 2), merged);
  table->waitForSaves();
  EXPECT_EQ(onDisk(2), merged);
  EXPECT_EQ(listing(), std::vector<std::string>{"hiscores"});
  StderrCapture quiet;
  table.reset();
  EXPECT_EQ(quiet.text(), "");
}

// The journal's own save at start-up takes nothing from the game's random generator: a
// game started beside a journal draws the same numbers as one started without.
TEST_F(ScoreSaverTest, JournalAtStartLeavesTheGamesDrawsAlone) {
  const std::string full = (fs::current_path() / "hiscores").string();
  const std::vector<uint8_t> journal = encodeJournal(full, {{3, named("Kept", 30)}});
  int draws[2][4];
  for (int withJournal = 0; withJournal < 2; ++withJournal) {
    fs::remove("hiscores");
    if (withJournal) writeBytes(full + ".quobex2-journal", journal);
    platform::seedRandom(777);
    auto table = loadedTable();
    table->waitForSaves();
    for (int& d : draws[withJournal]) d = randomBelow(30000);
  }
  EXPECT_EQ(std::vector<int>(draws[0], draws[0] + 4), std::vector<int>(draws[1], draws[1] + 4));
  EXPECT_EQ(onDisk(3)[0], "Kept:30");
  EXPECT_EQ(listing(), std::vector<std::string>{"hiscores"});
}

// The end of the game tries once more: a lock released just before the end still gets
// the record written, and nothing is said.
TEST_F(ScoreSaverTest, EndOfTheGameTriesOnceMore) {
  LockHolder holder;
  ASSERT_TRUE(holder.locked());
  auto table = loadedTable();
  enterRecord(*table, 3, 77, "Last");
  holder.release();
  StderrCapture capture;
  table.reset();
  EXPECT_EQ(capture.text(), "");
  EXPECT_EQ(onDisk(3)[0], "Last:77");
}

// The saver on its own, on a thread and inline (the browser build): a save that fails is
// tried again after its wait without being asked, a newer request covers an older one, and
// finish reports what is left.
TEST_F(ScoreSaverTest, FailedSaveIsTriedAgainOnAThreadAndInline) {
  for (const bool onThread : {true, false}) {
    SCOPED_TRACE(onThread ? "on a thread" : "inline");
    fs::remove_all("hiscores");
    fs::create_directory("hiscores");  // nothing can be saved over a directory
    ScoreSaver saver(onThread);
    HighScoreEntry table[scoreEntryCount] = {};
    std::vector<ScoreRecord> records{{4, named("Ann", 40)}};
    saver.request("hiscores", table, records, ScoreSaveBytes{});
    saver.waitUntilIdle();
    ScoreSaver::Outcome outcome;
    EXPECT_FALSE(saver.takeOutcome(outcome));
    fs::remove("hiscores");
    records.push_back({4, named("Bob", 50)});
    // A newer request: both records, written at once.
    saver.request("hiscores", table, records, ScoreSaveBytes{});
    saver.waitUntilIdle();
    ASSERT_TRUE(saver.takeOutcome(outcome));
    EXPECT_EQ(outcome.recordsWritten, 2u);
    EXPECT_EQ(placesOf(outcome.entries, 4),
              (std::vector<std::string>{"Bob:50", "Ann:40", ":0", ":0", ":0"}));
    EXPECT_EQ(onDisk(4), placesOf(outcome.entries, 4));
    EXPECT_FALSE(saver.takeOutcome(outcome));  // once

    // Failing again, then freed: the retry comes by itself after its wait.
    fs::remove("hiscores");
    fs::create_directory("hiscores");
    records.push_back({4, named("Cy", 45)});
    saver.request("hiscores", table, records, ScoreSaveBytes{});
    saver.waitUntilIdle();
    fs::remove("hiscores");
    bool written = false;
    for (int i = 0; i < 100 && !written; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      written = saver.takeOutcome(outcome);
    }
    ASSERT_TRUE(written);
    EXPECT_EQ(outcome.recordsWritten, 3u);
    EXPECT_EQ(onDisk(4), (std::vector<std::string>{"Bob:50", "Cy:45", "Ann:40", ":0", ":0"}));
    EXPECT_TRUE(saver.finish());
  }
}

// The inode of "hiscores": each save puts a new file in its place.
ino_t hiscoresInode() {
  struct stat status {};
  return ::stat("hiscores", &status) == 0 ? status.st_ino : 0;
}

// Where another copy may replace the table without having seen this one's save (the
// browser's tabs), the saver reads the table again a while after each save: a record
// missing from it is saved again, merged with what the other copy wrote, and a table that
// holds every record is left as it is.
TEST_F(ScoreSaverTest, ARecordAnotherCopyReplacedUnseenIsSavedAgain) {
  for (const bool onThread : {true, false}) {
    SCOPED_TRACE(onThread ? "on a thread" : "inline");
    fs::remove_all("hiscores");
    ScoreSaver saver(onThread, /*checkSaves=*/true);
    HighScoreEntry table[scoreEntryCount] = {};
    const std::vector<ScoreRecord> records{{4, named("Ann", 40)}};
    saver.request("hiscores", table, records, ScoreSaveBytes{});
    saver.waitUntilIdle();
    ScoreSaver::Outcome outcome;
    ASSERT_TRUE(saver.takeOutcome(outcome));

    // Another copy's save of the same moment, from a table that never held Ann.
    HighScoreEntry other[scoreEntryCount] = {};
    other[5 * (4 - 1)] = named("Bob", 50);
    ASSERT_TRUE(writeScoreFile(other, "hiscores"));
    bool written = false;
    for (int i = 0; i < 100 && !written; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      written = saver.takeOutcome(outcome);
    }
    ASSERT_TRUE(written) << "the replaced record was not saved again";
    const std::vector<std::string> both{"Bob:50", "Ann:40", ":0", ":0", ":0"};
    EXPECT_EQ(onDisk(4), both);
    EXPECT_EQ(placesOf(outcome.entries, 4), both);

    // Past the next check: the table holds every record, so it is not written again.
    const ino_t inode = hiscoresInode();
    for (int i = 0; i < 32; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      EXPECT_FALSE(saver.takeOutcome(outcome));
    }
    EXPECT_EQ(hiscoresInode(), inode);
    EXPECT_TRUE(saver.finish());
  }
}

// Merging is by value: a record the table holds already is not added again, so merging
// into every read and save changes nothing twice; a weaker one than all five stays out.
TEST(ScoreRecordMerge, MergesEachRecordOnce) {
  HighScoreEntry table[scoreEntryCount] = {};
  const ScoreRecord records[] = {{5, named("A", 10)}, {5, named("B", 30)}, {5, named("A", 10)}};
  mergeScoreRecords(table, records, 3);
  mergeScoreRecords(table, records, 3);
  EXPECT_EQ(placesOf(table, 5), (std::vector<std::string>{"B:30", "A:10", ":0", ":0", ":0"}));
  // Same name and score but another tail: another game's record, kept apart.
  ScoreRecord twin{5, named("A", 10)};
  twin.entry.name[10] ^= 1;
  mergeScoreRecords(table, &twin, 1);
  EXPECT_EQ(placesOf(table, 5), (std::vector<std::string>{"B:30", "A:10", "A:10", ":0", ":0"}));
  const ScoreRecord strong[] = {
      {5, named("C", 90)}, {5, named("D", 80)}, {5, named("E", 70)}, {5, named("F", 1)}};
  mergeScoreRecords(table, strong, 4);
  EXPECT_EQ(placesOf(table, 5), (std::vector<std::string>{"C:90", "D:80", "E:70", "B:30", "A:10"}));
  EXPECT_EQ(placesOf(table, 4), (std::vector<std::string>{":0", ":0", ":0", ":0", ":0"}));
}

}  // namespace
