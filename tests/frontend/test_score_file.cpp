#include "scores/score_file.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>

#include "frontend_fixture.h"
#include "tests/score_saves.h"

namespace {

using Table = std::vector<HighScoreEntry>;

// Every name byte and score differs from entry to entry; some names use all 25 bytes
// without a terminator, some carry code page 1250 letters and filler after the zero.
Table sampleTable() {
  Table table(scoreEntryCount);
  for (int e = 0; e < scoreEntryCount; ++e) {
    for (int b = 0; b < scoreNameBytes; ++b)
      table[e].name[b] = static_cast<uint8_t>(e * 31 + b * 7 + 1);
    if (e % 3 == 1) table[e].name[6] = 0;
    table[e].score = static_cast<uint32_t>(e) * 0x01020304u + 0xA5u;
  }
  std::memcpy(table[0].name, "\xA3ukasz", 7);
  table[49].score = 0xFFFFFFFFu;
  table[48].score = 0;
  return table;
}

Table filledWith(uint8_t value) {
  Table table(scoreEntryCount);
  for (HighScoreEntry& e : table) {
    std::memset(e.name, value, sizeof e.name);
    e.score = value * 0x01010101u;
  }
  return table;
}

void expectSameTable(const Table& actual, const Table& expected) {
  for (int e = 0; e < scoreEntryCount; ++e) {
    EXPECT_EQ(0, std::memcmp(actual[e].name, expected[e].name, scoreNameBytes)) << "entry " << e;
    EXPECT_EQ(actual[e].score, expected[e].score) << "entry " << e;
  }
}

// The check value computed the long way: the image as 375 little-endian words.
void wordCheck(const std::vector<uint8_t>& image, uint8_t check[4]) {
  uint32_t word = 0;
  uint8_t all = 0;
  for (size_t j = 0; j < 375; ++j) {
    uint32_t w = 0;
    for (int k = 0; k < 4; ++k) w |= static_cast<uint32_t>(image[4 * j + k]) << (8 * k);
    word ^= w;
  }
  for (uint8_t b : image) all ^= b;
  for (int k = 0; k < 4; ++k) check[k] = static_cast<uint8_t>(word >> (8 * k));
  check[0] ^= all;
}

bool failAtOnce(platform::FileHandle, const uint8_t*, size_t) { return false; }
// Half the bytes reach the file, then the disk is full.
bool failHalfway(platform::FileHandle fd, const uint8_t* bytes, size_t length) {
  platform::writeAll(fd, bytes, length / 2);
  return false;
}

class ScoreFileTest : public FrontendTest {};

TEST_F(ScoreFileTest, WriteThenReadGivesTheSameTable) {
  const Table table = sampleTable();
  ASSERT_TRUE(writeScoreFile(table.data(), "hiscores"));
  EXPECT_EQ(readBytes("hiscores").size(), scoreFileSize);
  Table read = filledWith(0xEE);
  ASSERT_TRUE(readScoreFile(read.data(), "hiscores"));
  expectSameTable(read, table);
  EXPECT_EQ(listing(), std::vector<std::string>{"hiscores"});
}

// Decodes a written file by hand: key under the mask, filler and key drawn in order from
// the shared generator, records at 50 + 29e with little-endian scores, the check value.
TEST_F(ScoreFileTest, WrittenBytesFollowTheLayout) {
  const Table table = sampleTable();
  platform::seedRandom(777);
  ASSERT_TRUE(writeScoreFile(table.data(), "hiscores"));
  std::vector<uint8_t> image = readBytes("hiscores");
  ASSERT_EQ(image.size(), scoreFileSize);

  platform::seedRandom(777);
  uint8_t key[11];
  for (int i = 0; i < 11; ++i) {
    key[i] = static_cast<uint8_t>(randomBelow(256));
    EXPECT_EQ(image[i], key[i] ^ scoreFileMask[i]) << "key byte " << i;
  }
  for (int i = 15; i < 50; ++i)
    EXPECT_EQ(image[i], static_cast<uint8_t>(randomBelow(256))) << "filler byte " << i;

  for (size_t i = 50; i < 1500; ++i) image[i] ^= key[(i - 50) % 11];
  for (int e = 0; e < scoreEntryCount; ++e) {
    const uint8_t* record = image.data() + 50 + 29 * e;
    EXPECT_EQ(0, std::memcmp(record, table[e].name, 25)) << "entry " << e;
    const uint32_t score = record[25] | record[26] << 8 | record[27] << 16 |
                           static_cast<uint32_t>(record[28]) << 24;
    EXPECT_EQ(score, table[e].score) << "entry " << e;
  }
  uint8_t stored[4];
  std::memcpy(stored, image.data() + 11, 4);
  std::memset(image.data() + 11, 0, 4);
  uint8_t expected[4];
  wordCheck(image, expected);
  EXPECT_EQ(0, std::memcmp(stored, expected, 4));
}

// A file built by hand from the layout, with a key of our own, is accepted.
TEST_F(ScoreFileTest, ReadsAFileBuiltFromTheLayout) {
  std::vector<uint8_t> image(scoreFileSize, 0);
  const uint8_t key[11] = {9, 200, 17, 0, 255, 128, 3, 64, 77, 1, 250};
  for (int i = 0; i < 11; ++i) image[i] = key[i] ^ scoreFileMask[i];
  std::memcpy(image.data() + 50 + 29 * 7, "Zo\xEB", 4);
  const uint8_t score[4] = {0x78, 0x56, 0x34, 0x12};
  std::memcpy(image.data() + 50 + 29 * 7 + 25, score, 4);
  uint8_t check[4];
  wordCheck(image, check);
  std::memcpy(image.data() + 11, check, 4);
  for (size_t i = 50; i < 1500; ++i) image[i] ^= key[(i - 50) % 11];
  writeBytes("hiscores", image);

  Table read = filledWith(0xEE);
  ASSERT_TRUE(readScoreFile(read.data(), "hiscores"));
  EXPECT_STREQ(reinterpret_cast<const char*>(read[7].name), "Zo\xEB");
  EXPECT_EQ(read[7].score, 0x12345678u);
  EXPECT_EQ(read[8].score, 0u);
}

TEST_F(ScoreFileTest, TwoSavesDifferInBytesButHoldTheSameTable) {
  const Table table = sampleTable();
  ASSERT_TRUE(writeScoreFile(table.data(), "first"));
  ASSERT_TRUE(writeScoreFile(table.data(), "second"));
  const std::vector<uint8_t> first = readBytes("first");
  const std::vector<uint8_t> second = readBytes("second");
  EXPECT_NE(first, second);
  // The key differs, so the whole record area differs, not just the filler.
  EXPECT_FALSE(std::equal(first.begin() + 50, first.end(), second.begin() + 50));
  Table a = filledWith(1), b = filledWith(2);
  ASSERT_TRUE(readScoreFile(a.data(), "first"));
  ASSERT_TRUE(readScoreFile(b.data(), "second"));
  expectSameTable(a, table);
  expectSameTable(b, table);
}

TEST_F(ScoreFileTest, RefusesMissingWrongSizeAndDirectories) {
  const Table table = sampleTable();
  ASSERT_TRUE(writeScoreFile(table.data(), "hiscores"));
  const std::vector<uint8_t> good = readBytes("hiscores");

  std::vector<uint8_t> shorter(good.begin(), good.end() - 1);
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  writeBytes("short", shorter);
  writeBytes("long", longer);
  writeBytes("empty", {});
  std::filesystem::create_directory("folder");

  for (const char* path : {"short", "long", "empty", "folder", "missing"}) {
    Table read = filledWith(0xEE);
    EXPECT_FALSE(readScoreFile(read.data(), path)) << path;
    expectSameTable(read, filledWith(0xEE));
  }
  EXPECT_EQ(readBytes("short"), shorter);  // refused files stay as they were
  EXPECT_EQ(readBytes("long"), longer);
}

// The check is a XOR of little-endian words with byte 0 folded over all bytes, so a
// change at an offset divisible by 4 goes unnoticed. Kept: it is how existing files are read.
TEST_F(ScoreFileTest, ChangedByteIsCaughtUnlessItsOffsetIsDivisibleByFour) {
  const Table table = sampleTable();
  ASSERT_TRUE(writeScoreFile(table.data(), "hiscores"));
  const std::vector<uint8_t> good = readBytes("hiscores");

  struct Case {
    size_t offset;
    bool accepted;
  };
  const Case cases[] = {{11, false},   {12, false},  {13, false},   {14, false},  {15, false},
                        {16, true},    {17, false},  {18, false},   {19, false},  {48, true},
                        {49, false},   {50, false},  {52, true},    {53, false},  {78, false},
                        {80, true},    {1000, true}, {1001, false}, {1496, true}, {1497, false},
                        {1498, false}, {1499, false}};
  for (const Case& c : cases) {
    for (uint8_t delta : {0x01, 0x80, 0xFF}) {
      std::vector<uint8_t> changed = good;
      changed[c.offset] ^= delta;
      writeBytes("changed", changed);
      Table read = filledWith(0xEE);
      EXPECT_EQ(readScoreFile(read.data(), "changed"), c.accepted)
          << "offset " << c.offset << " delta " << int(delta);
      if (!c.accepted) expectSameTable(read, filledWith(0xEE));
    }
  }
}

TEST_F(ScoreFileTest, CheckValueAgreesWithTheWordDefinition) {
  std::vector<uint8_t> image(scoreFileSize);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 151 + 7);
  uint8_t fast[4], slow[4];
  scoreCheckValue(image.data(), fast);
  wordCheck(image, slow);
  EXPECT_EQ(0, std::memcmp(fast, slow, 4));
}

TEST_F(ScoreFileTest, FailedWriteKeepsThePreviousFileAndLeavesNoTemporary) {
  const Table before = sampleTable();
  ASSERT_TRUE(writeScoreFile(before.data(), "hiscores"));
  const std::vector<uint8_t> previousBytes = readBytes("hiscores");
  const Table after = filledWith(0x42);

  for (platform::WriteStep step : {failAtOnce, failHalfway}) {
    EXPECT_FALSE(writeScoreFile(after.data(), "hiscores", step));
    EXPECT_EQ(readBytes("hiscores"), previousBytes);
    EXPECT_EQ(listing(), std::vector<std::string>{"hiscores"});
  }
  Table read = filledWith(0);
  ASSERT_TRUE(readScoreFile(read.data(), "hiscores"));
  expectSameTable(read, before);
}

TEST_F(ScoreFileTest, FailedFirstSaveCreatesNoFile) {
  const Table table = sampleTable();
  EXPECT_FALSE(writeScoreFile(table.data(), "hiscores", failHalfway));
  EXPECT_TRUE(listing().empty());
}

// A save that cannot even create its file draws no random numbers, like the original
// writer that gives up when the file does not open.
TEST_F(ScoreFileTest, UncreatableFileChangesNothingAndDrawsNothing) {
  const Table table = sampleTable();
  platform::seedRandom(99);
  EXPECT_FALSE(writeScoreFile(table.data(), "no-such-dir/hiscores"));
  const int next = platform::nextRandom();
  platform::seedRandom(99);
  EXPECT_EQ(next, platform::nextRandom());
  EXPECT_TRUE(listing().empty());
}

// Makes a directory or file read-only, or writable again. Root writes through the mode
// bits, so as root it is made immutable instead.
bool setReadOnly(const std::filesystem::path& path, bool readOnly) {
  const bool directory = std::filesystem::is_directory(path);
  if (::geteuid() != 0) {
    const mode_t search = directory ? 0111 : 0;
    return ::chmod(path.c_str(), (readOnly ? 0444 : 0644) | search) == 0;
  }
  const std::string command =
      std::string("chattr ") + (readOnly ? "+i" : "-i") + " '" + path.string() + "' 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

TEST_F(ScoreFileTest, SaveKeepsThePermissionsOfTheReplacedFile) {
  const Table table = sampleTable();
  writeBytes("hiscores", {1, 2, 3});
  ASSERT_EQ(::chmod("hiscores", 0640), 0);
  ASSERT_TRUE(writeScoreFile(table.data(), "hiscores"));
  struct stat st;
  ASSERT_EQ(::stat("hiscores", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Every extended attribute of path (access lists included) by name.
std::map<std::string, std::string> attributesOf(const char* path) {
  std::map<std::string, std::string> all;
  std::string names(4096, '\0');
  const ssize_t size = ::listxattr(path, names.data(), names.size());
  for (ssize_t i = 0; i < size; i += static_cast<ssize_t>(std::strlen(names.data() + i)) + 1) {
    std::string value(4096, '\0');
    const ssize_t n = ::getxattr(path, names.data() + i, value.data(), value.size());
    all[names.data() + i] = value.substr(0, n < 0 ? 0 : static_cast<size_t>(n));
  }
  return all;
}

// What a file carries beyond its bytes stays with the table: an access list naming another
// user, attributes of the user's own, and (against a directory's default list, which a
// new file would inherit) no list where the old file had none. The group bits, which an
// access list's mask sets, never widen.
TEST_F(ScoreFileTest, SaveKeepsAccessListsAndAttributes) {
  if (std::system("command -v setfacl >/dev/null && command -v setfattr >/dev/null") != 0)
    GTEST_SKIP() << "setfacl or setfattr is missing (packages acl, attr)";
  struct Case {
    const char* name;
    const char* commands;  // run in the test directory on an existing table of mode 0640
  };
  const Case cases[] = {
      {"an access list for another user", "setfacl -m u:nobody:rw hiscores"},
      {"a narrow mask", "setfacl -m u:nobody:rw,g::r,m::r hiscores"},
      {"an attribute of the user's", "setfattr -n user.origin -v 'kept here' hiscores"},
      {"a default list on the directory", "setfacl -d -m u:nobody:rwx,g::rwx,o::rw ."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("hiscores");
    ASSERT_EQ(std::system("setfacl -b -k . && setfattr -x user.origin . 2>/dev/null; true"), 0);
    ASSERT_TRUE(writeScoreFile(filledWith(1).data(), "hiscores"));
    ASSERT_EQ(::chmod("hiscores", 0640), 0);
    if (std::system((std::string(c.commands) + " 2>/dev/null").c_str()) != 0)
      GTEST_SKIP() << "this file system takes no access lists or user attributes";
    struct stat before, after;
    ASSERT_EQ(::stat("hiscores", &before), 0);
    const auto attributes = attributesOf("hiscores");

    const Table table = sampleTable();
    ASSERT_TRUE(writeScoreFile(table.data(), "hiscores"));
    ASSERT_EQ(::stat("hiscores", &after), 0);
    EXPECT_EQ(attributesOf("hiscores"), attributes);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    Table read = filledWith(0);
    ASSERT_TRUE(readScoreFile(read.data(), "hiscores"));
    expectSameTable(read, table);
    EXPECT_EQ(listing(), std::vector<std::string>{"hiscores"});
  }
}

TEST_F(ScoreFileTest, NewFileFollowsTheUmask) {
  const mode_t previous = ::umask(027);
  const bool saved = writeScoreFile(sampleTable().data(), "hiscores");
  ::umask(previous);
  ASSERT_TRUE(saved);
  struct stat st;
  ASSERT_EQ(::stat("hiscores", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(ScoreFileTest, ReadOnlyFileIsLeftAlone) {
  ASSERT_TRUE(writeScoreFile(sampleTable().data(), "hiscores"));
  const std::vector<uint8_t> previousBytes = readBytes("hiscores");
  if (!setReadOnly(dir / "hiscores", true)) GTEST_SKIP() << "cannot make a read-only file here";
  const bool saved = writeScoreFile(filledWith(0x42).data(), "hiscores");
  ASSERT_TRUE(setReadOnly(dir / "hiscores", false));
  EXPECT_FALSE(saved);
  EXPECT_EQ(readBytes("hiscores"), previousBytes);
  EXPECT_EQ(listing(), std::vector<std::string>{"hiscores"});
}

TEST_F(ScoreFileTest, SavesThroughALink) {
  std::filesystem::create_directory(dir / "kept");
  ASSERT_TRUE(writeScoreFile(filledWith(0x42).data(), (dir / "kept" / "table").c_str()));
  std::filesystem::create_symlink(dir / "kept" / "table", dir / "hiscores");
  const Table table = sampleTable();
  ASSERT_TRUE(writeScoreFile(table.data(), "hiscores"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "hiscores"));
  Table read(scoreEntryCount);
  ASSERT_TRUE(readScoreFile(read.data(), (dir / "kept" / "table").c_str()));
  EXPECT_EQ(read[0].score, table[0].score);
  EXPECT_EQ(std::filesystem::file_size(dir / "kept" / "table"), scoreFileSize);
}

}  // namespace
