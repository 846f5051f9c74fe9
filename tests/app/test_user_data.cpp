// The per-user data directory: which path the environment gives, and entering it on a
// real file system (created 0700 with its missing parents, kept as it is when present,
// refused with a reason when it cannot be made).
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/user_data.h"

namespace fs = std::filesystem;

namespace {

TEST(UserData, DirectoryFromTheEnvironment) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {nullptr, "/home/ann", "/home/ann/.local/share/quobex2"},
      {"/data/ann", "/home/ann", "/data/ann/quobex2"},
      {"", "/home/ann", "/home/ann/.local/share/quobex2"},
      {"relative/share", "/home/ann", "/home/ann/.local/share/quobex2"},
      {"/data/ann", nullptr, "/data/ann/quobex2"},
      {nullptr, nullptr, ""},
      {nullptr, "", ""},
      {"", "home/ann", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(userDataDirectory(c.xdg, c.home), c.expected)
        << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
  }
}

class EnterDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    start = fs::current_path();
    char pattern[] = "/tmp/quobex2-userdata.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
  }
  void TearDown() override {
    fs::current_path(start);
    fs::remove_all(root);
  }
  static unsigned modeOf(const fs::path& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  fs::path start;
  fs::path root;
};

TEST_F(EnterDirectory, CreatesTheMissingPartsPrivate) {
  const fs::path dir = root / "home/.local/share/quobex2";
  fs::create_directory(root / "home");
  fs::permissions(root / "home", fs::perms(0755));
  std::string why;
  ASSERT_TRUE(enterDirectory(dir.string(), why)) << why;
  EXPECT_EQ(fs::current_path(), dir);
  EXPECT_EQ(modeOf(root / "home"), 0755u);
  for (const fs::path& made : {root / "home/.local", root / "home/.local/share", dir}) {
    EXPECT_EQ(modeOf(made), 0700u) << made;
  }
}

TEST_F(EnterDirectory, KeepsAnExistingDirectoryAsItIs) {
  const fs::path dir = root / "quobex2";
  fs::create_directory(dir);
  fs::permissions(dir, fs::perms(0750));
  std::ofstream(dir / "hiscores") << "kept";
  std::string why;
  ASSERT_TRUE(enterDirectory(dir.string(), why)) << why;
  EXPECT_EQ(fs::current_path(), dir);
  EXPECT_EQ(modeOf(dir), 0750u);
  EXPECT_TRUE(fs::exists("hiscores"));
}

TEST_F(EnterDirectory, RefusesWithAReasonAndStaysPut) {
  std::ofstream(root / "file") << "not a directory";
  struct Case {
    std::string dir;
    std::string why;
  };
  const Case cases[] = {
      {(root / "file/share/quobex2").string(),
       "cannot create " + (root / "file/share").string() + ": Not a directory"},
      {(root / "file").string(), "cannot enter " + (root / "file").string() + ": Not a directory"},
      {"", "neither XDG_DATA_HOME nor HOME is an absolute path"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(enterDirectory(c.dir, why)) << c.dir;
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(fs::current_path(), start);
  }
}

}  // namespace
