#include "platform/files/posix_replace.h"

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
#include "platform/files/posix_lock.h"
#include "platform/files/posix_names.h"

namespace platform {

namespace {

// Temporaries are named "<file>.quobex2-save.XXXXXX", a pattern no other program uses, so
// that a later save can tell the leftovers of a killed save from anyone else's files.
constexpr char temporaryInfix[] = ".quobex2-save.";
// The infix of the game's own files beside a table ("<file>.quobex2-journal",
// "<file>.quobex2-lock"): the temporaries of those count as the table's.
constexpr char ownInfix[] = ".quobex2-";

}  // namespace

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
int createTemporary(const std::string& target, std::string& name, mode_t mode) {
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

}  // namespace platform
