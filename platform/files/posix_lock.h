// The lock every save of a file takes: flock on the file itself, and where the file system
// has none, a lock file "<name>.quobex2-lock" made by link, a stale one broken.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/files.h"

namespace platform {

// What taking a lock came to.
enum class Lock { Taken, NotSupported, Refused };

// Waits lockPollNs before a save looks at a lock again.
void pauseForLock();

// Takes fd's exclusive lock, waiting until deadline at most. NotSupported where the file
// system has no working flock (ENOLCK, EINVAL: some network file systems): the save then
// takes the lock file's lock instead.
Lock lockWithin(int fd, const SaveDeadline& deadline);

// Whether flock works in the directory of target (a shared lock on the directory, let go
// at once): a file system without it says ENOLCK or EINVAL.
bool flockWorksBeside(const std::string& target);

// This machine's name, as a lock file names its holder's.
std::string hostName();

// Whether the lock file at lockName (its content read now) is stale; staging is a file
// made just now on the same file system, whose time is the file system's "now".
bool staleLock(const std::string& lockName, const struct stat& staging);

// Removes the staging files "<lock file>.XXXXXX" of saves that died while they waited for
// the lock file (or made it), by the rule that breaks a stale lock file: their holder is
// gone, or they are older than staleLockSeconds. A staging file is filled the moment it is
// made, so one still empty after emptyStagingSeconds lost its save between the two. now is
// a file just made on the same file system (the lock file this save holds).
void removeStaleStaging(const std::string& lockName, const struct stat& now);

// Takes the lock file's lock for target, waiting until deadline at most. Sets held to the
// lock file's name. NotSupported where the directory takes no links (the save then goes on
// unlocked, as before locks existed), Refused when the lock never came or no staging file
// can be made.
Lock takeLockFile(const std::string& target, std::string& held, const SaveDeadline& deadline);

// Lets the lock file go: only while it is still ours (a save that took too long may have
// seen it broken as stale and taken by another).
void releaseLockFile(const std::string& lockName);

}  // namespace platform
