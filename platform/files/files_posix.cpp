#include "platform/files.h"
#include "platform/files/file_replacement.h"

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
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace platform {

bool writeAll(FileHandle file, const uint8_t* bytes, size_t length) {
  const int fd = static_cast<int>(file);
  while (length > 0) {
    const ssize_t n = ::write(fd, bytes, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    bytes += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

namespace {

// Reads exactly size bytes from the start of fd.
bool readAt(int fd, uint8_t* bytes, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, bytes + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Whether fd is a regular file of exactly size bytes.
bool regularOfSize(int fd, size_t size) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == static_cast<off_t>(size);
}

}  // namespace

std::string absolutePath(const char* path) {
  if (path[0] == '/') return path;
  std::vector<char> directory(256);
  while (::getcwd(directory.data(), directory.size()) == nullptr) {
    if (errno != ERANGE) return path;
    directory.resize(directory.size() * 2);
  }
  std::string full(directory.data());
  if (full.empty() || full.back() != '/') full += '/';
  return full + path;
}

namespace {

// path opened for reading when it is a regular file: only such a file is opened (a FIFO
// would block, a device may act on open), and without blocking, then checked again once
// open. The kernel follows the links itself, with its own protections. -1 otherwise.
int openRegular(const char* path) {
  struct stat st;
  if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
  ::close(fd);
  return -1;
}

}  // namespace

bool readWholeFile(const char* path, uint8_t* bytes, size_t size) {
  const int fd = openRegular(path);
  if (fd < 0) return false;
  std::vector<uint8_t> image(size);
  const bool whole = regularOfSize(fd, size) && readAt(fd, image.data(), size);
  ::close(fd);
  if (whole) std::memcpy(bytes, image.data(), size);
  return whole;
}

bool readSmallFile(const char* path, std::vector<uint8_t>& bytes, size_t maxSize) {
  bytes.clear();
  const int fd = openRegular(path);
  if (fd < 0) return false;
  struct stat st;
  bool whole = ::fstat(fd, &st) == 0 && st.st_size >= 0 &&
               static_cast<uint64_t>(st.st_size) <= maxSize;
  if (whole) {
    bytes.resize(static_cast<size_t>(st.st_size));
    whole = readAt(fd, bytes.data(), bytes.size());
  }
  ::close(fd);
  if (!whole) bytes.clear();
  return whole;
}

namespace {

// Temporaries are named "<file>.quobex2-save.XXXXXX", a pattern no other program uses, so
// that a later save can tell the leftovers of a killed save from anyone else's files.
constexpr char temporaryInfix[] = ".quobex2-save.";
constexpr size_t temporaryUniqueBytes = 6;  // mkstemp's XXXXXX: letters and digits
// As many links as the kernel follows before it reports a loop.
constexpr int linkHopLimit = 40;
// How often a save that waits for the lock looks again.
constexpr long lockPollNs = 2'000'000;
// Saves take milliseconds; a lock file (or a staging file, or a journal's temporary) this
// old belongs to no save still running.
constexpr time_t staleLockSeconds = 60;
constexpr time_t emptyStagingSeconds = 2;
// The infix of the game's own files beside a table ("<file>.quobex2-journal",
// "<file>.quobex2-lock"): the temporaries of those count as the table's.
constexpr char ownInfix[] = ".quobex2-";
// A file replaced under our feet while we waited for its lock is looked up again; a name
// that keeps changing that often is not a game's doing.
constexpr int lookupAttempts = 20;

// The directory part of path with its final '/', or "" for a name in the working directory.
std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The directory to open for path's directory part.
std::string openableDirectory(const std::string& path) {
  const std::string directory = directoryOf(path);
  return directory.empty() ? std::string(".") : directory;
}

// The contents of the link at path; false when it cannot be read.
bool readLink(const std::string& path, std::string& text) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return false;
    if (static_cast<size_t>(n) < buffer.size()) {
      text.assign(buffer.data(), static_cast<size_t>(n));
      return !text.empty();
    }
    buffer.resize(buffer.size() * 2);
  }
}

// Whether the kernel's fs.protected_symlinks is on; an unreadable setting counts as on.
bool symlinksProtected() {
  const int fd = ::open("/proc/sys/fs/protected_symlinks", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  char value = '1';
  const bool read = ::read(fd, &value, 1) == 1;
  ::close(fd);
  return !read || value != '0';
}

// Whether the kernel would follow the link at path (described by link) for this process:
// with fs.protected_symlinks on, a link in a sticky world-writable directory is followed
// only by its owner or when it belongs to the directory's owner (root has no exception).
bool kernelFollows(const std::string& path, const struct stat& link) {
  if (link.st_uid == ::geteuid()) return true;
  struct stat directory;
  if (::stat(openableDirectory(path).c_str(), &directory) != 0) return false;
  const bool shared = (directory.st_mode & S_ISVTX) && (directory.st_mode & S_IWOTH);
  if (!shared || directory.st_uid == link.st_uid) return true;
  return !symlinksProtected();
}

// The name a save writes to: path with its links followed by hand the way open(2) follows
// them, protections included, except that a link whose target is missing gives the
// target's name, which is what a plain create through the link would make. exists tells
// whether something (st) is there. False when the name cannot be resolved (a loop of links,
// a component that is no directory, a directory we may not search, a link the kernel would
// refuse to follow): the save is then skipped.
bool resolveTarget(const char* path, std::string& target, struct stat& st, bool& exists) {
  target = path;
  for (int hop = 0; hop <= linkHopLimit; ++hop) {
    if (::lstat(target.c_str(), &st) != 0) {
      exists = false;
      return errno == ENOENT;
    }
    if (!S_ISLNK(st.st_mode)) {
      exists = true;
      return true;
    }
    std::string text;
    if (!kernelFollows(target, st) || !readLink(target, text)) return false;
    // A relative link is read from the directory holding the link.
    target = text[0] == '/' ? text : directoryOf(target) + text;
  }
  return false;
}

// Whether the last temporaryUniqueBytes characters of name are mkstemp's letters and digits.
bool endsUnique(const char* name, size_t length) {
  if (length < temporaryUniqueBytes) return false;
  for (size_t i = length - temporaryUniqueBytes; i < length; ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// Whether name is a temporary of base or of one of the game's files beside it: base, then
// nothing or ".quobex2-" and lower-case letters ("hiscores.quobex2-journal"), then the
// temporaries' infix and mkstemp's six characters.
bool isTemporaryOf(const char* name, const std::string& base) {
  const size_t length = std::strlen(name);
  const size_t tail = sizeof temporaryInfix - 1 + temporaryUniqueBytes;
  if (length < base.size() + tail || base.compare(0, base.size(), name, base.size()) != 0)
    return false;
  const size_t infixAt = length - tail;
  if (std::strncmp(name + infixAt, temporaryInfix, sizeof temporaryInfix - 1) != 0 ||
      !endsUnique(name, length))
    return false;
  if (infixAt == base.size()) return true;
  const size_t own = sizeof ownInfix - 1;
  if (infixAt < base.size() + own || std::strncmp(name + base.size(), ownInfix, own) != 0)
    return false;
  for (size_t i = base.size() + own; i < infixAt; ++i)
    if (name[i] < 'a' || name[i] > 'z') return false;
  return true;
}

// Whether two stat results describe the same file (not merely the same name).
bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether name still holds the open file fd: a regular file that nobody replaced or removed.
bool stillNamed(int fd, const std::string& name) {
  struct stat opened, named;
  return ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_nlink > 0 &&
         ::lstat(name.c_str(), &named) == 0 && sameFile(opened, named);
}

// Removes what saves killed midway left beside target. A save holds an exclusive lock on its
// temporary until the rename, and the kernel drops it when the process dies, so a temporary
// we can lock belongs to no live save (of this or another running game) and goes; anything
// that is not a regular file of our name pattern stays. Under the lock file's lock
// (holdsLockFile: a file system without flock) no other save of the table is under way, so
// every temporary of the table there is a dead save's; a journal's, written under the
// journal's own lock, only once it is older than staleLockSeconds.
void removeStaleTemporaries(const std::string& target, bool holdsLockFile) {
  const std::string directory = directoryOf(target);
  const std::string base = target.substr(directory.size());
  DIR* listing = ::opendir(openableDirectory(target).c_str());
  if (!listing) return;
  const int dirFd = ::dirfd(listing);
  while (const dirent* entry = ::readdir(listing)) {
    if (!isTemporaryOf(entry->d_name, base)) continue;
    // Nothing but a regular file is opened: opening a device can act on it.
    struct stat named;
    if (::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(named.st_mode))
      continue;
    const bool tables = std::strlen(entry->d_name) ==
                        base.size() + sizeof temporaryInfix - 1 + temporaryUniqueBytes;
    const bool old = ::time(nullptr) - named.st_mtime > staleLockSeconds;
    const bool dead = holdsLockFile && (tables || old);
    const int fd =
        ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened;
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
        (dead || ::flock(fd, LOCK_EX | LOCK_NB) == 0) &&
        ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameFile(opened, named))
      ::unlinkat(dirFd, entry->d_name, 0);
    ::close(fd);
  }
  ::closedir(listing);
}

// A new name's six letters and digits, as mkstemp's; not the game's random generator,
// whose draws are part of the game.
std::string uniqueLetters() {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::atomic<uint64_t> counter{0};
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  uint64_t seed = (static_cast<uint64_t>(now.tv_nsec) ^ static_cast<uint64_t>(now.tv_sec) << 30) ^
                  static_cast<uint64_t>(::getpid()) * 2654435761u ^
                  (counter.fetch_add(1) + 1) * 0x9E3779B97F4A7C15ull;
  std::string out;
  for (size_t i = 0; i < temporaryUniqueBytes; ++i, seed /= 62) out += letters[seed % 62];
  return out;
}

// A new, locked temporary beside target (its name in name), or -1 with errno from open
// when the directory refuses it. mode is asked of open, so that the umask and a default
// access list apply as to any new file: a new table's mode is the temporary's own.
int createTemporary(const std::string& target, std::string& name, mode_t mode = 0600) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    name = target + temporaryInfix + uniqueLetters();
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return -1;
    // Another game's clean-up may have locked the new file before we did (it then removes
    // it) or removed it already; then this one is not ours to use. A file system without
    // flock saves without the lock.
    const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (!taken && stillNamed(fd, name)) return fd;
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

void pauseForLock() {
  const timespec pause{0, lockPollNs};
  ::nanosleep(&pause, nullptr);
}

// What taking a lock came to.
enum class Lock { Taken, NotSupported, Refused };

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

// The directory refusing us a new file or the replacement of the existing one (a shared
// scores directory, or one with the sticky bit where the file is another user's): the
// cases where writing the existing file in place still saves it.
bool refusedByDirectory(int error) { return error == EACCES || error == EPERM; }

// The locked file opened again for writing over it, or -1 when we may not write it.
int openInPlace(const std::string& target, int locked) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat opened, expected;
  if (::fstat(fd, &opened) == 0 && ::fstat(locked, &expected) == 0 && S_ISREG(opened.st_mode) &&
      sameFile(opened, expected))
    return fd;
  ::close(fd);
  return -1;
}

// The names of fd's extended attributes; false when they cannot be listed (an empty list
// where the file system has none).
bool attributeNames(int fd, std::vector<std::string>& names) {
  names.clear();
  ssize_t size = ::flistxattr(fd, nullptr, 0);
  if (size < 0) return errno == ENOTSUP;
  std::vector<char> list(static_cast<size_t>(size));
  size = ::flistxattr(fd, list.data(), list.size());
  if (size < 0) return false;
  for (size_t i = 0; i < static_cast<size_t>(size); i += std::strlen(list.data() + i) + 1)
    names.emplace_back(list.data() + i);
  return true;
}

// Gives the temporary exactly the old file's extended attributes, its access list
// (system.posix_acl_access) among them: those the temporary inherited from the directory's
// default list go first. False when one cannot be read or written (a security label only
// the administrator may set, for one).
bool copyAttributes(int from, int to) {
  std::vector<std::string> theirs, ours;
  if (!attributeNames(from, theirs) || !attributeNames(to, ours)) return false;
  for (const std::string& name : ours) {
    bool kept = false;
    for (const std::string& their : theirs) kept = kept || their == name;
    if (!kept && ::fremovexattr(to, name.c_str()) != 0) return false;
  }
  for (const std::string& name : theirs) {
    const ssize_t size = ::fgetxattr(from, name.c_str(), nullptr, 0);
    if (size < 0) return false;
    std::vector<char> value(static_cast<size_t>(size));
    if (::fgetxattr(from, name.c_str(), value.data(), value.size()) != size) return false;
    // The same value there already (an inherited label) needs no permission to keep.
    std::vector<char> present(value.size() + 1);
    if (::fgetxattr(to, name.c_str(), present.data(), present.size()) == size &&
        std::memcmp(present.data(), value.data(), value.size()) == 0)
      continue;
    if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return false;
  }
  return true;
}

// Makes the temporary carry what the old file carries: owner, group, attributes and mode.
// False when any of it cannot be kept; the save then writes the old file in place, which
// keeps them all, rather than let a score table lose its access list or fall to a group
// the owner did not choose. The owner goes first since changing it clears the set-id bits,
// the attributes before the mode since an access list sets the group bits.
bool carryOver(int from, int to) {
  struct stat old;
  if (::fstat(from, &old) != 0) return false;
  if (::fchown(to, old.st_uid, old.st_gid) != 0) {
    // A user may not give a file away; another user's table replaced in a directory of
    // ours becomes ours, as any editor would leave it, but keeps its group.
    if (::fchown(to, static_cast<uid_t>(-1), old.st_gid) != 0) return false;
  }
  return copyAttributes(from, to) && ::fchmod(to, old.st_mode & 07777) == 0;
}

// Flushes the directory holding name, so that a rename or a creation in it survives a
// power cut and not merely a crash of the program.
void syncDirectoryOf(const std::string& name) {
  const int fd = ::open(openableDirectory(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

FileReplacement::FileReplacement(const char* path, const SaveDeadline* deadline)
    : deadline_(deadline != nullptr ? deadline : &ownDeadline_) {
  // The name is resolved once per attempt; every later step works on the final name.
  for (int attempt = 0; attempt < lookupAttempts && locked_ == noFile; ++attempt) {
    struct stat old;
    bool exists = false;
    if (!resolveTarget(path, target_, old, exists)) return;
    missing_ = !exists;
    if (!exists) {
      // Nothing to lock: the new table takes the name by link (commit), which only one
      // save can do, so no empty file ever stands under the name for a reader to find.
      // Without flock the lock file is taken all the same, so that this save may clean
      // up beside the table; then the name is looked up again under it.
      if (lockFile_.empty() && !flockWorksBeside(target_)) {
        const Lock lock = takeLockFile(target_, lockFile_, *deadline_);
        if (lock == Lock::Refused) return;
        if (lock == Lock::Taken) continue;
      }
      break;
    }
    // Only a regular file is ever replaced, and one the user made read-only stays as it is.
    if (!S_ISREG(old.st_mode) || ::access(target_.c_str(), W_OK) != 0) return;
    const int fd =
        ::open(target_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) continue;  // replaced or removed since the lookup: look again
      return;
    }
    Lock lock = lockWithin(fd, *deadline_);
    if (lock == Lock::NotSupported && lockFile_.empty()) {
      // Held from here to the end of the save, over every further lookup: with every save
      // holding it, the name cannot change under us any more.
      lock = takeLockFile(target_, lockFile_, *deadline_);
      if (lock == Lock::NotSupported) lock = Lock::Taken;  // unlocked, as before locks existed
    } else if (lock == Lock::NotSupported) {
      lock = Lock::Taken;
    }
    if (lock != Lock::Taken) {
      ::close(fd);
      return;
    }
    // The save before ours may have replaced the file while we waited: then its lock is
    // on the replaced one, and we look the name up again.
    if (stillNamed(fd, target_)) {
      locked_ = fd;
    } else {
      ::close(fd);
    }
  }
  if (locked_ == noFile && !missing_) return;

  removeStaleTemporaries(target_, !lockFile_.empty());
  // The temporary must live in the target's directory: rename only replaces atomically
  // within one file system.
  const int temporary = createTemporary(target_, temporary_, missing_ ? 0666 : 0600);
  if (temporary >= 0 && (missing_ || carryOver(static_cast<int>(locked_), temporary))) {
    output_ = temporary;
    return;
  }
  if (temporary >= 0) {
    ::close(temporary);
    ::unlink(temporary_.c_str());
  } else if (!refusedByDirectory(errno)) {
    temporary_.clear();
    return;
  }
  temporary_.clear();
  if (missing_) return;  // no file to write in place
  // The directory refuses new files, or the file carries what a new one cannot, but the
  // file itself is writable: it is written over in place, as a plain write would. This is
  // the one case where a crash or a full disk during the save can leave a damaged file
  // behind (the reader then refuses it); losing the save every time would be worse.
  const int inPlace = openInPlace(target_, static_cast<int>(locked_));
  if (inPlace >= 0) output_ = inPlace;
}

FileReplacement::~FileReplacement() {
  if (output_ != noFile) ::close(static_cast<int>(output_));
  if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
  if (locked_ != noFile) ::close(static_cast<int>(locked_));
  releaseLockFile(lockFile_);
}

bool FileReplacement::readCurrent(std::vector<uint8_t>& bytes, size_t maxSize) const {
  bytes.clear();
  if (locked_ == noFile) return false;  // no file there (missing_), or no save
  const int fd = static_cast<int>(locked_);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
      static_cast<uint64_t>(st.st_size) > maxSize)
    return false;
  bytes.resize(static_cast<size_t>(st.st_size));
  if (readAt(fd, bytes.data(), bytes.size())) return true;
  bytes.clear();
  return false;
}

bool FileReplacement::commit(const uint8_t* bytes, size_t size, WriteStep step) {
  if (output_ == noFile || committed_) return false;
  const int fd = static_cast<int>(output_);
  output_ = noFile;
  if (temporary_.empty()) {
    // In place: from the start, a longer file cut to the new size.
    bool written = step(fd, bytes, size) && ::ftruncate(fd, static_cast<off_t>(size)) == 0 &&
                   ::fsync(fd) == 0;
    written = (::close(fd) == 0) && written;
    committed_ = written;
    return written;
  }
  // The temporary stays open, and so locked, until it has its final name. Once fsync has
  // succeeded the bytes are on the disk, so closing cannot fail the save any more. The name
  // must still hold the file we locked.
  const bool written = step(fd, bytes, size) && ::fsync(fd) == 0;
  bool moved = false;
  if (written && missing_) {
    // A new table: link never replaces, so of two first saves one makes the name and the
    // other learns it lost (and saves again, merging). A file system without links
    // takes the rename, as before.
    moved = ::link(temporary_.c_str(), target_.c_str()) == 0;
    if (!moved && errno == EEXIST) {
      lostRace_ = true;
    } else if (!moved && (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK)) {
      moved = ::rename(temporary_.c_str(), target_.c_str()) == 0;
    }
    if (moved) ::unlink(temporary_.c_str());
  } else if (written) {
    if (stillNamed(static_cast<int>(locked_), target_)) {
      moved = ::rename(temporary_.c_str(), target_.c_str()) == 0;
    } else {
      errno = ESTALE;
    }
  }
  const int moveError = errno;
  ::close(fd);
  if (moved) {
    committed_ = true;
    syncDirectoryOf(target_);
    return true;
  }
  ::unlink(temporary_.c_str());
  temporary_.clear();
  // A sticky directory lets us create the temporary but not replace another user's file.
  if (written && refusedByDirectory(moveError)) {
    output_ = openInPlace(target_, static_cast<int>(locked_));
    if (output_ != noFile) return commit(bytes, size, step);
  }
  return false;
}

// A damaged table stays where it is until the next save replaces it.
void keepDamagedCopy(const char*) {}

// No page hands the desktop game a file: the table is the file itself.
void acceptTableFiles(TableFileMerge) {}

void removeFile(const char* path) {
  struct stat st;
  if (::lstat(path, &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path) == 0) syncDirectoryOf(path);
}

DataDirectory userDataDirectory() {
  // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules say.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return {xdg, {"quobex2"}};
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return {home, {".local", "share", "quobex2"}};
  return {};
}

std::string makeDataDirectory(const DataDirectory& where, std::string& why) {
  if (where.base.empty()) {
    why = "neither XDG_DATA_HOME nor HOME is an absolute path";
    return {};
  }
  struct stat st;
  if (::stat(where.base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    why = where.base + " is not an existing directory";
    return {};
  }
  // Every missing part is made private, as the data directory itself is, and flushed into
  // its parent so that a power cut does not lose the directory the next save lands in.
  std::string dir = where.base;
  for (const std::string& part : where.below) {
    dir += "/" + part;
    if (::mkdir(dir.c_str(), 0700) == 0) {
      syncDirectoryOf(dir);
    } else if (errno != EEXIST) {
      why = "cannot create " + dir + ": " + std::strerror(errno);
      return {};
    }
  }
  return dir;
}

bool enterDataDirectory(const DataDirectory& where, std::string& why) {
  const std::string dir = makeDataDirectory(where, why);
  if (dir.empty()) return false;
  if (::chdir(dir.c_str()) != 0) {
    why = "cannot enter " + dir + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace platform
