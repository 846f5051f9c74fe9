// A save of a whole file on Windows (FileReplacement): the lock, the temporary beside the
// table and its replacing the table, or the table written in place.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/files/file_replacement.h"
#include "platform/files/win32_files.h"
#include "platform/files/win32_lock.h"

namespace platform {

namespace {

// The directory part of path with its final separator, or "" for a name in the working
// directory.
std::string directoryOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Whether name (without its directory) is a temporary of base or of one of the game's
// files beside it ("<base>.quobex2-journal"): base, then nothing or ".quobex2-" and
// lower-case letters, then the temporaries' infix and six letters or digits.
bool isTemporaryOf(const std::string& name, const std::string& base) {
  const size_t tail = sizeof temporaryInfix - 1 + 6;
  if (name.size() < base.size() + tail || _strnicmp(name.c_str(), base.c_str(), base.size()) != 0)
    return false;
  const size_t infixAt = name.size() - tail;
  if (name.compare(infixAt, sizeof temporaryInfix - 1, temporaryInfix) != 0) return false;
  if (infixAt == base.size()) return true;
  const std::string own = ".quobex2-";
  if (infixAt < base.size() + own.size() || name.compare(base.size(), own.size(), own) != 0)
    return false;
  for (size_t i = base.size() + own.size(); i < infixAt; ++i)
    if (name[i] < 'a' || name[i] > 'z') return false;
  return true;
}

// Removes what saves killed midway left beside target. Every save cleans up under the
// lock and has closed or replaced its own temporary before it lets the lock go, and a
// journal's writer holds its temporary open without sharing until the rename, so any
// temporary that can be deleted here is dead; one another program holds open stays.
void removeStaleTemporaries(const std::string& target) {
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA((target + "*" + temporaryInfix + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  const std::string directory = directoryOf(target);
  const std::string base = target.substr(directory.size());
  do {
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
      continue;
    if (!isTemporaryOf(found.cFileName, base)) continue;
    DeleteFileA((directory + found.cFileName).c_str());
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

// Earlier versions locked a hidden, empty "<file>.lock" beside the table, which stayed; the
// first save of this one removes it (only such a file: hidden, plain and empty).
void removeOldLockFile(const std::string& target) {
  const std::string name = target + ".lock";
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(name.c_str(), GetFileExInfoStandard, &data)) return;
  const DWORD kept = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) && !(data.dwFileAttributes & kept) &&
      data.nFileSizeHigh == 0 && data.nFileSizeLow == 0)
    DeleteFileA(name.c_str());
}

// A new temporary beside target, open for writing (its name in name), or
// INVALID_HANDLE_VALUE when the directory refuses it.
HANDLE createTemporary(const std::string& target, std::string& name) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 16; ++attempt) {
    // Not the game's random generator: its draws are part of the game.
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    uint64_t seed = static_cast<uint64_t>(counter.QuadPart) ^
                    (GetCurrentProcessId() * 2654435761u) ^
                    static_cast<uint64_t>(attempt) * 0x9E3779B97F4A7C15ull;
    name = target + temporaryInfix;
    for (int i = 0; i < 6; ++i, seed /= 62) name += letters[seed % 62];
    const HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

// Writes bytes over file from its start, cut to their size, and flushed.
bool writeInPlace(HANDLE file, const uint8_t* bytes, size_t size, WriteStep step) {
  LARGE_INTEGER start{};
  return SetFilePointerEx(file, start, nullptr, FILE_BEGIN) && step(fileOf(file), bytes, size) &&
         SetEndOfFile(file) && FlushFileBuffers(file);
}

// Opens the table for what a save does to it: write access too, so that a read-only file,
// or one we may not write, is refused and left alone. A sharing violation (another program
// holds the file without sharing) refuses it as well: the save is skipped and the table
// stays in memory. INVALID_HANDLE_VALUE with missing set when there is no file yet.
HANDLE openTable(const std::string& target, bool& missing) {
  const HANDLE file = openExisting(target, GENERIC_READ | GENERIC_WRITE);
  missing = file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND;
  BY_HANDLE_FILE_INFORMATION info;
  if (file != INVALID_HANDLE_VALUE &&
      (!plainFile(file, info) || (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY))) {
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

}  // namespace

FileReplacement::FileReplacement(const char* path, const SaveDeadline* deadline)
    : target_(path), deadline_(deadline != nullptr ? deadline : &ownDeadline_) {
  bool missing = false;
  HANDLE table = openTable(target_, missing);
  if (table == INVALID_HANDLE_VALUE && !missing) return;
  if (table != INVALID_HANDLE_VALUE) CloseHandle(table);

  // The save mutex of this table (see saveMutexOf). The calling thread owns it until the
  // destructor, which runs on the same thread: the save is one call of the saver's worker.
  const HANDLE mutex = saveMutexOf(target_);
  if (mutex != nullptr && !lockWithin(mutex, *deadline_)) {
    CloseHandle(mutex);
    return;
  }
  // A system that gives no mutex saves unlocked, as before locks existed.
  if (mutex != nullptr) locked_ = fileOf(mutex);
  // Then the lock file, for other machines. When it never comes the save holds no lock at
  // all (readCurrent then reads nothing), as when the mutex never comes.
  HANDLE shareLock = INVALID_HANDLE_VALUE;
  const ShareLock share = takeShareLock(target_, *deadline_, shareLock);
  if (share == ShareLock::timedOut) {
    if (mutex != nullptr) {
      ReleaseMutex(mutex);
      CloseHandle(mutex);
    }
    locked_ = noFile;
    return;
  }
  if (share == ShareLock::held) shareLock_ = fileOf(shareLock);

  // Under the lock, the table is looked at again: another save may have made or changed it.
  table = openTable(target_, missing);
  if (table == INVALID_HANDLE_VALUE && !missing) return;
  removeStaleTemporaries(target_);
  removeOldLockFile(target_);
  const HANDLE temporary = createTemporary(target_, temporary_);
  if (temporary != INVALID_HANDLE_VALUE) {
    if (table != INVALID_HANDLE_VALUE) CloseHandle(table);
    output_ = fileOf(temporary);
    return;
  }
  // The directory refuses new files but the table itself is writable: it is written over
  // in place, as a plain write would; a crash during that write can damage it.
  temporary_.clear();
  if (table != INVALID_HANDLE_VALUE) output_ = fileOf(table);
}

FileReplacement::~FileReplacement() {
  if (output_ != noFile) CloseHandle(handleOf(output_));
  if (!committed_ && !temporary_.empty()) DeleteFileA(temporary_.c_str());
  // The lock file goes with its handle (deleted on close), before the mutex lets the next
  // save of this machine in.
  if (shareLock_ != noFile) CloseHandle(handleOf(shareLock_));
  if (locked_ != noFile) {
    ReleaseMutex(handleOf(locked_));
    CloseHandle(handleOf(locked_));
  }
}

bool FileReplacement::readCurrent(std::vector<uint8_t>& bytes, size_t maxSize) const {
  bytes.clear();
  return (locked_ != noFile || output_ != noFile) && readSmallFile(target_.c_str(), bytes, maxSize);
}

bool FileReplacement::commit(const uint8_t* bytes, size_t size, WriteStep step) {
  if (output_ == noFile || committed_) return false;
  const HANDLE output = handleOf(output_);
  output_ = noFile;
  if (temporary_.empty()) {
    committed_ = writeInPlace(output, bytes, size, step);
    CloseHandle(output);
    return committed_;
  }
  const bool written = step(fileOf(output), bytes, size) && FlushFileBuffers(output);
  CloseHandle(output);
  if (!written) return false;
  // ReplaceFile keeps what the old file carries (its access list, attributes and streams);
  // a new table, or a file system where that cannot be done, takes a plain replacement that
  // reaches the disk before it returns. Another game reading the table for a moment holds
  // it open and makes either fail: they are tried again for a while. A program that keeps
  // holding it skips the save; the table stays in memory and the file as it was.
  for (;;) {
    bool missing = false;
    const HANDLE table = openTable(target_, missing);
    if (table != INVALID_HANDLE_VALUE) CloseHandle(table);
    if (table == INVALID_HANDLE_VALUE && !missing) return false;
    const bool replaced =
        (!missing && ReplaceFileA(target_.c_str(), temporary_.c_str(), nullptr,
                                  REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) ||
        MoveFileExA(temporary_.c_str(), target_.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (replaced) {
      committed_ = true;
      temporary_.clear();
      return true;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION &&
        error != ERROR_UNABLE_TO_REMOVE_REPLACED)
      return false;
    if (deadline_->passed()) return false;
    Sleep(waitSliceMs);
  }
}

}  // namespace platform
