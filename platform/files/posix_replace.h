// Replacing a file: the temporary beside it, the clean-up of dead saves' temporaries, the
// owner, group, mode and attributes the new file keeps, the write in place where the
// folder refuses a new file, and the flush of the folder.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/files.h"

namespace platform {

// Whether name is a temporary of base or of one of the game's files beside it: base, then
// nothing or ".quobex2-" and lower-case letters ("hiscores.quobex2-journal"), then the
// temporaries' infix and mkstemp's six characters.
bool isTemporaryOf(const char* name, const std::string& base);

// Removes what saves killed midway left beside target. A save holds an exclusive lock on its
// temporary until the rename, and the kernel drops it when the process dies, so a temporary
// we can lock belongs to no live save (of this or another running game) and goes; anything
// that is not a regular file of our name pattern stays. Under the lock file's lock
// (holdsLockFile: a file system without flock) no other save of the table is under way, so
// every temporary of the table there is a dead save's; a journal's, written under the
// journal's own lock, only once it is older than staleLockSeconds.
void removeStaleTemporaries(const std::string& target, bool holdsLockFile);

// A new name's six letters and digits, as mkstemp's; not the game's random generator,
// whose draws are part of the game.
std::string uniqueLetters();

// A new, locked temporary beside target (its name in name), or -1 with errno from open
// when the directory refuses it. mode is asked of open, so that the umask and a default
// access list apply as to any new file: a new table's mode is the temporary's own.
int createTemporary(const std::string& target, std::string& name, mode_t mode = 0600);

// The directory refusing us a new file or the replacement of the existing one (a shared
// scores directory, or one with the sticky bit where the file is another user's): the
// cases where writing the existing file in place still saves it.
bool refusedByDirectory(int error);

// The locked file opened again for writing over it, or -1 when we may not write it.
int openInPlace(const std::string& target, int locked);

// The names of fd's extended attributes; false when they cannot be listed (an empty list
// where the file system has none).
bool attributeNames(int fd, std::vector<std::string>& names);

// Gives the temporary exactly the old file's extended attributes, its access list
// (system.posix_acl_access) among them: those the temporary inherited from the directory's
// default list go first. False when one cannot be read or written (a security label only
// the administrator may set, for one).
bool copyAttributes(int from, int to);

// Makes the temporary carry what the old file carries: owner, group, attributes and mode.
// False when any of it cannot be kept; the save then writes the old file in place, which
// keeps them all, rather than let a score table lose its access list or fall to a group
// the owner did not choose. The owner goes first since changing it clears the set-id bits,
// the attributes before the mode since an access list sets the group bits.
bool carryOver(int from, int to);

// Flushes the directory holding name, so that a rename or a creation in it survives a
// power cut and not merely a crash of the program.
void syncDirectoryOf(const std::string& name);

}  // namespace platform
