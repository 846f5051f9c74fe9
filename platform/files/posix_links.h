// The links a save follows: by hand, as open(2) would, with the kernel's rule for links
// in shared sticky folders (fs.protected_symlinks).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/files.h"

namespace platform {

// The contents of the link at path; false when it cannot be read.
bool readLink(const std::string& path, std::string& text);

// Whether the kernel's fs.protected_symlinks is on; an unreadable setting counts as on.
bool symlinksProtected();

// Whether the kernel would follow the link at path (described by link) for this process:
// with fs.protected_symlinks on, a link in a sticky world-writable directory is followed
// only by its owner or when it belongs to the directory's owner (root has no exception).
bool kernelFollows(const std::string& path, const struct stat& link);

// The name a save writes to: path with its links followed by hand the way open(2) follows
// them, protections included, except that a link whose target is missing gives the
// target's name, which is what a plain create through the link would make. exists tells
// whether something (st) is there. False when the name cannot be resolved (a loop of links,
// a component that is no directory, a directory we may not search, a link the kernel would
// refuse to follow): the save is then skipped.
bool resolveTarget(const char* path, std::string& target, struct stat& st, bool& exists);

}  // namespace platform
