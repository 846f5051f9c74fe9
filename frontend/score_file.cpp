#include "frontend/score_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/random.h"

const uint8_t scoreFileMask[scoreKeyBytes] = {0x51, 0x75, 0x6F, 0x62, 0x65, 0x78,
                                              0x32, 0xA7, 0x3C, 0xE9, 0x14};

namespace {

constexpr size_t checkOffset = 11;
constexpr size_t fillerOffset = 15;

// The same XOR hides and reveals the records.
void scramble(uint8_t* image, const uint8_t key[scoreKeyBytes]) {
  for (size_t i = scoreRecordOffset; i < scoreFileSize; ++i)
    image[i] ^= key[(i - scoreRecordOffset) % scoreKeyBytes];
}

}  // namespace

void scoreCheckValue(const uint8_t* image, uint8_t check[4]) {
  uint8_t all = 0;
  for (int k = 0; k < 4; ++k) check[k] = 0;
  for (size_t i = 0; i < scoreFileSize; ++i) {
    check[i % 4] ^= image[i];
    all ^= image[i];
  }
  check[0] ^= all;
}

bool writeAllBytes(int fd, const uint8_t* bytes, size_t length) {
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

// Temporaries are named "<table>.quobex2-save.XXXXXX", a pattern no other program uses,
// so that a later save can tell the leftovers of a killed save from anyone else's files.
constexpr char temporaryInfix[] = ".quobex2-save.";
constexpr size_t temporaryUniqueBytes = 6;  // mkstemp's XXXXXX: letters and digits
// As many links as the kernel follows before it reports a loop.
constexpr int linkHopLimit = 40;

// The directory part of path with its final '/', or "" for a name in the working directory.
std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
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

// The name a save writes to: path with its links followed by hand, the way open(2) follows
// them, except that a link whose target is missing gives the target's name, which is what a
// plain create through the link would make. exists tells whether something (st) is there.
// False when the name cannot be resolved (a loop of links, a component that is no directory,
// a directory we may not search): the save is then skipped.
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
    if (!readLink(target, text)) return false;
    // A relative link is read from the directory holding the link.
    target = text[0] == '/' ? text : directoryOf(target) + text;
  }
  return false;
}

// Whether name is base followed by the temporaries' infix and mkstemp's six characters.
bool isTemporaryOf(const char* name, const std::string& base) {
  const size_t prefix = base.size() + sizeof temporaryInfix - 1;
  if (std::strlen(name) != prefix + temporaryUniqueBytes) return false;
  if (base.compare(0, base.size(), name, base.size()) != 0) return false;
  if (std::strncmp(name + base.size(), temporaryInfix, sizeof temporaryInfix - 1) != 0)
    return false;
  for (size_t i = prefix; i < prefix + temporaryUniqueBytes; ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
      return false;
  }
  return true;
}

// Whether two stat results describe the same file (not merely the same name).
bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes what saves killed midway left beside target. A save holds an exclusive lock on its
// temporary until the rename, and the kernel drops it when the process dies, so a temporary
// we can lock belongs to no live save (of this or another running game) and goes; anything
// that is not a regular file of our name pattern stays.
void removeStaleTemporaries(const std::string& target) {
  const std::string directory = directoryOf(target);
  const std::string base = target.substr(directory.size());
  DIR* listing = ::opendir(directory.empty() ? "." : directory.c_str());
  if (!listing) return;
  const int dirFd = ::dirfd(listing);
  while (const dirent* entry = ::readdir(listing)) {
    if (!isTemporaryOf(entry->d_name, base)) continue;
    // Nothing but a regular file is opened: opening a device can act on it.
    struct stat named;
    if (::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(named.st_mode))
      continue;
    const int fd =
        ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened;
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameFile(opened, named))
      ::unlinkat(dirFd, entry->d_name, 0);
    ::close(fd);
  }
  ::closedir(listing);
}

// A new, locked temporary beside target (its name in name), or -1 with errno from mkstemp
// when the directory refuses it.
int createTemporary(const std::string& target, std::string& name) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    name = target + temporaryInfix + std::string(temporaryUniqueBytes, 'X');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return -1;
    // Another game's clean-up may have locked the new file before we did (it then removes
    // it) or removed it already; then this one is not ours to use. A file system without
    // flock saves without the lock.
    const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    struct stat opened, named;
    if (!taken && ::fstat(fd, &opened) == 0 && ::lstat(name.c_str(), &named) == 0 &&
        sameFile(opened, named))
      return fd;
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

// The finished file: draws 11 key and then 35 filler bytes from the shared generator.
void composeImage(const HighScoreEntry entries[scoreEntryCount], uint8_t image[scoreFileSize]) {
  std::memset(image, 0, scoreFileSize);
  uint8_t key[scoreKeyBytes];
  for (size_t i = 0; i < scoreKeyBytes; ++i) {
    key[i] = static_cast<uint8_t>(randomBelow(256));
    image[i] = key[i] ^ scoreFileMask[i];
  }
  for (size_t i = fillerOffset; i < scoreRecordOffset; ++i)
    image[i] = static_cast<uint8_t>(randomBelow(256));
  for (int e = 0; e < scoreEntryCount; ++e) {
    uint8_t* record = image + scoreRecordOffset + scoreRecordBytes * e;
    std::memcpy(record, entries[e].name, scoreNameBytes);
    const uint32_t score = entries[e].score;
    for (int b = 0; b < 4; ++b) record[scoreNameBytes + b] = static_cast<uint8_t>(score >> (8 * b));
  }
  uint8_t check[4];
  scoreCheckValue(image, check);  // over bytes 11..14 still zero, so not in place
  std::memcpy(image + checkOffset, check, 4);
  scramble(image, key);
}

// The existing table opened for writing over it, or -1 when the name no longer holds the
// regular file the save looked at, or we may not write it.
int openInPlace(const std::string& target, const struct stat& expected) {
  const int fd =
      ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat opened;
  if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && sameFile(opened, expected))
    return fd;
  ::close(fd);
  return -1;
}

// Overwrites the open table from its start; a longer file is cut to the table's size.
bool writeInPlace(int fd, const uint8_t image[scoreFileSize], ScoreFileWriteStep writeStep) {
  bool written = writeStep(fd, image, scoreFileSize) &&
                 ::ftruncate(fd, static_cast<off_t>(scoreFileSize)) == 0 && ::fsync(fd) == 0;
  written = (::close(fd) == 0) && written;
  return written;
}

// The directory refusing us a new file or the replacement of the existing one (a shared
// scores directory, or one with the sticky bit where the table is another user's): the
// cases where writing the existing file in place still saves the record.
bool refusedByDirectory(int error) { return error == EACCES || error == EPERM; }

// Puts the finished temporary under target's name. A replaced table must still be the
// regular file the save looked at; a new one must not replace anything that appeared
// meanwhile.
bool moveIntoPlace(const std::string& temporary, const std::string& target, bool replacing,
                   const struct stat& old) {
  if (replacing) {
    struct stat now;
    if (::lstat(target.c_str(), &now) != 0 || !S_ISREG(now.st_mode) || !sameFile(now, old)) {
      errno = ESTALE;
      return false;
    }
    return ::rename(temporary.c_str(), target.c_str()) == 0;
  }
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: the window is the few instructions since the check.
  return ::rename(temporary.c_str(), target.c_str()) == 0;
}

}  // namespace

bool writeScoreFile(const HighScoreEntry entries[scoreEntryCount], const char* path,
                    ScoreFileWriteStep writeStep) {
  // The name is resolved once; every later step works on the final name. A save that is
  // skipped before its file is open draws no random numbers, like a file that cannot be
  // opened for writing.
  std::string target;
  struct stat old;
  bool replacing = false;
  if (!resolveTarget(path, target, old, replacing)) return false;
  // Only a regular file is ever replaced: a device, FIFO, socket or directory under the
  // name (or at the end of its links) stays as it is.
  if (replacing && !S_ISREG(old.st_mode)) return false;
  // A table the user made read-only stays as it is.
  if (replacing && ::access(target.c_str(), W_OK) != 0) return false;

  removeStaleTemporaries(target);

  uint8_t image[scoreFileSize];
  // The temporary must live in the target's directory: rename only replaces atomically
  // within one file system.
  std::string temporary;
  const int fd = createTemporary(target, temporary);
  if (fd < 0) {
    // The directory refuses new files but the table itself is writable: the record is
    // written over the old one in place, as a plain write would. This is the one case where
    // a crash or a full disk during the save can leave a damaged table behind (the reader
    // then refuses it); losing the record every time would be worse.
    if (!replacing || !refusedByDirectory(errno)) return false;
    const int file = openInPlace(target, old);
    if (file < 0) return false;
    composeImage(entries, image);
    return writeInPlace(file, image, writeStep);
  }

  // A replaced table keeps its owner, group and permissions (the group alone when we may
  // not give the file away); a new one gets the usual permissions of a new file under the
  // process's umask. mkstemp makes the file private until then. The owner goes first since
  // changing it clears the set-id bits.
  if (replacing && ::fchown(fd, old.st_uid, old.st_gid) != 0)
    (void)!::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  const mode_t umaskBits = ::umask(0);
  ::umask(umaskBits);
  ::fchmod(fd, replacing ? (old.st_mode & 07777) : (0666 & ~umaskBits));

  composeImage(entries, image);
  // The temporary stays open, and so locked, until it has its final name. Once fsync has
  // succeeded the bytes are on the disk, so closing cannot fail the save any more.
  const bool written = writeStep(fd, image, scoreFileSize) && ::fsync(fd) == 0;
  const bool moved = written && moveIntoPlace(temporary, target, replacing, old);
  const int moveError = errno;
  ::close(fd);
  if (moved) return true;
  ::unlink(temporary.c_str());
  // A sticky directory lets us create the temporary but not replace another user's table.
  if (written && replacing && refusedByDirectory(moveError)) {
    const int file = openInPlace(target, old);
    if (file >= 0) return writeInPlace(file, image, writeStep);
  }
  return false;
}

namespace {

// Reads exactly scoreFileSize bytes from the start of fd.
bool readWhole(int fd, uint8_t image[scoreFileSize]) {
  size_t done = 0;
  while (done < scoreFileSize) {
    const ssize_t n = ::pread(fd, image + done, scoreFileSize - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool readScoreFile(HighScoreEntry entries[scoreEntryCount], const char* path) {
  // Reading must never stop the game: only a regular file is opened (a FIFO would block,
  // a device may act on open), and without blocking, then checked again once open.
  struct stat st;
  if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  uint8_t image[scoreFileSize];
  const bool whole = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                     st.st_size == static_cast<off_t>(scoreFileSize) && readWhole(fd, image);
  ::close(fd);
  if (!whole) return false;

  uint8_t key[scoreKeyBytes];
  for (size_t i = 0; i < scoreKeyBytes; ++i) key[i] = image[i] ^ scoreFileMask[i];
  scramble(image, key);
  uint8_t stored[4];
  std::memcpy(stored, image + checkOffset, 4);
  std::memset(image + checkOffset, 0, 4);
  uint8_t computed[4];
  scoreCheckValue(image, computed);
  if (std::memcmp(stored, computed, 4) != 0) return false;

  for (int e = 0; e < scoreEntryCount; ++e) {
    const uint8_t* record = image + scoreRecordOffset + scoreRecordBytes * e;
    std::memcpy(entries[e].name, record, scoreNameBytes);
    uint32_t score = 0;
    for (int b = 0; b < 4; ++b) score |= static_cast<uint32_t>(record[scoreNameBytes + b]) << (8 * b);
    entries[e].score = score;
  }
  return true;
}
