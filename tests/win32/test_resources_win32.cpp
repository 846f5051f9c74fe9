// The Windows resources of an executable, read back through platform::findResource: every
// entry of resources/resources.txt must come back with exactly the bytes of its file (a
// wrong type name, number or file in the resource script loses or swaps one), lookups that
// do not match must come back empty, and the program icon and version must be there.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/resources.h"

namespace {

using platform::ResourceType;

const std::string resourceDir = QUOBEX_SOURCE_DIR "/resources";

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Listed {
  int id;
  ResourceType type;
  std::string file;
};

// The list as the build reads it: "number type file name" lines, the others comments.
std::vector<Listed> listedResources() {
  std::ifstream in(resourceDir + "/resources.txt");
  std::vector<Listed> listed;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] < '0' || line[0] > '9') continue;
    std::istringstream fields(line);
    Listed entry;
    std::string type;
    fields >> entry.id >> type >> entry.file;
    entry.type = type == "Picture" ? ResourceType::Picture
                 : type == "Sound" ? ResourceType::Sound
                                   : ResourceType::Icon;
    listed.push_back(entry);
  }
  return listed;
}

TEST(WindowsResources, EveryListedResourceHasTheBytesOfItsFile) {
  const std::vector<Listed> listed = listedResources();
  ASSERT_FALSE(listed.empty());
  for (const Listed& entry : listed) {
    SCOPED_TRACE(entry.file);
    const std::vector<uint8_t> expected = readFile(resourceDir + "/" + entry.file);
    ASSERT_FALSE(expected.empty());
    const platform::Resource found = platform::findResource(entry.id, entry.type);
    ASSERT_NE(found.data, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(found.data, found.data + found.size), expected);
  }
}

TEST(WindowsResources, LookupsThatMatchNothingAreEmpty) {
  struct Case {
    int id;
    ResourceType type;
  } cases[] = {
      {2501, ResourceType::Sound},    // a picture asked for as a sound
      {2504, ResourceType::Picture},  // a sound asked for as a picture
      {2501, ResourceType::Icon},     // a picture asked for as the icon
      {1501, ResourceType::Picture},  // the icon asked for as a picture
      {2599, ResourceType::Picture},  // no such number
      {1, ResourceType::Picture},     // the manifest's number
      {0, ResourceType::Sound},
      {-2501, ResourceType::Picture},
      {0x10000 + 2501, ResourceType::Picture},  // would alias 2501 in 16 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const platform::Resource found = platform::findResource(c.id, c.type);
    EXPECT_EQ(found.data, nullptr);
    EXPECT_EQ(found.size, 0u);
  }
}

// The icon group (what Explorer and the window show) holds the four sizes, each as an icon
// image of its own in the executable.
TEST(WindowsResources, ProgramIconHasItsFourSizes) {
#pragma pack(push, 2)
  struct GroupEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
  };
#pragma pack(pop)
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC group =
      FindResourceW(module, MAKEINTRESOURCEW(1501), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
  ASSERT_NE(group, nullptr);
  const auto* header = static_cast<const WORD*>(LockResource(LoadResource(module, group)));
  ASSERT_NE(header, nullptr);
  ASSERT_EQ(header[1], 1);  // icons, not cursors
  const auto* entries = reinterpret_cast<const GroupEntry*>(header + 3);
  std::vector<int> sizes;
  for (int i = 0; i < header[2]; ++i) {
    const int width = entries[i].width == 0 ? 256 : entries[i].width;
    EXPECT_EQ(entries[i].height == 0 ? 256 : entries[i].height, width);
    sizes.push_back(width);
    HRSRC image =
        FindResourceW(module, MAKEINTRESOURCEW(entries[i].id), MAKEINTRESOURCEW(3));  // RT_ICON
    ASSERT_NE(image, nullptr) << width;
    EXPECT_EQ(SizeofResource(module, image), entries[i].bytes) << width;
  }
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48, 256}));
  // Windows makes a window icon of it.
  HICON icon =
      static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(1501), IMAGE_ICON, 32, 32, 0));
  EXPECT_NE(icon, nullptr);
  if (icon != nullptr) DestroyIcon(icon);
}

// The version block and the manifest, as Windows reads them from the executable file.
TEST(WindowsResources, VersionAndManifestAreThere) {
  wchar_t path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  ASSERT_GT(size, 0u);
  std::vector<uint8_t> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, block.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, DWORD{2} << 16 | 0);
  EXPECT_EQ(fixed->dwFileVersionLS, DWORD{3} << 16 | 0);
  wchar_t* name = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\StringFileInfo\\040904B0\\ProductName",
                             reinterpret_cast<void**>(&name), &length));
  EXPECT_STREQ(name, L"Quobex 2");

  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  ASSERT_NE(manifest, nullptr);
  const auto* text = static_cast<const char*>(LockResource(LoadResource(module, manifest)));
  const std::string manifestText(text, SizeofResource(module, manifest));
  EXPECT_NE(manifestText.find("PerMonitorV2"), std::string::npos);
}

}  // namespace
