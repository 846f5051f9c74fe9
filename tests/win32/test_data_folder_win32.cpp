// The user's data folder, and a table, in folders whose names the ANSI code page cannot
// spell (a user called "Ωμέγα" has such a %APPDATA%): the score journal kept there, and the
// table, are written, read and removed through the same file service as every save, in that
// very folder. Built twice: with the program's manifest (test_data_folder), whose process
// code page is UTF-8, and without it (test_data_folder_ansi), where Windows keeps the ANSI
// code page and the folder is reached by its short name.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/files/file_replacement.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Spelled in no ANSI code page at once: Greek, Japanese and Czech letters.
const wchar_t* const oddName = L"\u03a9\u03bc\u03ad\u03b3\u03b1 \u65e5\u672c Dvo\u0159\u00e1k";

// The names in folder (wide), without "." and "..".
std::vector<std::wstring> namesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

void removeTree(const std::wstring& folder) {
  for (const std::wstring& name : namesIn(folder)) {
    const std::wstring path = folder + L"\\" + name;
    if (GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY)
      removeTree(path);
    else
      DeleteFileW(path.c_str());
  }
  RemoveDirectoryW(folder.c_str());
}

bool exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string utf8(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

// %APPDATA% set to root\<oddName> for the test, root a new folder under the temporary one;
// the working directory and %APPDATA% as they were afterwards.
class OddDataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    root = std::wstring(temp) + L"quobex2-data-folder-" + std::to_wstring(GetCurrentProcessId());
    removeTree(root);
    ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
    appData = root + L"\\" + oddName;
    ASSERT_TRUE(CreateDirectoryW(appData.c_str(), nullptr));
    wchar_t was[32768];
    const DWORD n = GetEnvironmentVariableW(L"APPDATA", was, 32768);
    hadAppData = n > 0 && n < 32768;
    if (hadAppData) oldAppData.assign(was, n);
    ASSERT_TRUE(SetEnvironmentVariableW(L"APPDATA", appData.c_str()));
    wchar_t cwd[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, cwd);
    oldDirectory = cwd;
  }
  void TearDown() override {
    SetCurrentDirectoryW(oldDirectory.c_str());
    SetEnvironmentVariableW(L"APPDATA", hadAppData ? oldAppData.c_str() : nullptr);
    removeTree(root);
  }

  std::wstring root, appData, oldAppData, oldDirectory;
  bool hadAppData = false;
};

TEST_F(OddDataFolderTest, JournalInTheDataFolderIsWrittenReadAndRemovedThere) {
  const platform::DataDirectory where = platform::userDataDirectory();
  ASSERT_FALSE(where.base.empty());
  if (GetACP() == CP_UTF8) {
    EXPECT_EQ(where.base, utf8(appData));
  }
  std::string why;
  const std::string folder = platform::makeDataDirectory(where, why);
  ASSERT_FALSE(folder.empty()) << why;

  const std::string journal = folder + "\\hiscores-0123456789abcdef.quobex2-journal";
  const Bytes bytes{'Q', 'B', 'X', '2', 1, 2, 3};
  {
    platform::FileReplacement replacement(journal.c_str());
    ASSERT_TRUE(replacement.ready());
    ASSERT_TRUE(replacement.commit(bytes.data(), bytes.size()));
  }
  Bytes read;
  ASSERT_TRUE(platform::readSmallFile(journal.c_str(), read, 4096));
  EXPECT_EQ(read, bytes);
  // In the folder of that very name, and nothing else made anywhere.
  const std::wstring data = appData + L"\\Quobex 2";
  EXPECT_EQ(namesIn(root), std::vector<std::wstring>{oddName});
  EXPECT_EQ(namesIn(appData), std::vector<std::wstring>{L"Quobex 2"});
  EXPECT_EQ(namesIn(data), std::vector<std::wstring>{L"hiscores-0123456789abcdef.quobex2-journal"});

  platform::removeFile(journal.c_str());
  EXPECT_TRUE(namesIn(data).empty());
}

// --user-data: the game enters the data folder and keeps "hiscores" there, the name made
// full when a save is asked for.
TEST_F(OddDataFolderTest, TableInTheDataFolderIsSavedAndReadThere) {
  std::string why;
  ASSERT_TRUE(platform::enterDataDirectory(platform::userDataDirectory(), why)) << why;
  const std::string table = platform::absolutePath("hiscores");
  if (GetACP() == CP_UTF8) {
    EXPECT_EQ(table, utf8(appData + L"\\Quobex 2\\hiscores"));
  }
  const Bytes bytes(1500, 7);
  {
    platform::FileReplacement replacement(table.c_str());
    ASSERT_TRUE(replacement.ready());
    ASSERT_TRUE(replacement.commit(bytes.data(), bytes.size()));
  }
  Bytes read(1500);
  ASSERT_TRUE(platform::readWholeFile(table.c_str(), read.data(), read.size()));
  EXPECT_EQ(read, bytes);
  EXPECT_TRUE(exists(appData + L"\\Quobex 2\\hiscores"));
  EXPECT_EQ(namesIn(appData + L"\\Quobex 2"), std::vector<std::wstring>{L"hiscores"});
}

}  // namespace
