// What the POSIX file service's units share: the parts of a name, the pattern of the
// game's own files beside a table, and what tells one file from another.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/files.h"

namespace platform {

// mkstemp's XXXXXX: letters and digits, the tail of every temporary and staging file.
constexpr size_t temporaryUniqueBytes = 6;
// Saves take milliseconds; a lock file (or a staging file, or a journal's temporary) this
// old belongs to no save still running.
constexpr time_t staleLockSeconds = 60;

// The directory part of path with its final '/', or "" for a name in the working directory.
std::string directoryOf(const std::string& path);

// The directory to open for path's directory part.
std::string openableDirectory(const std::string& path);

// Whether the last temporaryUniqueBytes characters of name are mkstemp's letters and digits.
bool endsUnique(const char* name, size_t length);

// Whether two stat results describe the same file (not merely the same name).
bool sameFile(const struct stat& a, const struct stat& b);

// Whether name still holds the open file fd: a regular file that nobody replaced or removed.
bool stillNamed(int fd, const std::string& name);

}  // namespace platform
