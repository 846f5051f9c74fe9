// The Windows file service (platform/files/files_win32.cpp) in the situations a Windows player's
// folder holds: a read-only table, a folder named "hiscores", a table another program holds
// open without sharing, a missing folder, tables a byte too short or too long, leftovers of
// killed saves; and two saves of one table, the second waiting for the first's lock, however
// the two spell the table's path. The lock is a named mutex and a lock file deleted as it is
// closed: nothing but the table is left in the folder, after a save or a kill, and the
// hidden "hiscores.lock" of earlier versions goes. Processes with mutexes of different names,
// as copies on two machines sharing a folder have, are kept apart by the lock file alone:
// the binary runs itself as those processes (main, below).
// Built only for Windows; run under Wine by ctest.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/files/file_replacement.h"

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
      Bytes current;
      EXPECT_EQ(replacement.readCurrent(current, tableSize) && current.size() == tableSize,
                s.readable);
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
    secondRead = replacement.readCurrent(seenBySecond, tableSize) &&
                 seenBySecond.size() == tableSize;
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

// This binary run as another machine's game: the saves of a child process (see main).
// Each save reads the table under the lock, marks one byte of its own and writes the table
// back: a save that did not see the one before it undoes that one's mark.
constexpr char saveSlotsMode[] = "--save-slots";
// Takes the lock and keeps it until killed.
constexpr char holdLockMode[] = "--hold-lock";

// Starts this binary with arguments; the process's handle.
HANDLE startSelf(const std::string& arguments) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string line = std::string("\"") + self + "\" " + arguments;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return nullptr;
  CloseHandle(process.hThread);
  return process.hProcess;
}

// Waits for process to end; its exit code.
DWORD exitCodeOf(HANDLE process) {
  WaitForSingleObject(process, 120000);
  DWORD code = 999;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  return code;
}

// The saving child: count saves of table, slots first onwards, as machine.
int saveSlots(const char* table, const char* machine, int first, int count) {
  platform::separateSaveMutexForTests(machine);
  for (int slot = first; slot < first + count; ++slot) {
    bool saved = false;
    // A save skipped for a wait past its deadline is tried again, as the game's saver does.
    for (int attempt = 0; attempt < 20 && !saved; ++attempt) {
      platform::FileReplacement replacement(table);
      Bytes bytes;
      if (!replacement.ready() || !replacement.readCurrent(bytes, tableSize) ||
          bytes.size() != tableSize)
        continue;
      bytes[static_cast<size_t>(slot)] = 1;
      saved = replacement.commit(bytes.data(), tableSize);
    }
    if (!saved) return 3;
  }
  return 0;
}

// The holding child: makes signal once it holds table's lock, as machine. The signal appears
// by a rename of a closed file, so the test never sees it while this process still has it open
// (and cannot remove it).
int holdLock(const char* table, const char* machine, const char* signal) {
  platform::separateSaveMutexForTests(machine);
  platform::FileReplacement replacement(table);
  if (!replacement.ready()) return 3;
  const std::string written = std::string(signal) + ".part";
  put(written, {});
  if (!MoveFileExA(written.c_str(), signal, MOVEFILE_REPLACE_EXISTING)) return 4;
  Sleep(60000);  // killed long before; gone by itself should its test have crashed
  return 0;
}

// Three machines save into one table at once, each many times, with nothing in common but
// the folder: no mark is lost, and only the table is left.
TEST_F(Win32FilesTest, MachinesWithTheirOwnMutexesSavingAtOnceLoseNothing) {
  put("hiscores", Bytes(tableSize, 0));
  constexpr int machines = 3, savesEach = 40;
  std::vector<HANDLE> processes;
  const std::string table = (dir / "hiscores").string();
  for (int m = 0; m < machines; ++m) {
    processes.push_back(startSelf(std::string(saveSlotsMode) + " \"" + table + "\" machine-" +
                                  std::to_string(m) + " " + std::to_string(m * savesEach) + " " +
                                  std::to_string(savesEach)));
    ASSERT_NE(processes.back(), nullptr);
  }
  for (HANDLE process : processes) EXPECT_EQ(exitCodeOf(process), 0u);
  const Bytes result = contents("hiscores");
  ASSERT_EQ(result.size(), tableSize);
  int lost = 0;
  for (int slot = 0; slot < machines * savesEach; ++slot)
    lost += result[static_cast<size_t>(slot)] != 1;
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(listing(), std::vector<std::string>{"hiscores"});
}

// Another machine's save that holds the lock is waited for, to the deadline and no longer;
// killed, it leaves nothing beside the table, and the next save goes ahead at once.
TEST_F(Win32FilesTest, AnotherMachinesLockIsWaitedForAndGoesWithItsProcess) {
  put("hiscores", oldTable);
  const std::string table = (dir / "hiscores").string();
  const std::string signal = (dir / "held").string();
  const HANDLE holder =
      startSelf(std::string(holdLockMode) + " \"" + table + "\" other-machine \"" + signal + "\"");
  ASSERT_NE(holder, nullptr);
  for (int i = 0; i < 3000 && !fs::exists(signal); ++i) Sleep(10);
  ASSERT_TRUE(fs::exists(signal));
  fs::remove(signal);
  platform::separateSaveMutexForTests("this-machine");
  {
    const platform::SaveDeadline deadline(std::chrono::milliseconds(300));
    platform::FileReplacement replacement("hiscores", &deadline);
    EXPECT_FALSE(replacement.ready());
    EXPECT_TRUE(deadline.passed());
  }
  TerminateProcess(holder, 1);
  WaitForSingleObject(holder, 10000);
  CloseHandle(holder);
  // Its lock file is gone with it; the temporary it was writing goes with the next save.
  for (const std::string& name : listing()) EXPECT_EQ(name.find("lock"), std::string::npos);
  {
    const platform::SaveDeadline deadline(std::chrono::milliseconds(2000));
    platform::FileReplacement replacement("hiscores", &deadline);
    ASSERT_TRUE(replacement.ready());
    EXPECT_TRUE(replacement.commit(newTable.data(), tableSize));
  }
  platform::separateSaveMutexForTests("");
  EXPECT_EQ(contents("hiscores"), newTable);
  EXPECT_EQ(listing(), std::vector<std::string>{"hiscores"});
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

// The tests, or one of the child processes they start (saveSlots, holdLock).
int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == saveSlotsMode)
    return saveSlots(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
  if (argc == 5 && std::string(argv[1]) == holdLockMode) return holdLock(argv[2], argv[3], argv[4]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
