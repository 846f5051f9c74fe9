// The per-user data directory: which directory the environment gives, and entering it on a
// real file system (its missing parts created 0700, kept as they are when present, never
// the home or data directory it hangs below, refused with a reason when it cannot be made).
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/scoped_variable.h"

namespace fs = std::filesystem;

namespace {

TEST(UserData, DirectoryFromTheEnvironment) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* base;
    std::vector<std::string> below;
  };
  const Case cases[] = {
      {nullptr, "/home/ann", "/home/ann", {".local", "share", "quobex2"}},
      {"/data/ann", "/home/ann", "/data/ann", {"quobex2"}},
      {"", "/home/ann", "/home/ann", {".local", "share", "quobex2"}},
      {"relative/share", "/home/ann", "/home/ann", {".local", "share", "quobex2"}},
      {"/data/ann", nullptr, "/data/ann", {"quobex2"}},
      {nullptr, nullptr, "", {}},
      {nullptr, "", "", {}},
      {"", "home/ann", "", {}},
  };
  for (const Case& c : cases) {
    const ScopedVariable xdg("XDG_DATA_HOME", c.xdg);
    const ScopedVariable home("HOME", c.home);
    const platform::DataDirectory where = platform::userDataDirectory();
    EXPECT_EQ(where.base, c.base) << (c.xdg ? c.xdg : "(unset)") << " "
                                  << (c.home ? c.home : "(unset)");
    EXPECT_EQ(where.below, c.below);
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
  const fs::path home = root / "home";
  fs::create_directory(home);
  fs::permissions(home, fs::perms(0755));
  std::string why;
  ASSERT_TRUE(platform::enterDataDirectory({home.string(), {".local", "share", "quobex2"}}, why))
      << why;
  EXPECT_EQ(fs::current_path(), home / ".local/share/quobex2");
  EXPECT_EQ(modeOf(home), 0755u);
  for (const fs::path& made :
       {home / ".local", home / ".local/share", home / ".local/share/quobex2"}) {
    EXPECT_EQ(modeOf(made), 0700u) << made;
  }
}

TEST_F(EnterDirectory, KeepsAnExistingDirectoryAsItIs) {
  const fs::path dir = root / "quobex2";
  fs::create_directory(dir);
  fs::permissions(dir, fs::perms(0750));
  std::ofstream(dir / "hiscores") << "kept";
  std::string why;
  ASSERT_TRUE(platform::enterDataDirectory({root.string(), {"quobex2"}}, why)) << why;
  EXPECT_EQ(fs::current_path(), dir);
  EXPECT_EQ(modeOf(dir), 0750u);
  EXPECT_TRUE(fs::exists("hiscores"));
}

// A home or data directory that is missing is someone's mistake (or a service account's
// "/nonexistent"): it is reported, never made, whoever runs the game.
TEST_F(EnterDirectory, RefusesWithAReasonMakesNothingAndStaysPut) {
  std::ofstream(root / "file") << "not a directory";
  struct Case {
    platform::DataDirectory where;
    std::string why;
  };
  const std::string missing = (root / "nonexistent").string();
  const Case cases[] = {
      {{missing, {".local", "share", "quobex2"}}, missing + " is not an existing directory"},
      {{(root / "file").string(), {"quobex2"}},
       (root / "file").string() + " is not an existing directory"},
      {{root.string(), {"file", "share", "quobex2"}},
       "cannot create " + (root / "file/share").string() + ": Not a directory"},
      {{root.string(), {"file"}}, "cannot enter " + (root / "file").string() + ": Not a directory"},
      {{"", {}}, "neither XDG_DATA_HOME nor HOME is an absolute path"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(platform::enterDataDirectory(c.where, why)) << c.where.base;
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(fs::current_path(), start);
  }
  EXPECT_FALSE(fs::exists(root / "nonexistent"));
}

// A save's path is made full once, against the working directory of the moment; "/" as the
// working directory gives no doubled slash.
TEST(AbsolutePath, JoinsRelativePathsToTheWorkingDirectory) {
  const fs::path start = fs::current_path();
  struct Case {
    const char* directory;
    const char* path;
    std::string full;
  };
  const Case cases[] = {
      {"/tmp", "hiscores", "/tmp/hiscores"},
      {"/tmp", "kept/hiscores", "/tmp/kept/hiscores"},
      {"/tmp", "/var/games/hiscores", "/var/games/hiscores"},
      {"/", "hiscores", "/hiscores"},
  };
  for (const Case& c : cases) {
    fs::current_path(c.directory);
    EXPECT_EQ(platform::absolutePath(c.path), c.full) << c.directory << " " << c.path;
  }
  fs::current_path(start);
}

}  // namespace
