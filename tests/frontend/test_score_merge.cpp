// Saving a record into a "hiscores" that another running game may have saved since this
// one read it: the save merges under a lock, so no game loses another's record. Single
// saves against a table changed behind their back, the screen after such a save, two
// processes saving at the same moment, and the file read by a reader written apart from
// the game (tests/tools/read_hiscores.py).
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <set>

#include "frontend/high_score_table.h"
#include "frontend_fixture.h"
#include "score_test_support.h"
#include "scores/score_file.h"
#include "tests/score_saves.h"

namespace {

using Table = std::vector<HighScoreEntry>;

// An empty table: every name empty with a tail that differs from entry to entry.
Table emptyTable() {
  Table table(scoreEntryCount);
  for (int e = 0; e < scoreEntryCount; ++e) {
    for (int b = 0; b < scoreNameBytes; ++b) table[e].name[b] = static_cast<uint8_t>(e * 5 + b + 1);
    table[e].name[0] = 0;
    table[e].score = 0;
  }
  return table;
}

// A record with this file's tail byte after the name.
HighScoreEntry named(const std::string& name, uint32_t score) { return ::named(name, score, 0x5A); }

// The table with the given level's places set from (name, score) pairs, best first.
Table withLevel(Table table, int level, std::vector<HighScoreEntry> places) {
  for (size_t p = 0; p < places.size(); ++p) table[5 * (level - 1) + p] = places[p];
  return table;
}

// This game's view: the table it read, then its record put in by the usual rules.
Table withRecord(Table table, int level, const HighScoreEntry& record, int& place) {
  HighScoreEntry* first = table.data() + 5 * (level - 1);
  place = makeRoomForScore(first, record.score);
  if (place >= 0) first[place] = record;
  return table;
}

class ScoreMergeTest : public FrontendTest {};

TEST_F(ScoreMergeTest, RecordIsMergedIntoWhatIsOnDisk) {
  const Table read = withLevel(emptyTable(), 4, {named("Ann", 900), named("Bo", 300)});
  struct Case {
    const char* name;
    bool fileChanged;                   // another game saved between this game's read and its save
    Table onDisk;                       // what is there at the save (nothing written when empty)
    std::vector<uint8_t> rawOnDisk;     // or these bytes instead
    std::vector<std::string> expected;  // level 4 afterwards, on disk and on the screen
  };
  // A case to two or three lines: clang-format would give each field of a case a line.
  // clang-format off
  const Case cases[] = {
      {"the file as this game read it", false, read, {},
       {"Ann:900", "Cy:500", "Bo:300", ":0", ":0"}},
      {"another game added a better record", true,
       withLevel(read, 4, {named("Dee", 1000), named("Ann", 900), named("Bo", 300)}), {},
       {"Dee:1000", "Ann:900", "Cy:500", "Bo:300", ":0"}},
      {"another game's record of the same score stays above", true,
       withLevel(read, 4, {named("Ann", 900), named("Eve", 500), named("Bo", 300)}), {},
       {"Ann:900", "Eve:500", "Cy:500", "Bo:300", ":0"}},
      {"five better records leave no place", true,
       withLevel(read, 4, {named("F1", 950), named("F2", 940), named("F3", 930),
                           named("F4", 920), named("F5", 910)}), {},
       {"F1:950", "F2:940", "F3:930", "F4:920", "F5:910"}},
      {"no file any more: this game's table", true, {}, {},
       {"Ann:900", "Cy:500", "Bo:300", ":0", ":0"}},
      {"a damaged file: this game's table", true, {}, std::vector<uint8_t>(scoreFileSize, 7),
       {"Ann:900", "Cy:500", "Bo:300", ":0", ":0"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("hiscores");
    if (!c.onDisk.empty()) {
      ASSERT_TRUE(writeScoreFile(c.onDisk.data(), "hiscores"));
    }
    if (!c.rawOnDisk.empty()) writeBytes("hiscores", c.rawOnDisk);
    int place = -1;
    Table mine = withRecord(read, 4, named("Cy", 500), place);
    ASSERT_EQ(place, 1);
    const Table plain = mine;

    platform::seedRandom(4711);
    ASSERT_TRUE(saveScoreEntry(mine.data(), 4, place, "hiscores"));
    EXPECT_EQ(placesOf(mine.data(), 4), c.expected) << "in memory";
    Table stored(scoreEntryCount);
    ASSERT_TRUE(readScoreFile(stored.data(), "hiscores"));
    EXPECT_EQ(placesOf(stored.data(), 4), c.expected) << "on disk";
    for (int e = 0; e < scoreEntryCount; ++e) {
      EXPECT_EQ(0, std::memcmp(stored[e].name, mine[e].name, scoreNameBytes)) << "entry " << e;
      EXPECT_EQ(stored[e].score, mine[e].score) << "entry " << e;
    }

    // Where nothing changed, the bytes are those of a plain save with the same draws.
    if (!c.fileChanged) {
      const std::vector<uint8_t> merged = readBytes("hiscores");
      platform::seedRandom(4711);
      ASSERT_TRUE(writeScoreFile(plain.data(), "plain"));
      EXPECT_EQ(readBytes("plain"), merged);
    }
  }
}

// The screen shows the merged list once the save after the name entry is done.
TEST_F(ScoreMergeTest, ScreenShowsTheMergedTable) {
  HighScoreTable table;
  table.load("hiscores");  // no file yet
  ASSERT_EQ(table.submit(2, 700), ScreenId::Scores);
  const Table other = withLevel(emptyTable(), 2, {named("Other", 800), named("Late", 100)});
  ASSERT_TRUE(writeScoreFile(other.data(), "hiscores"));

  InputMailbox mailbox;
  type(mailbox, "Me");
  press(mailbox, platform::vk::Return);
  EXPECT_EQ(table.update(mailbox, 10), ScreenId::Scores);
  EXPECT_FALSE(table.editing);
  table.waitForSaves();
  const HighScoreTable::Look look = table.look();
  std::vector<std::string> shown;
  for (int p = 0; p < 5; ++p)
    shown.push_back(nameOf(named(reinterpret_cast<const char*>(look.names[p]), 0)) + ":" +
                    std::to_string(look.scores[p]));
  EXPECT_EQ(shown, (std::vector<std::string>{"Other:800", "Me:700", "Late:100", ":0", ":0"}));
  EXPECT_EQ(table.topScore(2), 800u);
}

// Two processes save records of their own to the same file at the same moment, a hundred
// times over, half of the rounds with no file yet: every record of every round is found.
TEST_F(ScoreMergeTest, TwoProcessesSavingAtOnceLoseNothing) {
  constexpr int rounds = 100;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::filesystem::remove("hiscores");
    const bool fileBefore = round % 2 == 1;
    const Table before = withLevel(emptyTable(), 7, {named("Old", 10)});
    if (fileBefore) {
      ASSERT_TRUE(writeScoreFile(before.data(), "hiscores"));
    }

    // Both children block on the pipe until the parent closes it, then save at once.
    ASSERT_NO_FATAL_FAILURE(saveAtOnce(2, 60, [&](int child) {
      const std::string name = (child == 0 ? "Left" : "Right") + std::to_string(round);
      int place = -1;
      Table mine = withRecord(fileBefore ? before : emptyTable(), 7,
                              named(name.c_str(), 100u + static_cast<uint32_t>(child)), place);
      return place >= 0 && saveScoreEntry(mine.data(), 7, place, "hiscores") ? 0 : 1;
    }));
    Table stored(scoreEntryCount);
    ASSERT_TRUE(readScoreFile(stored.data(), "hiscores"));
    const std::string r = std::to_string(round);
    std::vector<std::string> expected = {"Right" + r + ":101", "Left" + r + ":100"};
    expected.push_back(fileBefore ? "Old:10" : ":0");
    expected.insert(expected.end(), {":0", ":0"});
    ASSERT_EQ(placesOf(stored.data(), 7), expected);
    ASSERT_EQ(listing(), std::vector<std::string>{"hiscores"});
  }
}

// The reader written apart from the game (python, standard library only) agrees with the
// game's writer on every place, and refuses what the game refuses.
TEST_F(ScoreMergeTest, IndependentReaderAgrees) {
  if (std::system("python3 -c '' 2>/dev/null") != 0) GTEST_SKIP() << "no python3 here";
  const std::string reader =
      std::string("python3 ") + QUOBEX_SOURCE_DIR + "/tests/tools/read_hiscores.py";
  Table table = emptyTable();
  for (int e = 0; e < scoreEntryCount; e += 3) {
    const std::string name = "P" + std::to_string(e) + (e % 2 ? "\xE8\xE9" : "");  // čé
    table[e] = named(name.c_str(), 0xFFFFFFF0u - static_cast<uint32_t>(e));
  }
  std::memset(table[49].name, 'Z', scoreNameBytes);  // 25 bytes, no terminator
  ASSERT_TRUE(writeScoreFile(table.data(), "hiscores"));

  const auto run = [](const std::string& command, std::string& output) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return -1;
    std::array<char, 4096> buffer;
    output.clear();
    for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
      output.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string output;
  ASSERT_EQ(run(reader + " --all hiscores", output), 0) << output;
  std::string expected;
  for (int e = 0; e < scoreEntryCount; ++e) {
    std::string name = nameOf(table[e]);
    if (e % 3 == 0 && e % 2) name.replace(name.size() - 2, 2, "\xC4\x8D\xC3\xA9");  // UTF-8
    expected += std::to_string(e / 5 + 1) + " " + std::to_string(e % 5 + 1) + " " +
                std::to_string(table[e].score) + " " + name + "\n";
  }
  EXPECT_EQ(output, expected);

  std::vector<uint8_t> bytes = readBytes("hiscores");
  bytes[101] ^= 1;  // the check catches it
  writeBytes("changed", bytes);
  bytes.pop_back();
  writeBytes("short", bytes);
  for (const char* refused : {"changed", "short"}) {
    Table unused(scoreEntryCount);
    EXPECT_FALSE(readScoreFile(unused.data(), refused)) << refused;
    EXPECT_EQ(run(reader + " " + refused + " 2>/dev/null", output), 1) << refused;
  }
}

bool refuseToWrite(platform::FileHandle, const uint8_t*, size_t) { return false; }

// A table file from elsewhere (the browser's "Load scores") joins the stored table by the
// same rule as a game's records: nothing stored is lost to it, a file that is no table
// changes nothing, and where no table is stored the file becomes it as it is.
TEST_F(ScoreMergeTest, LoadedTableFileJoinsTheStoredOne) {
  const Table stored = withLevel(withLevel(emptyTable(), 4, {named("Ann", 900), named("Bo", 300)}),
                                 7, {named("Zed", 50)});
  std::vector<uint8_t> random(scoreFileSize);
  uint32_t state = 2463534242u;
  for (uint8_t& b : random) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    b = static_cast<uint8_t>(state);
  }
  struct Case {
    const char* name;
    std::vector<uint8_t> storedBytes;  // empty: no file; else as they are
    Table file;                        // the loaded file, when rawFile is empty
    std::vector<uint8_t> rawFile;      // or these bytes
    platform::WriteStep writeStep;     // the disk
    bool isTable;                      // what mergeScoreFile says
    int recordsAdded;
    bool saved;
    bool storeUnchanged;              // the stored bytes stay as they were
    std::vector<std::string> level4;  // the stored table's level 4 afterwards
  };
  const std::vector<uint8_t> storedFile = [&] {
    EXPECT_TRUE(writeScoreFile(stored.data(), "made"));
    return readBytes("made");
  }();
  // A case to a few lines: clang-format would give each field of a case a line.
  // clang-format off
  const Case cases[] = {
      {"other records join, each below the stored ones of its score", storedFile,
       withLevel(withLevel(emptyTable(), 4, {named("Cy", 900), named("Dee", 100)}), 9,
                 {named("Eve", 20)}), {}, platform::writeAll, true, 3, true, false,
       {"Ann:900", "Cy:900", "Bo:300", "Dee:100", ":0"}},
      {"the stored records themselves add nothing and write nothing", storedFile, stored, {},
       platform::writeAll, true, 0, true, true, {"Ann:900", "Bo:300", ":0", ":0", ":0"}},
      {"five better records fill the level", storedFile,
       withLevel(emptyTable(), 4, {named("F1", 950), named("F2", 940), named("F3", 930),
                                   named("F4", 920), named("F5", 910)}), {},
       platform::writeAll, true, 5, true, false,
       {"F1:950", "F2:940", "F3:930", "F4:920", "F5:910"}},
      {"1500 random bytes are no table", storedFile, {}, random, platform::writeAll,
       false, 0, false, true, {"Ann:900", "Bo:300", ":0", ":0", ":0"}},
      {"a table one byte short is none", storedFile, {},
       std::vector<uint8_t>(storedFile.begin(), storedFile.end() - 1), platform::writeAll,
       false, 0, false, true, {"Ann:900", "Bo:300", ":0", ":0", ":0"}},
      {"a failed write keeps the stored table", storedFile,
       withLevel(emptyTable(), 4, {named("Cy", 500)}), {}, refuseToWrite, true, 1, false, true,
       {"Ann:900", "Bo:300", ":0", ":0", ":0"}},
      {"no stored table: the file as it is", {},
       withLevel(emptyTable(), 4, {named("Cy", 500), named("Dee", 100)}), {},
       platform::writeAll, true, 2, true, false, {"Cy:500", "Dee:100", ":0", ":0", ":0"}},
      {"a damaged stored table: the file as it is", random,
       withLevel(emptyTable(), 4, {named("Cy", 500)}), {}, platform::writeAll, true, 1, true,
       false, {"Cy:500", ":0", ":0", ":0", ":0"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("hiscores");
    if (!c.storedBytes.empty()) writeBytes("hiscores", c.storedBytes);
    std::vector<uint8_t> file = c.rawFile;
    if (file.empty()) {
      ASSERT_TRUE(writeScoreFile(c.file.data(), "loaded"));
      file = readBytes("loaded");
    }
    // A load is no game's input: it draws nothing from the game's generator.
    platform::seedRandom(99);
    const int nextDraw = randomBelow(30000);
    platform::seedRandom(99);
    const ScoreFileMerge merge = mergeScoreFile(file.data(), file.size(), "hiscores", c.writeStep);
    EXPECT_EQ(randomBelow(30000), nextDraw);
    EXPECT_EQ(merge.isTable, c.isTable);
    EXPECT_EQ(merge.recordsAdded, c.recordsAdded);
    EXPECT_EQ(merge.saved, c.saved);

    const std::vector<uint8_t> after = readBytes("hiscores");
    if (c.storeUnchanged) {
      EXPECT_EQ(after, c.storedBytes);
    }
    if (c.storedBytes != storedFile && c.isTable) {
      EXPECT_EQ(after, file) << "byte for byte";
    }
    Table now(scoreEntryCount);
    ASSERT_TRUE(readScoreFile(now.data(), "hiscores"));
    EXPECT_EQ(placesOf(now.data(), 4), c.level4);
    // The other levels keep what was stored and take the file's records.
    if (c.storedBytes == storedFile) {
      EXPECT_EQ(placesOf(now.data(), 7)[0], "Zed:50");
    }
    if (c.recordsAdded == 3) {
      EXPECT_EQ(placesOf(now.data(), 9)[0], "Eve:20");
    }
    std::filesystem::remove("loaded");
  }
}

}  // namespace

namespace {

// A reader polling the table every few hundred microseconds, in a process of its own,
// while saves run: the first save into a folder without a table (which once made an empty
// file to hold the name and the lock), then saves that replace it. It never finds
// anything under the name but a whole table of 1500 bytes: the table appears whole or not
// at all.
TEST_F(ScoreMergeTest, AReaderNeverSeesATableThatIsNotWhole) {
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  auto* stop = static_cast<std::atomic<bool>*>(::mmap(nullptr, sizeof(std::atomic<bool>),
                                                      PROT_READ | PROT_WRITE,
                                                      MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(stop, MAP_FAILED);
  new (stop) std::atomic<bool>(false);
  const pid_t watcher = ::fork();
  ASSERT_GE(watcher, 0);
  if (watcher == 0) {
    ::alarm(120);
    long looks = 0, wrong = 0, lastWrongSize = -1;
    while (!stop->load()) {
      struct stat st;
      if (::stat("hiscores", &st) == 0) {
        ++looks;
        if (st.st_size != static_cast<off_t>(scoreFileSize)) {
          ++wrong;
          lastWrongSize = static_cast<long>(st.st_size);
        }
      }
      ::usleep(300);
    }
    char line[96];
    const int n = std::snprintf(line, sizeof line, "%ld %ld %ld", looks, wrong, lastWrongSize);
    (void)!::write(report[1], line, static_cast<size_t>(n));
    ::_exit(0);
  }
  ::close(report[1]);
  for (int round = 0; round < 60; ++round) {
    if (round % 2 == 0) std::filesystem::remove("hiscores");
    Table table = emptyTable();
    const ScoreRecord record{1 + round % 10, named("R" + std::to_string(round), 10u + round)};
    ASSERT_TRUE(saveScoreRecords(table.data(), &record, 1, "hiscores", ScoreSaveBytes{}));
  }
  stop->store(true);
  char line[96] = {};
  ASSERT_GT(::read(report[0], line, sizeof line - 1), 0);
  ::close(report[0]);
  ASSERT_EQ(::waitpid(watcher, nullptr, 0), watcher);
  ::munmap(stop, sizeof(std::atomic<bool>));
  long looks = 0, wrong = 0, lastWrongSize = 0;
  ASSERT_EQ(std::sscanf(line, "%ld %ld %ld", &looks, &wrong, &lastWrongSize), 3);
  EXPECT_GT(looks, 0) << "the reader never found a table";
  EXPECT_EQ(wrong, 0) << "the reader found " << wrong << " of " << looks
                      << " looks not 1500 bytes, the last of " << lastWrongSize;
}

}  // namespace
