#include "platform/files/posix_names.h"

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
#include "platform/files/posix_replace.h"

namespace platform {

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

// Whether the last temporaryUniqueBytes characters of name are mkstemp's letters and digits.
bool endsUnique(const char* name, size_t length) {
  if (length < temporaryUniqueBytes) return false;
  for (size_t i = length - temporaryUniqueBytes; i < length; ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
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

}  // namespace platform
