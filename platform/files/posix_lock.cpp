#include "platform/files/posix_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/posix_links.h"
#include "platform/files/posix_names.h"
#include "platform/files/posix_replace.h"

namespace platform {

namespace {

// How often a save that waits for the lock looks again.
constexpr long lockPollNs = 2'000'000;
constexpr time_t emptyStagingSeconds = 2;

}  // namespace

// Waits lockPollNs before a save looks at a lock again.
void pauseForLock() {
  const timespec pause{0, lockPollNs};
  ::nanosleep(&pause, nullptr);
}

// Takes fd's exclusive lock, waiting until deadline at most. NotSupported where the file
// system has no working flock (ENOLCK, EINVAL: some network file systems): the save then
// takes the lock file's lock instead.
Lock lockWithin(int fd, const SaveDeadline& deadline) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Lock::Taken;
    if (errno == ENOLCK || errno == EINVAL) return Lock::NotSupported;
    if (errno != EWOULDBLOCK && errno != EINTR) return Lock::Refused;
    if (deadline.passed()) return Lock::Refused;
    pauseForLock();
  }
}

// Whether flock works in the directory of target (a shared lock on the directory, let go
// at once): a file system without it says ENOLCK or EINVAL.
bool flockWorksBeside(const std::string& target) {
  const int fd = ::open(openableDirectory(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  const bool works = ::flock(fd, LOCK_SH | LOCK_NB) == 0 || (errno != ENOLCK && errno != EINVAL);
  ::close(fd);
  return works;
}

// The lock of file systems without flock: a file "<file>.quobex2-lock" that only one save
// can make, since link(2) fails on an existing name on every file system, network ones
// included (where a lost reply is caught by the staging file's link count). It holds the
// holder's process id and host; a lock whose holder is gone (same host, no such process)
// or that is older than staleLockSeconds by the file system's own clock is stale and
// broken, so that a killed save does not stop every later one.
constexpr char lockSuffix[] = ".quobex2-lock";

// This machine's name, as a lock file names its holder's.
std::string hostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "?";
  return name;
}

// Whether the lock file at lockName (its content read now) is stale; staging is a file
// made just now on the same file system, whose time is the file system's "now".
bool staleLock(const std::string& lockName, const struct stat& staging) {
  const int fd = ::open(lockName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;  // gone already: the next link will tell
  struct stat held;
  char text[300] = {};
  const bool read = ::fstat(fd, &held) == 0 && ::pread(fd, text, sizeof text - 1, 0) >= 0;
  ::close(fd);
  if (!read) return false;
  if (staging.st_mtime - held.st_mtime > staleLockSeconds) return true;
  long pid = 0;
  char host[260] = {};
  if (std::sscanf(text, "%ld %259s", &pid, host) != 2 || pid <= 0) {
    // Written by a save that died between making and filling the staging file: only its
    // age tells.
    return false;
  }
  return hostName() == host && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Removes the staging files "<lock file>.XXXXXX" of saves that died while they waited for
// the lock file (or made it), by the rule that breaks a stale lock file: their holder is
// gone, or they are older than staleLockSeconds. A staging file is filled the moment it is
// made, so one still empty after emptyStagingSeconds lost its save between the two. now is
// a file just made on the same file system (the lock file this save holds).
void removeStaleStaging(const std::string& lockName, const struct stat& now) {
  const std::string directory = directoryOf(lockName);
  const std::string base = lockName.substr(directory.size()) + ".";
  DIR* listing = ::opendir(openableDirectory(lockName).c_str());
  if (!listing) return;
  while (const dirent* entry = ::readdir(listing)) {
    const size_t length = std::strlen(entry->d_name);
    if (length != base.size() + temporaryUniqueBytes ||
        base.compare(0, base.size(), entry->d_name, base.size()) != 0 ||
        !endsUnique(entry->d_name, length))
      continue;
    const std::string name = directory + entry->d_name;
    struct stat named;
    if (::lstat(name.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) continue;
    const bool emptyAndOld = named.st_size == 0 &&
                             now.st_mtime - named.st_mtime >= emptyStagingSeconds;
    if (emptyAndOld || staleLock(name, now)) ::unlink(name.c_str());
  }
  ::closedir(listing);
}

// Takes the lock file's lock for target, waiting until deadline at most. Sets held to the
// lock file's name. NotSupported where the directory takes no links (the save then goes on
// unlocked, as before locks existed), Refused when the lock never came or no staging file
// can be made.
Lock takeLockFile(const std::string& target, std::string& held, const SaveDeadline& deadline) {
  const std::string lockName = target + lockSuffix;
  std::string staging = lockName + ".XXXXXX";
  const int fd = ::mkostemp(staging.data(), O_CLOEXEC);
  if (fd < 0) return Lock::Refused;
  const std::string text = std::to_string(::getpid()) + " " + hostName() + "\n";
  const bool written = writeAll(fd, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  ::close(fd);
  Lock result = Lock::Refused;
  while (written) {
    const int linked = ::link(staging.c_str(), lockName.c_str());
    const int linkError = errno;
    struct stat mine;
    if (::stat(staging.c_str(), &mine) != 0) break;
    if (linked == 0 || mine.st_nlink == 2) {
      held = lockName;
      result = Lock::Taken;
      break;
    }
    if (linkError != EEXIST) {
      if (linkError == EPERM || linkError == EOPNOTSUPP || linkError == EMLINK)
        result = Lock::NotSupported;
      break;
    }
    if (staleLock(lockName, mine)) {
      ::unlink(lockName.c_str());
      continue;
    }
    if (deadline.passed()) break;
    pauseForLock();
  }
  ::unlink(staging.c_str());
  struct stat mine;
  if (result == Lock::Taken && ::lstat(lockName.c_str(), &mine) == 0)
    removeStaleStaging(lockName, mine);
  return result;
}

// Lets the lock file go: only while it is still ours (a save that took too long may have
// seen it broken as stale and taken by another).
void releaseLockFile(const std::string& lockName) {
  if (lockName.empty()) return;
  const int fd = ::open(lockName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  char text[300] = {};
  const bool read = ::pread(fd, text, sizeof text - 1, 0) >= 0;
  ::close(fd);
  const std::string mine = std::to_string(::getpid()) + " " + hostName() + "\n";
  if (read && mine == text) ::unlink(lockName.c_str());
}

}  // namespace platform
