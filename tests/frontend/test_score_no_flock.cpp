// Saves on a file system where flock does not work (ENOLCK or EINVAL, as on some network
// file systems): the saves keep each other apart with a lock file made by link, break the
// lock of a save that died, and clean up its temporaries. ctest runs these with a preloaded
// flock that always fails (frontend_scores_without_flock, tests/shims/no_flock.c); where
// flock works they are skipped.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "frontend_fixture.h"
#include "score_test_support.h"
#include "scores/score_file.h"
#include "tests/score_saves.h"

namespace {

// A record with this file's tail byte after the name.
HighScoreEntry named(const std::string& name, uint32_t score) { return ::named(name, score, 0x47); }

std::string hostName() {
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  return name;
}

class ScoreFileWithoutFlock : public FrontendTest {
 protected:
  void SetUp() override {
    FrontendTest::SetUp();
    const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool works = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    const int error = errno;
    ::close(fd);
    if (std::getenv("QUOBEX_EXPECT_NO_FLOCK") != nullptr) {
      ASSERT_FALSE(works) << "the no_flock shim is not preloaded";
      ASSERT_EQ(error, ENOLCK);
    } else if (works) {
      GTEST_SKIP() << "flock works here: ctest's frontend_scores_without_flock runs these "
                      "with it failing";
    }
  }
};

// Three processes save a record each at the same moment, a hundred rounds over (half of
// them with no file yet): every record of every round is on disk afterwards, and nothing
// but the table is left in the directory.
TEST_F(ScoreFileWithoutFlock, ThreeProcessesSavingAtOnceLoseNothing) {
  constexpr int rounds = 100;
  constexpr int processes = 3;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int level = 1 + round % 10;
    if (round % 2 == 0) std::filesystem::remove("hiscores");
    ASSERT_NO_FATAL_FAILURE(saveAtOnce(processes, 120, [&](int child) {
      HighScoreEntry table[scoreEntryCount] = {};
      const ScoreRecord record{level,
                               named("P" + std::to_string(child) + "-" + std::to_string(round),
                                     1000000u + static_cast<uint32_t>(round * processes + child))};
      // A save that found the lock taken for its few seconds (a loaded machine) is tried
      // again, as the game's saver does: what counts is that no record is lost.
      for (int attempt = 0; attempt < 10; ++attempt)
        if (saveScoreRecords(table, &record, 1, "hiscores", ScoreSaveBytes{})) return 0;
      return 1;
    }));
    HighScoreEntry stored[scoreEntryCount];
    ASSERT_TRUE(readScoreFile(stored, "hiscores"));
    const std::vector<std::string> places = placesOf(stored, level);
    for (int child = 0; child < processes; ++child) {
      const std::string expected = "P" + std::to_string(child) + "-" + std::to_string(round) + ":" +
                                   std::to_string(1000000 + round * processes + child);
      EXPECT_NE(std::find(places.begin(), places.end(), expected), places.end()) << expected;
    }
    ASSERT_EQ(listing(), std::vector<std::string>{"hiscores"});
  }
}

// A lock file left by another save: broken when its holder is gone (same host, no such
// process) or when it is older than any save takes; otherwise the save waits its few
// seconds and gives up, the lock file and the table untouched.
TEST_F(ScoreFileWithoutFlock, LockFileOfAnotherSave) {
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
  struct Case {
    const char* name;
    std::string holder;
    int ageSeconds;
    bool saved;
  };
  const Case cases[] = {
      {"a dead holder on this host", std::to_string(dead) + " " + hostName(), 0, true},
      {"another host's, two minutes old", "1 elsewhere.example", 120, true},
      {"a live holder on this host", std::to_string(::getppid()) + " " + hostName(), 0, false},
      {"another host's, just made", "1 elsewhere.example", 0, false},
      {"an empty one, just made", "", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all("hiscores");
    std::filesystem::remove_all("hiscores.quobex2-lock");
    HighScoreEntry before[scoreEntryCount] = {};
    before[0] = named("Old", 5);
    ASSERT_TRUE(writeScoreFile(before, "hiscores"));
    writeBytes("hiscores.quobex2-lock", std::vector<uint8_t>(c.holder.begin(), c.holder.end()));
    if (c.ageSeconds > 0) {
      timeval now;
      ::gettimeofday(&now, nullptr);
      const timeval times[2] = {{now.tv_sec - c.ageSeconds, 0}, {now.tv_sec - c.ageSeconds, 0}};
      ASSERT_EQ(::utimes("hiscores.quobex2-lock", times), 0);
    }
    HighScoreEntry table[scoreEntryCount] = {};
    const ScoreRecord record{1, named("New", 9)};
    EXPECT_EQ(saveScoreRecords(table, &record, 1, "hiscores", ScoreSaveBytes{}), c.saved);
    HighScoreEntry stored[scoreEntryCount];
    ASSERT_TRUE(readScoreFile(stored, "hiscores"));
    if (c.saved) {
      EXPECT_EQ(placesOf(stored, 1),
                (std::vector<std::string>{"New:9", "Old:5", ":0", ":0", ":0"}));
      EXPECT_EQ(listing(), std::vector<std::string>{"hiscores"});
    } else {
      EXPECT_EQ(placesOf(stored, 1), (std::vector<std::string>{"Old:5", ":0", ":0", ":0", ":0"}));
      EXPECT_EQ(listing(), (std::vector<std::string>{"hiscores", "hiscores.quobex2-lock"}));
    }
  }
}

// Saves killed while they wait for another save's lock file (SIGKILL, twenty of them, at
// moments spread over their wait) leave their staging files and temporaries behind; the
// next save, once the lock is free, removes every one: nothing but the table remains,
// save a journal's temporary young enough to be another game's write under way.
TEST_F(ScoreFileWithoutFlock, KillsDuringLockWaitsLeaveNothingAfterTheNextSave) {
  HighScoreEntry before[scoreEntryCount] = {};
  before[0] = named("Old", 5);
  ASSERT_TRUE(writeScoreFile(before, "hiscores"));
  // A live holder of the lock file: this process, as another game's save would hold it.
  const std::string holder = std::to_string(::getpid()) + " " + hostName() + "\n";
  writeBytes("hiscores.quobex2-lock", std::vector<uint8_t>(holder.begin(), holder.end()));
  for (int kill = 0; kill < 20; ++kill) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      HighScoreEntry table[scoreEntryCount] = {};
      const ScoreRecord record{1, named("Killed", 100u + kill)};
      ::_exit(saveScoreRecords(table, &record, 1, "hiscores", ScoreSaveBytes{}) ? 0 : 1);
    }
    ::usleep(static_cast<useconds_t>(2000 + 1500 * kill));
    ::kill(child, SIGKILL);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  }
  // The temporaries of saves that died later on their way, of the table and the journal.
  writeBytes("hiscores.quobex2-save.Zz9Yy8", std::vector<uint8_t>(700, 1));
  writeBytes("hiscores.quobex2-journal.quobex2-save.Qq1Ww2", std::vector<uint8_t>(40, 1));
  // A journal's temporary is a dead game's only once it is older than any write takes.
  timeval now;
  ::gettimeofday(&now, nullptr);
  const timeval old[2] = {{now.tv_sec - 120, 0}, {now.tv_sec - 120, 0}};
  ASSERT_EQ(::utimes("hiscores.quobex2-journal.quobex2-save.Qq1Ww2", old), 0);
  writeBytes("hiscores.quobex2-journal.quobex2-save.Ee3Rr4", std::vector<uint8_t>(40, 1));
  ASSERT_GT(listing().size(), 3u) << "the kills left no staging file: nothing is shown";

  std::filesystem::remove("hiscores.quobex2-lock");  // the holder's save ends
  // A kill between making a staging file and filling it leaves it empty: such a one is
  // judged by its age alone, a few seconds.
  std::this_thread::sleep_for(std::chrono::milliseconds(3100));
  HighScoreEntry table[scoreEntryCount] = {};
  const ScoreRecord record{1, named("Next", 50)};
  ASSERT_TRUE(saveScoreRecords(table, &record, 1, "hiscores", ScoreSaveBytes{}));
  // A journal being written right now by another game stays.
  EXPECT_EQ(listing(),
            (std::vector<std::string>{"hiscores", "hiscores.quobex2-journal.quobex2-save.Ee3Rr4"}));
  HighScoreEntry stored[scoreEntryCount];
  ASSERT_TRUE(readScoreFile(stored, "hiscores"));
  EXPECT_EQ(placesOf(stored, 1), (std::vector<std::string>{"Next:50", "Old:5", ":0", ":0", ":0"}));
}

// What a save killed midway leaves (its temporary) goes with the next save, which holds
// the lock file's lock; someone else's file of another pattern stays.
TEST_F(ScoreFileWithoutFlock, StaleTemporaryIsRemoved) {
  writeBytes("hiscores.quobex2-save.Ab12Cd", std::vector<uint8_t>(700, 1));
  writeBytes("hiscores.quobex2-save.notours", std::vector<uint8_t>(3, 1));
  HighScoreEntry table[scoreEntryCount] = {};
  const ScoreRecord record{2, named("Ann", 3)};
  ASSERT_TRUE(saveScoreRecords(table, &record, 1, "hiscores", ScoreSaveBytes{}));
  EXPECT_EQ(listing(), (std::vector<std::string>{"hiscores", "hiscores.quobex2-save.notours"}));
}

}  // namespace
