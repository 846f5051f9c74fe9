// The lock every save of a table takes on Windows: a named mutex for the copies on this
// machine, and a lock file held open without sharing for those on other machines.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace platform {

// The save lock that reaches other machines: the mutex is only the one machine's, and two
// computers saving one table on a network share meet nowhere else than in its folder. A
// lock file "<file>.quobex2-winlock" beside the table, opened without sharing, is held by
// one save at a time over SMB too (share modes are enforced by the file server). It is
// opened for deletion on close, so that no save leaves it behind, a killed one included:
// the system, or the server when the client's session goes, closes its handle. A byte-range
// lock on the table itself would not do: the table is replaced by another file at each
// save, and a waiter would then hold the lock of a file no longer under the name. The name
// is not the Linux lock file's ("<file>.quobex2-lock", made by link and not held open),
// which a Windows save must never open and delete. While the file waits for its deletion
// after the last save's close, opening it is refused as "access denied": a save then
// retries, as it does while another save holds it, until its deadline. Where the folder
// refuses a new file (nothing there and still "access denied"), the save goes on without
// it, as before, kept apart from the other saves of this machine by the mutex alone.
enum class ShareLock { held, none, timedOut };

// The table's path as the lock names it; empty when it cannot be made full.
std::wstring normalisedPath(const std::string& target);

// A word set into every mutex name by tests (separateSaveMutexForTests); empty in the game.
std::wstring& mutexWord();

// The mutex's name for target: its normalised path's 64-bit FNV-1a hash.
std::wstring lockNameOf(const std::string& target, const wchar_t* space);

// The mutex of target, opened or made; nullptr when neither namespace gives one.
HANDLE saveMutexOf(const std::string& target);

// Takes the save mutex, waiting until deadline at most.
bool lockWithin(HANDLE mutex, const SaveDeadline& deadline);

// Takes the lock file beside target (held open in lock), waiting until deadline at most.
ShareLock takeShareLock(const std::string& target, const SaveDeadline& deadline, HANDLE& lock);

}  // namespace platform
