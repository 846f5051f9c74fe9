// The "hiscores" file in the situations a careless administrator or a hostile user makes:
// links (planted ones too, with the kernel's link protection on and off), a device node, a
// FIFO, a socket, a directory, odd permissions, owners and locks, the leftovers of killed
// saves, and saves killed with SIGKILL. Each situation is built in a
// scratch directory; a child process then reads, saves and reads again, as the user running
// the tests and (when that is root) as "nobody", under a time limit that turns a blocked
// call into a failure; the test then looks at everything left on disk.
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <random>
#include <thread>
#include <tuple>

#include "frontend_fixture.h"
#include "scores/score_file.h"
#include "tests/score_saves.h"

namespace {

namespace fs = std::filesystem;
using Table = std::vector<HighScoreEntry>;

// A table told apart by its id: entry 0's score is the id and every other byte follows
// from it, so a file mixing two saves cannot pass for either.
Table tableFor(uint32_t id) {
  Table table(scoreEntryCount);
  for (int e = 0; e < scoreEntryCount; ++e) {
    for (int b = 0; b < scoreNameBytes; ++b)
      table[e].name[b] = static_cast<uint8_t>(id * 7 + e * 13 + b * 3 + 1);
    table[e].score = e == 0 ? id : id * 2654435761u + static_cast<uint32_t>(e);
  }
  return table;
}

bool sameTable(const HighScoreEntry* actual, const Table& expected) {
  for (int e = 0; e < scoreEntryCount; ++e) {
    if (std::memcmp(actual[e].name, expected[e].name, scoreNameBytes) != 0) return false;
    if (actual[e].score != expected[e].score) return false;
  }
  return true;
}

constexpr uint32_t oldId = 11;
constexpr uint32_t newId = 22;
// An owner that is neither root nor nobody; no account needs to exist for it.
constexpr uid_t spareUid = 4242;
constexpr gid_t spareGid = 4243;
constexpr unsigned caseTimeLimitSeconds = 30;
constexpr char stale[] = "hiscores.quobex2-save.Ab12Cd";
constexpr char live[] = "hiscores.quobex2-save.Live01";

// What the tests see of a name: type, permissions, owner, device number, link text and a
// regular file's bytes, compared before and after a save.
struct Snapshot {
  bool exists = false;
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  dev_t rdev = 0;
  std::string linkText;
  std::vector<uint8_t> bytes;
  bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const fs::path& path) {
  Snapshot s;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return s;
  s.exists = true;
  s.mode = st.st_mode;
  s.uid = st.st_uid;
  s.gid = st.st_gid;
  s.rdev = S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? st.st_rdev : 0;
  if (S_ISLNK(st.st_mode)) s.linkText = fs::read_symlink(path).string();
  if (S_ISREG(st.st_mode)) {
    std::ifstream in(path, std::ios::binary);
    s.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return s;
}

std::ostream& operator<<(std::ostream& out, const Snapshot& s) {
  if (!s.exists) return out << "(nothing)";
  return out << "mode " << std::oct << s.mode << std::dec << " owner " << s.uid << ":" << s.gid
             << " rdev " << s.rdev << " link '" << s.linkText << "' " << s.bytes.size() << " bytes";
}

// Every name below root, relative and sorted, links not followed.
std::vector<std::string> tree(const fs::path& root) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(root))
    names.push_back(e.path().lexically_relative(root).string());
  std::sort(names.begin(), names.end());
  return names;
}

// What a situation is built with: the user who will save, and what must be undone after.
struct Scene {
  uid_t uid = 0;
  gid_t gid = 0;
  std::string skip;                    // set when this machine cannot build the situation
  std::vector<fs::path> immutable;     // made immutable for root; released afterwards
  std::vector<fs::path> readOnlyDirs;  // made read-only for others; writable again afterwards
  int liveLock = -1;                   // a file whose lock another program holds

  void own(const char* path) const { ASSERT_EQ(::lchown(path, uid, gid), 0) << path; }
  // A valid table with id oldId, owned by the saving user.
  void oldTable(const char* path, mode_t mode) const {
    ASSERT_TRUE(writeScoreFile(tableFor(oldId).data(), path));
    ASSERT_EQ(::chmod(path, mode), 0);
    own(path);
  }
  void directory(const char* path) const {
    ASSERT_EQ(::mkdir(path, 0755), 0) << path;
    own(path);
  }
  void link(const char* target, const char* path) const {
    ASSERT_EQ(::symlink(target, path), 0) << path;
    own(path);
  }
  // Read-only for the saving user. Root writes through the mode bits (and would pass for
  // the wrong reason), so for root it is made immutable instead.
  void readOnly(const char* path) {
    struct stat st;
    ASSERT_EQ(::stat(path, &st), 0);
    if (uid != 0) {
      ASSERT_EQ(::chmod(path, S_ISDIR(st.st_mode) ? 0555 : 0444), 0);
      if (S_ISDIR(st.st_mode)) readOnlyDirs.push_back(fs::absolute(path));
      return;
    }
    const fs::path absolute = fs::absolute(path);
    const std::string command = "chattr +i '" + absolute.string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) {
      skip = "chattr +i does not work here";
      return;
    }
    immutable.push_back(absolute);
  }
  void release() {
    for (const fs::path& path : immutable) {
      const std::string command = "chattr -i '" + path.string() + "'";
      EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
    immutable.clear();
    for (const fs::path& path : readOnlyDirs) EXPECT_EQ(::chmod(path.c_str(), 0755), 0) << path;
    readOnlyDirs.clear();
    if (liveLock >= 0) ::close(liveLock);
    liveLock = -1;
  }
};

struct Situation {
  const char* name;
  void (*build)(Scene&);  // runs in the case directory, which belongs to the saving user
  const char* target;     // the final name behind "hiscores", where a save must land
  bool shownBefore;       // the old table is read through "hiscores" before the save
  bool saved;
  bool buildNeedsRoot;  // mknod, chown to another user
  bool onlyRootSaves;   // no run as nobody: the situation is about root's save
  const char* removed;  // a leftover the save must clear, or nullptr
};

void PrintTo(const Situation& s, std::ostream* out) { *out << s.name; }

const Situation situations[] = {
    {"NoFileYet", [](Scene&) {}, "hiscores", false, true, false, false, nullptr},
    {"RegularFile", [](Scene& s) { s.oldTable("hiscores", 0640); }, "hiscores", true, true, false,
     false, nullptr},
    {"ReadOnlyFile",
     [](Scene& s) {
       s.oldTable("hiscores", 0640);
       s.readOnly("hiscores");
     },
     "hiscores", true, false, false, false, nullptr},
    {"LinkToAFile",
     [](Scene& s) {
       s.directory("kept");
       s.oldTable("kept/table", 0604);
       s.link("kept/table", "hiscores");
     },
     "kept/table", true, true, false, false, nullptr},
    // Saved where a plain write through the link would create the file.
    {"DanglingLink",
     [](Scene& s) {
       s.directory("kept");
       s.link("kept/table", "hiscores");
     },
     "kept/table", false, true, false, false, nullptr},
    {"DanglingLinkIntoAMissingDirectory", [](Scene& s) { s.link("gone/table", "hiscores"); },
     "gone/table", false, false, false, false, nullptr},
    {"LinkToACharacterDevice",
     [](Scene& s) {
       if (::mknod("null", S_IFCHR | 0666, makedev(1, 3)) != 0) {
         s.skip = std::string("mknod: ") + std::strerror(errno);
         return;
       }
       s.link("null", "hiscores");
     },
     "null", false, false, true, false, nullptr},
    {"LoopOfLinks",
     [](Scene& s) {
       s.link("loop", "hiscores");
       s.link("hiscores", "loop");
     },
     "hiscores", false, false, false, false, nullptr},
    {"Fifo",
     [](Scene& s) {
       ASSERT_EQ(::mkfifo("hiscores", 0666), 0);
       s.own("hiscores");
     },
     "hiscores", false, false, false, false, nullptr},
    {"Directory", [](Scene& s) { s.directory("hiscores"); }, "hiscores", false, false, false, false,
     nullptr},
    {"Socket",
     [](Scene& s) {
       const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
       ASSERT_GE(fd, 0);
       sockaddr_un address{};
       address.sun_family = AF_UNIX;
       std::strcpy(address.sun_path, "hiscores");
       const int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
       ::close(fd);
       ASSERT_EQ(bound, 0);
       s.own("hiscores");
     },
     "hiscores", false, false, false, false, nullptr},
    // Written in place: the directory refuses the temporary.
    {"WritableFileInAReadOnlyDirectory",
     [](Scene& s) {
       s.oldTable("hiscores", 0640);
       s.readOnly(".");
     },
     "hiscores", true, true, false, false, nullptr},
    {"AnotherUsersFileSavedByRoot",
     [](Scene& s) {
       s.oldTable("hiscores", 0644);
       ASSERT_EQ(::chown("hiscores", spareUid, spareGid), 0);
     },
     "hiscores", true, true, true, true, nullptr},
    // The saver may not give a new file the table's group: written in place, group kept.
    {"OwnFileOfAGroupTheSaverIsNotIn",
     [](Scene& s) {
       s.oldTable("hiscores", 0640);
       ASSERT_EQ(::chown("hiscores", s.uid, spareGid), 0);
     },
     "hiscores", true, true, true, false, nullptr},
    // A shared scores directory: anyone may add files, but only the owner of the table may
    // replace it. Nobody writes it in place, root replaces it keeping the owner.
    {"AnotherUsersWritableFileInAStickyDirectory",
     [](Scene& s) {
       s.oldTable("hiscores", 0666);
       ASSERT_EQ(::chown("hiscores", spareUid, spareGid), 0);
       ASSERT_EQ(::chown(".", 0, 0), 0);
       ASSERT_EQ(::chmod(".", 01777), 0);
     },
     "hiscores", true, true, true, false, nullptr},
    // Another program holds the table's lock for good: the save gives up after a while
    // rather than hang the game, and leaves the table as it was.
    {"TableLockedForGoodByAnotherProgram",
     [](Scene& s) {
       s.oldTable("hiscores", 0640);
       s.liveLock = ::open("hiscores", O_RDONLY | O_CLOEXEC);
       ASSERT_EQ(::flock(s.liveLock, LOCK_EX | LOCK_NB), 0);
     },
     "hiscores", true, false, false, false, nullptr},
    // Only the game's own dead temporaries go: not one a running save holds, nor look-alikes.
    {"LeftoversOfKilledSaves",
     [](Scene& s) {
       s.oldTable("hiscores", 0640);
       for (const char* name : {stale, live, "hiscores.quobex2-save.Ab12C", "hiscores.a1B2c3",
                                "other.quobex2-save.Ab12Cd"}) {
         std::ofstream(name) << "old";
         s.own(name);
       }
       s.directory("hiscores.quobex2-save.Dir123");
       ASSERT_EQ(::mkfifo("hiscores.quobex2-save.Fifo12", 0666), 0);
       s.liveLock = ::open(live, O_RDONLY | O_CLOEXEC);
       ASSERT_EQ(::flock(s.liveLock, LOCK_EX | LOCK_NB), 0);
     },
     "hiscores", true, true, false, false, stale},
};

enum class Runner { Tester, Nobody };

void PrintTo(Runner runner, std::ostream* out) {
  *out << (runner == Runner::Tester ? "as the tester" : "as nobody");
}

// What the child saw: the tables read through "hiscores" before and after its save.
struct Outcome {
  bool shownBefore;
  bool saved;
  bool shownAfter;
  HighScoreEntry before[scoreEntryCount];
  HighScoreEntry after[scoreEntryCount];
};

// Reads, saves tableFor(newId) and reads again in a child process running as uid:gid with
// umask 022. The child dies by SIGALRM when any of it blocks.
::testing::AssertionResult readSaveRead(uid_t uid, gid_t gid, Outcome& outcome) {
  void* shared =
      ::mmap(nullptr, sizeof(Outcome), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) return ::testing::AssertionFailure() << "mmap failed";
  Outcome* result = new (shared) Outcome{};
  const Table fresh = tableFor(newId);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(caseTimeLimitSeconds);
    if (uid != ::geteuid() &&
        (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
      ::_exit(3);
    ::umask(022);
    result->shownBefore = readScoreFile(result->before, "hiscores");
    result->saved = writeScoreFile(fresh.data(), "hiscores");
    result->shownAfter = readScoreFile(result->after, "hiscores");
    ::_exit(0);
  }
  int status = 0;
  const bool waited = pid > 0 && ::waitpid(pid, &status, 0) == pid;
  outcome = *result;
  ::munmap(shared, sizeof(Outcome));
  if (!waited) return ::testing::AssertionFailure() << "could not run the child";
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
    return ::testing::AssertionFailure() << "blocked for " << caseTimeLimitSeconds << " s";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return ::testing::AssertionFailure() << "the child ended with status " << status;
  return ::testing::AssertionSuccess();
}

class ScoreFileSituationTest : public FrontendTest,
                               public ::testing::WithParamInterface<std::tuple<Situation, Runner>> {
 protected:
  void TearDown() override {
    scene.release();
    FrontendTest::TearDown();
  }
  Scene scene;
};

// The user who saves for runner; an empty result, or why this machine cannot run as it.
std::string saverFor(Runner runner, Scene& scene) {
  if (runner == Runner::Tester) {
    scene.uid = ::geteuid();
    scene.gid = ::getegid();
    return {};
  }
  if (::geteuid() != 0) return "running as nobody needs root";
  const passwd* nobody = ::getpwnam("nobody");
  if (!nobody) return "there is no user nobody";
  scene.uid = nobody->pw_uid;
  scene.gid = nobody->pw_gid;
  return {};
}

TEST_P(ScoreFileSituationTest, SavesOnlyOverARegularFileAndNeverBlocks) {
  const auto& [situation, runner] = GetParam();
  if (situation.buildNeedsRoot && ::geteuid() != 0)
    GTEST_SKIP() << "building this situation needs root";
  if (const std::string why = saverFor(runner, scene); !why.empty()) GTEST_SKIP() << why;
  // The fixture's directory is private; the case directory in it belongs to the saver.
  ASSERT_EQ(::chmod(dir.c_str(), 0711), 0);
  const fs::path caseDir = dir / "case";
  fs::create_directory(caseDir);
  ASSERT_EQ(::chown(caseDir.c_str(), scene.uid, scene.gid), 0);
  fs::current_path(caseDir);
  situation.build(scene);
  if (HasFatalFailure()) return;
  if (!scene.skip.empty()) GTEST_SKIP() << scene.skip;

  const Snapshot nameBefore = snapshot("hiscores");
  const Snapshot targetBefore = snapshot(situation.target);
  const std::vector<std::string> treeBefore = tree(caseDir);

  Outcome outcome;
  ASSERT_TRUE(readSaveRead(scene.uid, scene.gid, outcome));
  scene.release();

  EXPECT_EQ(outcome.shownBefore, situation.shownBefore);
  if (outcome.shownBefore) {
    EXPECT_TRUE(sameTable(outcome.before, tableFor(oldId)));
  }
  EXPECT_EQ(outcome.saved, situation.saved);

  const Snapshot targetAfter = snapshot(situation.target);
  if (situation.saved) {
    EXPECT_TRUE(S_ISREG(targetAfter.mode)) << targetAfter;
    Table stored(scoreEntryCount);
    EXPECT_TRUE(readScoreFile(stored.data(), situation.target));
    EXPECT_TRUE(sameTable(stored.data(), tableFor(newId)));
    // A replaced file keeps mode and owner; a new one is the saver's, under its umask.
    EXPECT_EQ(targetAfter.mode & 07777, targetBefore.exists ? targetBefore.mode & 07777 : 0644u);
    EXPECT_EQ(targetAfter.uid, targetBefore.exists ? targetBefore.uid : scene.uid);
    EXPECT_EQ(targetAfter.gid, targetBefore.exists ? targetBefore.gid : scene.gid);
    EXPECT_TRUE(outcome.shownAfter);
    EXPECT_TRUE(sameTable(outcome.after, tableFor(newId)));
  } else {
    EXPECT_EQ(targetAfter, targetBefore) << "was " << targetBefore << ", is " << targetAfter;
    EXPECT_EQ(outcome.shownAfter, outcome.shownBefore);
    if (outcome.shownAfter) {
      EXPECT_TRUE(sameTable(outcome.after, tableFor(oldId)));
    }
  }
  if (std::string(situation.target) != "hiscores") {
    EXPECT_EQ(snapshot("hiscores"), nameBefore) << "the link stays as it was";
  }

  std::vector<std::string> expectedTree = treeBefore;
  if (situation.removed) std::erase(expectedTree, std::string(situation.removed));
  if (situation.saved && !targetBefore.exists) expectedTree.push_back(situation.target);
  std::sort(expectedTree.begin(), expectedTree.end());
  EXPECT_EQ(tree(caseDir), expectedTree);
}

// Every situation as the tester; the ones not about root's own save as nobody too.
std::vector<std::tuple<Situation, Runner>> runs() {
  std::vector<std::tuple<Situation, Runner>> all;
  for (const Situation& s : situations) {
    all.emplace_back(s, Runner::Tester);
    if (!s.onlyRootSaves) all.emplace_back(s, Runner::Nobody);
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(
    Situations, ScoreFileSituationTest, ::testing::ValuesIn(runs()),
    [](const ::testing::TestParamInfo<ScoreFileSituationTest::ParamType>& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) == Runner::Tester ? "_AsTester" : "_AsNobody");
    });

// A link named "hiscores" that someone planted in a shared directory (owned by root, writable
// by all, like the system's temporary directory), pointing at a table of the saver's in a
// directory of its own. The save follows it exactly where the kernel would: with
// fs.protected_symlinks on, not in a sticky directory when the link is a third user's.
struct PlantedLink {
  const char* name;
  bool sticky;        // the shared directory is 1777, else 0777
  uid_t linkOwner;    // spareUid for a third user; root owns the directory
  bool ownedBySaver;  // the link belongs to the saver instead
  bool targetExists;  // the saver's table is there (else the link dangles)
  bool followedWhenProtected;
};

void PrintTo(const PlantedLink& p, std::ostream* out) { *out << p.name; }

const PlantedLink plantedLinks[] = {
    {"ThirdUsersLinkInAStickyDirectory", true, spareUid, false, true, false},
    {"ThirdUsersDanglingLinkInAStickyDirectory", true, spareUid, false, false, false},
    {"SaversOwnLinkInAStickyDirectory", true, spareUid, true, true, true},
    {"DirectoryOwnersLinkInAStickyDirectory", true, 0, false, true, true},
    {"ThirdUsersLinkInADirectoryWithoutStickyBit", false, spareUid, false, true, true},
};

// Sets fs.protected_symlinks for one test and puts the old value back afterwards. The
// setting is the whole machine's, and ctest runs tests side by side: a lock file serialises
// the tests that change it.
class ProtectedSymlinks {
 public:
  static constexpr char setting[] = "/proc/sys/fs/protected_symlinks";
  // Empty when the setting now has the value wanted, else why it cannot be changed here.
  std::string set(bool on) {
    const fs::path lockName = fs::temp_directory_path() / "quobex2-protected-symlinks.lock";
    lock_ = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock_ < 0 || ::flock(lock_, LOCK_EX) != 0) return "cannot lock " + lockName.string();
    std::ifstream in(setting);
    if (!(in >> previous_)) return std::string("cannot read ") + setting;
    if ((previous_ != 0) == on) return {};
    std::ofstream out(setting);
    if (!(out << (on ? 1 : 0)) || !out.flush())
      return std::string("cannot change ") + setting + " here (a container, or not root)";
    changed_ = true;
    return {};
  }
  ~ProtectedSymlinks() {
    if (changed_) std::ofstream(setting) << previous_;
    if (lock_ >= 0) ::close(lock_);
  }

 private:
  int lock_ = -1;
  int previous_ = 0;
  bool changed_ = false;
};

class PlantedLinkTest
    : public FrontendTest,
      public ::testing::WithParamInterface<std::tuple<PlantedLink, Runner, bool>> {
 protected:
  ProtectedSymlinks rule;
};

TEST_P(PlantedLinkTest, FollowedOnlyWhereTheKernelWould) {
  const auto& [planted, runner, protectedOn] = GetParam();
  if (::geteuid() != 0) GTEST_SKIP() << "planting another user's link needs root";
  Scene scene;
  if (const std::string why = saverFor(runner, scene); !why.empty()) GTEST_SKIP() << why;
  if (const std::string why = rule.set(protectedOn); !why.empty()) GTEST_SKIP() << why;

  ASSERT_EQ(::chmod(dir.c_str(), 0711), 0);
  const fs::path caseDir = dir / "case";
  fs::create_directory(caseDir);
  ASSERT_EQ(::chown(caseDir.c_str(), scene.uid, scene.gid), 0);
  fs::current_path(caseDir);
  scene.directory("mine");
  const fs::path target = caseDir / "mine" / "table";
  if (planted.targetExists) scene.oldTable(target.c_str(), 0640);
  ASSERT_EQ(::mkdir("shared", 0755), 0);
  ASSERT_EQ(::chmod("shared", planted.sticky ? 01777 : 0777), 0);
  ASSERT_EQ(::symlink(target.c_str(), "shared/hiscores"), 0);
  const uid_t owner = planted.ownedBySaver ? scene.uid : planted.linkOwner;
  ASSERT_EQ(::lchown("shared/hiscores", owner, owner), 0);
  if (HasFatalFailure()) return;
  fs::current_path("shared");

  const Snapshot linkBefore = snapshot("hiscores");
  const Snapshot targetBefore = snapshot(target);
  Outcome outcome;
  ASSERT_TRUE(readSaveRead(scene.uid, scene.gid, outcome));

  const bool followed = planted.followedWhenProtected || !protectedOn;
  EXPECT_EQ(outcome.shownBefore, followed && planted.targetExists);
  EXPECT_EQ(outcome.saved, followed);
  const Snapshot targetAfter = snapshot(target);
  if (followed) {
    Table stored(scoreEntryCount);
    EXPECT_TRUE(readScoreFile(stored.data(), target.c_str()));
    EXPECT_TRUE(sameTable(stored.data(), tableFor(newId)));
    EXPECT_EQ(targetAfter.uid, scene.uid);
    EXPECT_EQ(targetAfter.mode & 07777, planted.targetExists ? 0640u : 0644u);
  } else {
    EXPECT_EQ(targetAfter, targetBefore) << "was " << targetBefore << ", is " << targetAfter;
  }
  EXPECT_EQ(snapshot("hiscores"), linkBefore) << "the link stays as it was";
  EXPECT_EQ(tree(caseDir / "shared"), std::vector<std::string>{"hiscores"});
  EXPECT_EQ(tree(caseDir / "mine"), followed || planted.targetExists
                                        ? std::vector<std::string>{"table"}
                                        : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(PlantedLinks, PlantedLinkTest,
                         ::testing::Combine(::testing::ValuesIn(plantedLinks),
                                            ::testing::Values(Runner::Tester, Runner::Nobody),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<PlantedLinkTest::ParamType>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == Runner::Tester ? "_AsTester"
                                                                             : "_AsNobody") +
                                  (std::get<2>(info.param) ? "_Protected" : "_Unprotected");
                         });

// Shared between the crash test and the saving child it kills: the id of the save the
// child began last, of the last one it finished, and whether its disk hangs mid-write.
struct SaveProgress {
  std::atomic<uint32_t> started;
  std::atomic<uint32_t> finished;
  std::atomic<bool> stuck;
};
SaveProgress* progress = nullptr;

// A disk that takes half the bytes and then never answers.
bool writeHalfThenHang(platform::FileHandle fd, const uint8_t* bytes, size_t length) {
  platform::writeAll(fd, bytes, length / 2);
  progress->stuck = true;
  for (;;) ::pause();
}

class ScoreFileCrashTest : public FrontendTest {};

// A child saves new tables in a loop until it is killed with SIGKILL at a random moment;
// every tenth child's disk hangs in the middle of its first write, so some kills surely
// leave a temporary behind.
TEST_F(ScoreFileCrashTest, KilledSavesLeaveTheOldOrTheNewTableAndNoTemporary) {
  constexpr int kills = 200;
  constexpr int hangEvery = 10;
  void* shared = ::mmap(nullptr, sizeof(SaveProgress), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  progress = new (shared) SaveProgress{};
  std::mt19937 random(20261213);
  std::uniform_int_distribution<int> delayUs(0, 20000);

  uint32_t current = 1;  // the id "hiscores" holds
  ASSERT_TRUE(writeScoreFile(tableFor(current).data(), "hiscores"));
  int randomKillsLeavingATemporary = 0;
  for (int kill = 0; kill < kills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    const bool hang = kill % hangEvery == hangEvery - 1;
    progress->started = current;
    progress->finished = current;
    progress->stuck = false;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::alarm(60);  // never outlives a broken test
      const platform::WriteStep step = hang ? writeHalfThenHang : platform::writeAll;
      for (uint32_t id = current + 1;; ++id) {
        progress->started = id;
        if (writeScoreFile(tableFor(id).data(), "hiscores", step)) progress->finished = id;
      }
    }
    if (hang) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (!progress->stuck && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      EXPECT_TRUE(progress->stuck) << "the hanging save never began writing";
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    Table read(scoreEntryCount);
    ASSERT_TRUE(readScoreFile(read.data(), "hiscores"));
    const uint32_t id = read[0].score;
    EXPECT_TRUE(sameTable(read.data(), tableFor(id))) << "a mixed table, id " << id;
    EXPECT_TRUE(id == progress->finished || id == progress->started)
        << "holds " << id << ", last finished " << progress->finished << ", last begun "
        << progress->started;
    const bool leftover = listing().size() > 1;
    if (hang) {
      EXPECT_TRUE(leftover) << "a save stuck in its write leaves its temporary";
    } else {
      randomKillsLeavingATemporary += leftover;
    }

    current = progress->started + 1;
    ASSERT_TRUE(writeScoreFile(tableFor(current).data(), "hiscores"));
    EXPECT_EQ(listing(), std::vector<std::string>{"hiscores"}) << "the next save cleans up";
  }
  std::cout << randomKillsLeavingATemporary << " of " << kills - kills / hangEvery
            << " kills at random moments left a temporary\n";
  ::munmap(shared, sizeof(SaveProgress));
  progress = nullptr;
}

}  // namespace
