#include "platform/files/posix_links.h"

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

#include "platform/files/posix_lock.h"
#include "platform/files/posix_names.h"
#include "platform/files/posix_replace.h"

namespace platform {

namespace {

// As many links as the kernel follows before it reports a loop.
constexpr int linkHopLimit = 40;

}  // namespace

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

}  // namespace platform
