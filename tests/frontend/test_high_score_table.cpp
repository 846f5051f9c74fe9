#include "frontend/high_score_table.h"

#include <climits>
#include <cstring>

#include "frontend_fixture.h"
#include "tests/score_saves.h"

namespace {

using platform::vk::Back;
using platform::vk::Delete;
using platform::vk::Down;
using platform::vk::Escape;
using platform::vk::Left;
using platform::vk::Return;
using platform::vk::Right;

std::string nameOf(const HighScoreEntry& e) {
  return std::string(reinterpret_cast<const char*>(e.name),
                     strnlen(reinterpret_cast<const char*>(e.name), 25));
}

class HighScoreTableTest : public FrontendTest {
 protected:
  void SetUp() override {
    FrontendTest::SetUp();
    table = std::make_unique<HighScoreTable>();
    table->load("hiscores");  // none yet: an empty table
  }
  // Level 3 holds A 500, B 400, C 300, D 200, E 100.
  void fillLevel3() {
    const char* names[] = {"A", "B", "C", "D", "E"};
    for (int p = 0; p < 5; ++p) {
      HighScoreEntry& e = table->entries[10 + p];
      std::memcpy(e.name, names[p], 2);
      e.score = 500 - 100 * static_cast<uint32_t>(p);
    }
  }
  std::vector<std::string> level3() const {
    std::vector<std::string> out;
    for (int p = 0; p < 5; ++p) {
      const HighScoreEntry& e = table->entries[10 + p];
      out.push_back(nameOf(e) + ":" + std::to_string(e.score));
    }
    return out;
  }
  // Opens name entry at the top of an empty level 1 with a record of the given score.
  void startEntry(uint32_t score = 1234) {
    ASSERT_EQ(table->submit(1, score), ScreenId::Scores);
    ASSERT_TRUE(table->editing);
  }
  std::string typed() const { return nameOf(table->entries[table->editPlace]); }

  InputMailbox mailbox;
  std::unique_ptr<HighScoreTable> table;
};

TEST_F(HighScoreTableTest, MissingFileGivesEmptyNamesAndZeroScores) {
  for (int level = 1; level <= 10; ++level) EXPECT_EQ(table->topScore(level), 0u);
  for (const HighScoreEntry& e : table->entries) {
    EXPECT_EQ(e.name[0], 0);
    EXPECT_EQ(e.score, 0u);
  }
  EXPECT_TRUE(listing().empty());  // reading never creates the file
}

// The constructor fills the bytes after each empty name from the shared generator,
// entry after entry; a refused file keeps them.
TEST_F(HighScoreTableTest, NameTailsAreRandomAndSurviveARefusedFile) {
  platform::seedRandom(4242);
  HighScoreTable fresh;
  platform::seedRandom(4242);
  for (const HighScoreEntry& e : fresh.entries) {
    EXPECT_EQ(e.name[0], 0);
    for (int b = 1; b < 25; ++b) ASSERT_EQ(e.name[b], static_cast<uint8_t>(randomBelow(256)));
  }
  HighScoreEntry copy[50];
  std::memcpy(copy, fresh.entries, sizeof copy);
  fresh.entries[7].name[0] = 'X';
  fresh.entries[7].score = 99;
  std::vector<uint8_t> junk(1500, 0x5A);
  writeBytes("hiscores", junk);
  fresh.load("hiscores");
  EXPECT_EQ(0, std::memcmp(copy, fresh.entries, sizeof copy));
  EXPECT_EQ(readBytes("hiscores"), junk);  // a refused file is left alone
}

TEST_F(HighScoreTableTest, SubmitInsertsAtTheRightPlace) {
  struct Case {
    uint32_t score;
    ScreenId result;
    int place;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {100, ScreenId::Menu, -1, {"A:500", "B:400", "C:300", "D:200", "E:100"}},
      {99, ScreenId::Menu, -1, {"A:500", "B:400", "C:300", "D:200", "E:100"}},
      {101, ScreenId::Scores, 4, {"A:500", "B:400", "C:300", "D:200", ":101"}},
      {300, ScreenId::Scores, 3, {"A:500", "B:400", "C:300", ":300", "D:200"}},
      {500, ScreenId::Scores, 1, {"A:500", ":500", "B:400", "C:300", "D:200"}},
      {501, ScreenId::Scores, 0, {":501", "A:500", "B:400", "C:300", "D:200"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    table->load("hiscores");
    fillLevel3();
    EXPECT_EQ(table->submit(3, c.score), c.result);
    EXPECT_EQ(table->editing, c.result == ScreenId::Scores);
    EXPECT_EQ(table->shownLevel, 3);
    if (c.place >= 0) {
      EXPECT_EQ(table->editPlace, c.place);
    }
    EXPECT_EQ(level3(), c.after);
    for (int e = 0; e < 50; ++e) {
      if (e < 10 || e >= 15) {
        EXPECT_EQ(table->entries[e].score, 0u) << e;
      }
    }
  }
}

TEST_F(HighScoreTableTest, EmptyLevelTakesAnyPositiveScoreAtTheTop) {
  EXPECT_EQ(table->submit(10, 0), ScreenId::Menu);
  EXPECT_FALSE(table->editing);
  EXPECT_EQ(table->submit(10, 1), ScreenId::Scores);
  EXPECT_EQ(table->editPlace, 0);
  EXPECT_EQ(table->topScore(10), 1u);
}

TEST_F(HighScoreTableTest, NameLengthLimitFollowsTheScoreDigits) {
  const std::pair<uint32_t, int> cases[] = {{1, 17},       {9, 17},        {10, 16},
                                            {1234567, 11}, {999999999, 9}, {4294967295u, 8}};
  for (auto [score, limit] : cases) {
    table->load("hiscores");
    table->submit(2, score);
    EXPECT_EQ(table->maxNameLength, limit) << score;
  }
  table->load("hiscores");
  startEntry(1234567);
  type(mailbox, "ABCDEFGHIJKLMNOP");
  table->update(mailbox, 0);
  EXPECT_EQ(typed(), "ABCDEFGHIJK_");
}

TEST_F(HighScoreTableTest, EditingKeys) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, uint8_t>> frames;  // characters, then a key (0: none)
    std::string expected;                                 // the name with its cursor
  };
  const Case cases[] = {
      {"right inserts a space", {{"AB", Right}, {"C", 0}}, "AB C_"},
      {"back removes", {{"ABC", Back}}, "AB_"},
      {"left removes", {{"ABC", Left}}, "AB_"},
      {"delete removes", {{"ABC", Delete}}, "AB_"},
      {"removing at the start does nothing",
       {{"", Back}, {"", Left}, {"", Delete}, {"Z", 0}},
       "Z_"},
      // The frame's characters come first: Back removes the B typed in the same frame.
      {"characters before keys", {{"AB", Back}}, "A_"},
      {"control characters are dropped", {{std::string("A\x08\x0D\x1B\x1F", 5), 0}}, "A_"},
      {"other keys do nothing", {{"A", platform::vk::Up}, {"", Down}}, "A_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    table->load("hiscores");
    startEntry();
    for (const auto& [chars, key] : c.frames) {
      type(mailbox, chars);
      if (key) press(mailbox, key);
      EXPECT_EQ(table->update(mailbox, 16), ScreenId::Scores);
    }
    EXPECT_EQ(typed(), c.expected);
  }
}

TEST_F(HighScoreTableTest, RightStopsAtTheLimit) {
  startEntry(4294967295u);  // eight characters
  type(mailbox, "ABCDEFG");
  press(mailbox, Right);
  table->update(mailbox, 0);
  press(mailbox, Right);
  table->update(mailbox, 0);
  EXPECT_EQ(typed(), "ABCDEFG _");
  EXPECT_EQ(table->cursor, 8);
}

// Return and Escape both end the entry and save; the names are code page 1250 bytes.
TEST_F(HighScoreTableTest, ReturnAndEscapeSaveTheName) {
  const std::pair<uint8_t, std::string> cases[] = {{Return, "\xA3ukasz"}, {Escape, "Zo\xEB"}};
  for (const auto& [key, name] : cases) {
    SCOPED_TRACE(name);
    std::filesystem::remove("hiscores");
    table = std::make_unique<HighScoreTable>();  // a session of its own: no earlier record
    table->load("hiscores");
    startEntry(4711);
    type(mailbox, name);
    press(mailbox, key);
    EXPECT_EQ(table->update(mailbox, 16), ScreenId::Scores);
    EXPECT_FALSE(table->editing);
    EXPECT_EQ(typed(), name);
    table->waitForSaves();  // the save runs on the saver's thread

    HighScoreTable reader;
    reader.load("hiscores");
    EXPECT_EQ(nameOf(reader.entries[0]), name);
    EXPECT_EQ(reader.entries[0].score, 4711u);
    // Nothing beside the table: no temporary, and no lock file on any system.
    EXPECT_EQ(listing(), std::vector<std::string>{"hiscores"});
    // Viewing now: the next key goes back to the menu.
    press(mailbox, Down);
    EXPECT_EQ(table->update(mailbox, 16), ScreenId::Menu);
  }
}

TEST_F(HighScoreTableTest, EscapeWithNothingTypedSavesAnEmptyName) {
  startEntry(50);
  press(mailbox, Escape);
  table->update(mailbox, 0);
  table->waitForSaves();
  HighScoreTable reader;
  reader.load("hiscores");
  EXPECT_EQ(reader.entries[0].name[0], 0);
  EXPECT_EQ(reader.entries[0].score, 50u);
}

// After the terminator the name gets fresh random bytes, drawn before the save's own.
TEST_F(HighScoreTableTest, FinishedNameGetsARandomTail) {
  startEntry(7);
  type(mailbox, "Ann");
  press(mailbox, Return);
  platform::seedRandom(31337);
  table->update(mailbox, 0);
  platform::seedRandom(31337);
  const HighScoreEntry& e = table->entries[0];
  EXPECT_EQ(0, std::memcmp(e.name, "Ann", 4));
  for (int b = 4; b < 25; ++b) EXPECT_EQ(e.name[b], static_cast<uint8_t>(randomBelow(256))) << b;
}

TEST_F(HighScoreTableTest, KeyAfterTheFinishingKeyLeavesAtOnce) {
  startEntry(88);
  type(mailbox, "AB");
  press(mailbox, Return);
  press(mailbox, Down);
  EXPECT_EQ(table->update(mailbox, 16), ScreenId::Menu);
  table->waitForSaves();
  HighScoreTable reader;
  reader.load("hiscores");
  EXPECT_EQ(nameOf(reader.entries[0]), "AB");
}

TEST_F(HighScoreTableTest, ClickIsIgnoredWhileTypingAndLeavesAfterwards) {
  startEntry(88);
  click(mailbox, 100, 100);
  EXPECT_EQ(table->update(mailbox, 16), ScreenId::Scores);
  EXPECT_TRUE(table->editing);
  press(mailbox, Return);
  EXPECT_EQ(table->update(mailbox, 16), ScreenId::Scores);
  mailbox.onButtonDown(platform::packPosition(5, 5));
  EXPECT_EQ(table->update(mailbox, 16), ScreenId::Scores);  // a press alone does nothing
  mailbox.onButtonUp(platform::packPosition(5, 5));
  EXPECT_EQ(table->update(mailbox, 16), ScreenId::Menu);
}

TEST_F(HighScoreTableTest, ViewingFromTheMenuReadsTheFileAndAnyKeyLeaves) {
  startEntry(321);
  type(mailbox, "Eve");
  press(mailbox, Return);
  table->update(mailbox, 0);
  table->waitForSaves();
  table->entries[0].score = 1;  // lost on the next read
  table->showLevel(1);
  EXPECT_FALSE(table->editing);
  EXPECT_EQ(table->topScore(1), 321u);
  EXPECT_EQ(table->update(mailbox, 16), ScreenId::Scores);
  press(mailbox, platform::vk::Space);
  EXPECT_EQ(table->update(mailbox, 16), ScreenId::Menu);
}

// A failed save keeps the new entry in memory for the rest of the session, through every
// later read of the file.
TEST_F(HighScoreTableTest, FailedSaveKeepsTheEntryInMemory) {
  std::filesystem::create_directory("hiscores");  // the rename over it fails
  startEntry(900);
  type(mailbox, "Max");
  press(mailbox, Return);
  EXPECT_EQ(table->update(mailbox, 0), ScreenId::Scores);
  EXPECT_EQ(table->topScore(1), 900u);
  EXPECT_EQ(nameOf(table->entries[0]), "Max");
  EXPECT_EQ(listing(), std::vector<std::string>{"hiscores"});
  EXPECT_TRUE(std::filesystem::is_directory("hiscores"));
  // Opened again from the menu, the table still shows the record nothing could write.
  table->waitForSaves();
  table->showLevel(1);
  EXPECT_EQ(table->topScore(1), 900u);
  EXPECT_EQ(nameOf(table->entries[0]), "Max");
  EXPECT_EQ(table->unwrittenRecords(), 1u);
}

// While the file cannot be read (another program holding it, as Windows then refuses any
// read, or something that is no table in its place), the screen shows the last table read,
// with this session's records merged in, not the session's records alone.
TEST_F(HighScoreTableTest, UnreadableFileShowsTheLastTableReadWithTheSessionsRecords) {
  HighScoreEntry saved[scoreEntryCount] = {};
  std::memcpy(saved[0].name, "Old", 4);
  saved[0].score = 500;
  std::memcpy(saved[1].name, "Older", 6);
  saved[1].score = 100;
  ASSERT_TRUE(writeScoreFile(saved, "hiscores"));
  table->load("hiscores");
  std::filesystem::remove("hiscores");
  std::filesystem::create_directory("hiscores");  // unreadable, and no save gets through
  startEntry(300);
  type(mailbox, "New");
  press(mailbox, Return);
  table->update(mailbox, 0);
  table->waitForSaves();
  table->showLevel(1);
  const char* expected[5] = {"Old", "New", "Older", "", ""};
  const uint32_t scores[5] = {500, 300, 100, 0, 0};
  for (int p = 0; p < 5; ++p) {
    EXPECT_EQ(nameOf(table->entries[p]), expected[p]) << "place " << p + 1;
    EXPECT_EQ(table->entries[p].score, scores[p]) << "place " << p + 1;
  }
}

// The saver may start after the working directory has changed: the record still goes to the
// table the game read, and nothing appears in the new directory.
TEST_F(HighScoreTableTest, SaveGoesToTheTableOfTheDirectoryItWasAskedIn) {
  std::filesystem::create_directory("elsewhere");
  startEntry(777);
  type(mailbox, "Ada");
  press(mailbox, Return);
  EXPECT_EQ(table->update(mailbox, 0), ScreenId::Scores);
  std::filesystem::current_path("elsewhere");
  table->waitForSaves();
  EXPECT_TRUE(std::filesystem::is_empty("."));
  std::filesystem::current_path(dir);

  HighScoreTable reader;
  reader.load("hiscores");
  EXPECT_EQ(nameOf(reader.entries[0]), "Ada");
  EXPECT_EQ(reader.entries[0].score, 777u);
}

TEST_F(HighScoreTableTest, CursorBlinksEveryThreeHundredMilliseconds) {
  startEntry();
  type(mailbox, "A");
  table->update(mailbox, 0);
  const std::pair<int, char> steps[] = {{299, '_'}, {1, ' '}, {299, ' '},  {1, '_'},   {250, '_'},
                                        {349, ' '}, {1, '_'}, {1200, '_'}, {1500, ' '}};
  for (auto [elapsed, shown] : steps) {
    table->update(mailbox, elapsed);
    EXPECT_EQ(typed(), std::string("A") + shown) << "blinkTime " << table->blinkTime;
  }
  // A keystroke restarts the cycle on the underscore.
  table->update(mailbox, 250);
  EXPECT_EQ(typed(), "A ");
  type(mailbox, "B");
  table->update(mailbox, 400);
  EXPECT_EQ(typed(), "AB_");
}

TEST_F(HighScoreTableTest, HugeElapsedTimesStayInTheCycle) {
  startEntry();
  for (int i = 0; i < 4; ++i) {
    table->update(mailbox, INT_MAX);
    EXPECT_GE(table->blinkTime, 0);
    EXPECT_LT(table->blinkTime, 600);
  }
  press(mailbox, Return);
  table->update(mailbox, 0);
  for (int i = 0; i < 4; ++i) table->update(mailbox, INT_MAX);  // viewing: no overflow either
  EXPECT_LT(table->blinkTime, 600);
}

}  // namespace
