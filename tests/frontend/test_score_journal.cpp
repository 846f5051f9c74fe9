// The score journal on real files: what it keeps survives a damaged read as no journal at
// all, it falls back to the data folder when the table's folder refuses it, two games
// ending at the same moment keep both sets of records, and it goes once the table holds
// its records. The table's own tests (test_score_saver.cpp) show the game writing and
// merging it.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frontend_fixture.h"
#include "score_test_support.h"
#include "scores/score_file.h"
#include "scores/score_journal.h"
#include "tests/scoped_variable.h"

namespace {

namespace fs = std::filesystem;

HighScoreEntry named(const std::string& name, uint32_t score) { return ::named(name, score, 0x5A); }

std::vector<std::string> namesOf(const std::vector<ScoreRecord>& records) {
  std::vector<std::string> out;
  for (const ScoreRecord& r : records)
    out.push_back(std::to_string(r.level) + ":" + nameOf(r.entry) + ":" +
                  std::to_string(r.entry.score));
  std::sort(out.begin(), out.end());
  return out;
}

class ScoreJournalTest : public FrontendTest {
 protected:
  void SetUp() override {
    FrontendTest::SetUp();
    dataHome = makeTempDirectory("quobex-data-");
    xdg = std::make_unique<ScopedVariable>("XDG_DATA_HOME", dataHome.string().c_str());
    table = (dir / "hiscores").string();
  }
  void TearDown() override {
    xdg.reset();
    std::error_code ignored;
    fs::remove_all(dataHome, ignored);
    FrontendTest::TearDown();
  }
  fs::path dataHome;
  std::unique_ptr<ScopedVariable> xdg;
  std::string table;
};

// Every way a journal can be cut or damaged reads as no journal, never as wrong records.
TEST_F(ScoreJournalTest, DamagedJournalIsNoJournal) {
  const std::vector<ScoreRecord> records{{2, named("Ann", 20)}, {7, named("Bob", 70)}};
  const std::vector<uint8_t> good = encodeJournal(table, records);
  std::string named;
  std::vector<ScoreRecord> read;
  ASSERT_TRUE(decodeJournal(good, named, read));
  EXPECT_EQ(named, table);
  EXPECT_EQ(namesOf(read), namesOf(records));
  EXPECT_EQ(std::memcmp(read[0].entry.name, records[0].entry.name, scoreNameBytes), 0);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases{{"empty", {}},
                          {"cut by one byte", {good.begin(), good.end() - 1}},
                          {"cut in half", {good.begin(), good.begin() + good.size() / 2}},
                          {"a byte more", good},
                          {"a name byte flipped", good},
                          {"the magic changed", good},
                          {"a table's 1500 bytes", std::vector<uint8_t>(scoreFileSize, 0)}};
  cases[3].bytes.push_back(0);
  cases[4].bytes[good.size() - 30] ^= 0x20;
  cases[5].bytes[0] ^= 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ScoreRecord> none;
    EXPECT_FALSE(decodeJournal(c.bytes, named, none));
    writeBytes(journalBeside(table), c.bytes);
    EXPECT_FALSE(readJournals(table, none));
    EXPECT_TRUE(none.empty());
  }
}

// Beside the table first; where that name is taken by something that is no file (so the
// folder refuses it, even to root), in the data folder, under a name of the table's own.
// A journal there naming another table is not read; settling removes a journal only once
// the table holds its records.
TEST_F(ScoreJournalTest, FallsBackToTheDataFolderAndGoesOnceMerged) {
  const std::vector<ScoreRecord> records{{4, named("Ann", 40)}};
  EXPECT_EQ(keepInJournal(table, records), journalBeside(table));
  fs::remove(journalBeside(table));

  fs::create_directory(journalBeside(table));
  const std::string kept = keepInJournal(table, records);
  EXPECT_EQ(kept, journalInDataFolder(table, false));
  EXPECT_EQ(fs::path(kept).parent_path(), dataHome / "quobex2");
  std::vector<ScoreRecord> read;
  ASSERT_TRUE(readJournals(table, read));
  EXPECT_EQ(namesOf(read), namesOf(records));

  // Another table's journal under this name is left unread.
  const std::string elsewhere = (dir / "other" / "hiscores").string();
  writeBytes(kept, encodeJournal(elsewhere, {{1, named("Eve", 9)}}));
  read.clear();
  EXPECT_FALSE(readJournals(table, read));
  writeBytes(kept, encodeJournal(table, records));

  // A table without Ann keeps the journal; one with her (or one where she can never
  // enter: five better scores) lets it go.
  HighScoreEntry entries[scoreEntryCount] = {};
  settleJournals(table, entries);
  EXPECT_TRUE(fs::exists(kept));
  for (int p = 0; p < 5; ++p) entries[15 + p] = named("Better" + std::to_string(p), 100 - p);
  settleJournals(table, entries);
  EXPECT_FALSE(fs::exists(kept));
  EXPECT_TRUE(fs::is_directory(journalBeside(table)));  // not a file: never removed
}

// Three games end at the same moment, each keeping its own record in the journal beside
// the same table, fifty rounds over: every round the journal holds all three, and no
// temporary is left beside it.
TEST_F(ScoreJournalTest, GamesEndingAtOnceKeepEveryRecord) {
  constexpr int rounds = 50;
  constexpr int games = 3;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    fs::remove(journalBeside(table));
    saveAtOnce(games, 20, [&](int game) {
      const ScoreRecord record{1 + game, named("G" + std::to_string(game), 10u + round)};
      return keepInJournal(table, {record}).empty() ? 1 : 0;
    });
    std::vector<ScoreRecord> read;
    ASSERT_TRUE(readJournals(table, read));
    std::vector<std::string> expected;
    for (int game = 0; game < games; ++game)
      expected.push_back(std::to_string(1 + game) + ":G" + std::to_string(game) + ":" +
                         std::to_string(10 + round));
    ASSERT_EQ(namesOf(read), expected);
    ASSERT_EQ(listing(), std::vector<std::string>{"hiscores.quobex2-journal"});
  }
}

}  // namespace
