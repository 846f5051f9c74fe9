// The Windows file service (platform/files/files_win32.cpp) in the situations a Windows player's
// folder holds: a read-only table, a folder named "hiscores", a table another program holds
// open without sharing, a missing folder, tables a byte too short or too long, leftovers of
// killed saves; and two saves of one table, the second waiting for the first's lock, however
// the two spell the table's path. The lock is a named mutex: nothing but the table is left
// in the folder, and the hidden "hiscores.lock" of earlier versions goes.
// Built only for Windows; run under Wine by ctest.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr size_t tableSize = 1500;

Bytes pattern(size_t size, uint8_t seed) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
  return bytes;
}

Bytes contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// A fresh working directory per test, removed afterwards.
class Win32FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = fs::current_path();
    dir = fs::temp_directory_path() /
          ("quobex-files-" + std::to_string(GetCurrentProcessId()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  void TearDown() override {
    fs::current_path(previous);
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    SetFileAttributesA((dir / "hiscores").string().c_str(), FILE_ATTRIBUTE_NORMAL);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  std::vector<std::string> listing() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir, previous;
  HANDLE held = INVALID_HANDLE_VALUE;  // another program's handle on the table
};

struct Situation {
  const char* name;
  void (*build)(HANDLE& held);
  const char* path;
  bool readable;  // readWholeFile takes the old table
  bool saved;
};

const Bytes oldTable = pattern(tableSize, 11);
const Bytes newTable = pattern(tableSize, 22);

const Situation situations[] = {
    {"NoFileYet", [](HANDLE&) {}, "hiscores", false, true},
    {"RegularFile", [](HANDLE&) { put("hiscores", oldTable); }, "hiscores", true, true},
    {"ReadOnlyFile",
     [](HANDLE&) {
       put("hiscores", oldTable);
       ASSERT_TRUE(SetFileAttributesA("hiscores", FILE_ATTRIBUTE_READONLY));
     },
     "hiscores", true, false},
    {"FolderNamedHiscores", [](HANDLE&) { fs::create_directory("hiscores"); }, "hiscores", false,
     false},
    {"HeldOpenWithoutSharing",
     [](HANDLE& held) {
       put("hiscores", oldTable);
       held = CreateFileA("hiscores", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
       ASSERT_NE(held, INVALID_HANDLE_VALUE);
     },
     "hiscores", false, false},
    {"MissingFolder", [](HANDLE&) {}, "no-such-folder\\hiscores", false, false},
    {"ByteTooShort", [](HANDLE&) { put("hiscores", pattern(tableSize - 1, 3)); }, "hiscores", false,
     true},
    {"ByteTooLong", [](HANDLE&) { put("hiscores", pattern(tableSize + 1, 3)); }, "hiscores", false,
     true},
    {"LeftoverOfAKilledSave",
     [](HANDLE&) {
       put("hiscores", oldTable);
       put("hiscores.quobex2-save.Ab12Cd", pattern(700, 5));
     },
     "hiscores", true, true},
};

class Win32FileSituationTest : public Win32FilesTest,
                               public ::testing::WithParamInterface<Situation> {};

TEST_P(Win32FileSituationTest, ReadsAndSavesOnlyAPlainFile) {
  const Situation& s = GetParam();
  s.build(held);
  if (HasFatalFailure()) return;
  const bool folder = fs::is_directory(s.path);

  Bytes read(tableSize, 0xEE);
  EXPECT_EQ(platform::readWholeFile(s.path, read.data(), tableSize), s.readable);
  EXPECT_EQ(read, s.readable ? oldTable : Bytes(tableSize, 0xEE));

  bool saved = false;
  {
    platform::FileReplacement replacement(s.path);
    if (replacement.ready()) {
      Bytes current(tableSize);
      EXPECT_EQ(replacement.readCurrent(current.data(), tableSize), s.readable);
      saved = replacement.commit(newTable.data(), tableSize);
    }
  }
  EXPECT_EQ(saved, s.saved);
  const bool wasHeld = held != INVALID_HANDLE_VALUE;
  if (wasHeld) CloseHandle(held);
  held = INVALID_HANDLE_VALUE;
  if (s.saved) {
    EXPECT_EQ(contents(s.path), newTable);
    EXPECT_EQ(listing(), std::vector<std::string>{"hiscores"});
  } else if (folder) {
    EXPECT_TRUE(fs::is_directory(s.path));
    EXPECT_EQ(listing(), std::vector<std::string>{"hiscores"});
  } else if (s.readable || wasHeld) {
    EXPECT_EQ(contents(s.path), oldTable);
    EXPECT_EQ(listing(), std::vector<std::string>{"hiscores"});
  } else {
    EXPECT_TRUE(listing().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Situations, Win32FileSituationTest, ::testing::ValuesIn(situations),
                         [](const ::testing::TestParamInfo<Situation>& info) {
                           return std::string(info.param.name);
                         });

// A failed write leaves the old table whole and no temporary; a first save that fails
// leaves no table at all.
TEST_F(Win32FilesTest, FailedWriteKeepsTheOldFile) {
  const platform::WriteStep failing = [](platform::FileHandle file, const uint8_t* bytes,
                                         size_t length) {
    platform::writeAll(file, bytes, length / 2);
    return false;
  };
  {
    platform::FileReplacement replacement("hiscores");
    ASSERT_TRUE(replacement.ready());
    EXPECT_FALSE(replacement.commit(newTable.data(), tableSize, failing));
  }
  EXPECT_TRUE(listing().empty());
  put("hiscores", oldTable);
  {
    platform::FileReplacement replacement("hiscores");
    ASSERT_TRUE(replacement.ready());
    EXPECT_FALSE(replacement.commit(newTable.data(), tableSize, failing));
  }
  EXPECT_EQ(contents("hiscores"), oldTable);
  EXPECT_EQ(listing(), std::vector<std::string>{"hiscores"});
}

// A second save of the same table waits for the first one's lock and then reads what the
// first one wrote: the merge of two games needs exactly that.
TEST_F(Win32FilesTest, SecondSaveWaitsForTheFirstAndSeesItsTable) {
  put("hiscores", oldTable);
  auto first = std::make_unique<platform::FileReplacement>("hiscores");
  ASSERT_TRUE(first->ready());
  Bytes seenBySecond(tableSize);
  bool secondReady = false, secondRead = false, secondSaved = false;
  std::thread second([&] {
    platform::FileReplacement replacement("hiscores");
    secondReady = replacement.ready();
    secondRead = replacement.readCurrent(seenBySecond.data(), tableSize);
    const Bytes third = pattern(tableSize, 33);
    secondSaved = replacement.commit(third.data(), tableSize);
  });
  Sleep(200);
  EXPECT_TRUE(first->commit(newTable.data(), tableSize));
  first.reset();
  second.join();
  EXPECT_TRUE(secondReady);
  EXPECT_TRUE(secondRead);
  EXPECT_EQ(seenBySecond, newTable);
  EXPECT_TRUE(secondSaved);
  EXPECT_EQ(contents("hiscores"), pattern(tableSize, 33));
}

// The lock is the table's, whatever spelling of its path a save is given: a save through
// the full path in other letters and slashes waits for one through the plain name. Saves
// of another table in the same folder do not wait.
TEST_F(Win32FilesTest, EverySpellingOfThePathMeetsTheSameLock) {
  put("hiscores", oldTable);
  put("other", oldTable);
  auto first = std::make_unique<platform::FileReplacement>("hiscores");
  ASSERT_TRUE(first->ready());
  {
    platform::FileReplacement unrelated("other");
    EXPECT_TRUE(unrelated.ready());
  }
  std::string full = fs::absolute("hiscores").string();
  for (char& c : full)
    c = c == '\\' ? '/' : static_cast<char>(toupper(static_cast<unsigned char>(c)));
  std::atomic<bool> secondReady{false};
  std::thread second([&] {
    platform::FileReplacement replacement(full.c_str());
    secondReady = replacement.ready();
  });
  Sleep(500);
  EXPECT_FALSE(secondReady);  // still waiting for the first
  first.reset();
  second.join();
  EXPECT_TRUE(secondReady);
  EXPECT_EQ(listing(), (std::vector<std::string>{"hiscores", "other"}));
}

// The hidden, empty lock file that earlier versions left beside the table goes with the
// next save; a visible file of that name, or one with content, is someone else's and stays.
TEST_F(Win32FilesTest, EarlierVersionsLockFileGoes) {
  for (const bool hiddenAndEmpty : {true, false}) {
    SCOPED_TRACE(hiddenAndEmpty ? "hidden and empty" : "visible, with content");
    fs::remove("hiscores.lock");
    put("hiscores.lock", hiddenAndEmpty ? Bytes{} : Bytes{1, 2, 3});
    if (hiddenAndEmpty) SetFileAttributesA("hiscores.lock", FILE_ATTRIBUTE_HIDDEN);
    {
      platform::FileReplacement replacement("hiscores");
      ASSERT_TRUE(replacement.ready());
      EXPECT_TRUE(replacement.commit(newTable.data(), tableSize));
    }
    const std::vector<std::string> expected =
        hiddenAndEmpty ? std::vector<std::string>{"hiscores"}
                       : std::vector<std::string>{"hiscores", "hiscores.lock"};
    EXPECT_EQ(listing(), expected);
  }
}

TEST_F(Win32FilesTest, DataDirectoryIsMadeBelowAnExistingAppData) {
  std::string why;
  const std::string appData = dir.string();
  ASSERT_TRUE(platform::enterDataDirectory({appData, {"Quobex 2"}}, why)) << why;
  EXPECT_EQ(fs::current_path(), dir / "Quobex 2");
  fs::current_path(dir);
  ASSERT_TRUE(platform::enterDataDirectory({appData, {"Quobex 2"}}, why)) << why;  // kept
  fs::current_path(dir);
  EXPECT_FALSE(platform::enterDataDirectory({appData + "\\missing", {"Quobex 2"}}, why));
  EXPECT_EQ(why, appData + "\\missing is not an existing directory");
  EXPECT_FALSE(fs::exists(dir / "missing"));
  EXPECT_EQ(platform::userDataDirectory().below, std::vector<std::string>{"Quobex 2"});
}

}  // namespace
