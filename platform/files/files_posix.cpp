#include "platform/files.h"
#include "platform/files/file_replacement.h"
#include "platform/files/posix_links.h"
#include "platform/files/posix_lock.h"
#include "platform/files/posix_names.h"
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

// A file replaced under our feet while we waited for its lock is looked up again; a name
// that keeps changing that often is not a game's doing.
constexpr int lookupAttempts = 20;

// Takes the lock of fd, the file open at target: flock, else the lock file (its name in
// lockFile, held to the end of the save). False when the lock never came.
bool lockOpenFile(int fd, const std::string& target, std::string& lockFile,
                  const SaveDeadline& deadline) {
  Lock lock = lockWithin(fd, deadline);
  if (lock == Lock::NotSupported && lockFile.empty()) {
    // Held from here to the end of the save, over every further lookup: with every save
    // holding it, the name cannot change under us any more.
    lock = takeLockFile(target, lockFile, deadline);
    if (lock == Lock::NotSupported) lock = Lock::Taken;  // unlocked, as before locks existed
  } else if (lock == Lock::NotSupported) {
    lock = Lock::Taken;
  }
  return lock == Lock::Taken;
}

// What looking up a save's name came to.
enum class Lookup { Locked, Missing, Skipped };

// Resolves path into target and locks the regular file there (locked, open for reading).
// Missing when nothing is there yet; Skipped when the save cannot go on.
Lookup lockTarget(const char* path, const SaveDeadline& deadline, std::string& target,
                  std::string& lockFile, int& locked) {
  // The name is resolved once per attempt; every later step works on the final name.
  for (int attempt = 0; attempt < lookupAttempts; ++attempt) {
    struct stat old;
    bool exists = false;
    if (!resolveTarget(path, target, old, exists)) return Lookup::Skipped;
    if (!exists) {
      // Nothing to lock: the new table takes the name by link (commit), which only one
      // save can do, so no empty file ever stands under the name for a reader to find.
      // Without flock the lock file is taken all the same, so that this save may clean
      // up beside the table; then the name is looked up again under it.
      if (lockFile.empty() && !flockWorksBeside(target)) {
        const Lock lock = takeLockFile(target, lockFile, deadline);
        if (lock == Lock::Refused) return Lookup::Skipped;
        if (lock == Lock::Taken) continue;
      }
      return Lookup::Missing;
    }
    // Only a regular file is ever replaced, and one the user made read-only stays as it is.
    if (!S_ISREG(old.st_mode) || ::access(target.c_str(), W_OK) != 0) return Lookup::Skipped;
    const int fd =
        ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) continue;  // replaced or removed since the lookup: look again
      return Lookup::Skipped;
    }
    if (!lockOpenFile(fd, target, lockFile, deadline)) {
      ::close(fd);
      return Lookup::Skipped;
    }
    // The save before ours may have replaced the file while we waited: then its lock is
    // on the replaced one, and we look the name up again.
    if (stillNamed(fd, target)) {
      locked = fd;
      return Lookup::Locked;
    }
    ::close(fd);
  }
  return Lookup::Skipped;
}

// What a save writes to: a new temporary beside target (its name in temporary), carrying
// what the locked old file carries, else that file itself, written in place; -1 when
// neither can be had.
int openOutput(const std::string& target, bool missing, int locked, std::string& temporary) {
  // The temporary must live in the target's directory: rename only replaces atomically
  // within one file system.
  const int fd = createTemporary(target, temporary, missing ? 0666 : 0600);
  if (fd >= 0 && (missing || carryOver(locked, fd))) return fd;
  if (fd >= 0) {
    ::close(fd);
    ::unlink(temporary.c_str());
  } else if (!refusedByDirectory(errno)) {
    temporary.clear();
    return -1;
  }
  temporary.clear();
  if (missing) return -1;  // no file to write in place
  // The directory refuses new files, or the file carries what a new one cannot, but the
  // file itself is writable: it is written over in place, as a plain write would. This is
  // the one case where a crash or a full disk during the save can leave a damaged file
  // behind (the reader then refuses it); losing the save every time would be worse.
  return openInPlace(target, locked);
}

// A new file takes its name by link, which never replaces, so of two first saves one
// makes the name and the other learns it lost (lostRace; it saves again, merging). A
// file system without links takes the rename, as before.
bool linkNewFile(const std::string& temporary, const std::string& target, bool& lostRace) {
  bool moved = ::link(temporary.c_str(), target.c_str()) == 0;
  if (!moved && errno == EEXIST) {
    lostRace = true;
  } else if (!moved && (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK)) {
    moved = ::rename(temporary.c_str(), target.c_str()) == 0;
  }
  if (moved) ::unlink(temporary.c_str());
  return moved;
}

}  // namespace

FileReplacement::FileReplacement(const char* path, const SaveDeadline* deadline)
    : deadline_(deadline != nullptr ? deadline : &ownDeadline_) {
  int locked = -1;
  const Lookup found = lockTarget(path, *deadline_, target_, lockFile_, locked);
  if (found == Lookup::Skipped) return;
  locked_ = locked;
  missing_ = found == Lookup::Missing;
  removeStaleTemporaries(target_, !lockFile_.empty());
  const int output = openOutput(target_, missing_, locked, temporary_);
  if (output >= 0) output_ = output;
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
    moved = linkNewFile(temporary_, target_, lostRace_);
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
