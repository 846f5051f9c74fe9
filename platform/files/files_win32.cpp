#include "platform/files.h"
#include "platform/files/file_replacement.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace platform {

namespace {

HANDLE handleOf(FileHandle file) { return reinterpret_cast<HANDLE>(file); }
FileHandle fileOf(HANDLE handle) { return reinterpret_cast<FileHandle>(handle); }

// Temporaries are named "<file>.quobex2-save.XXXXXX", a pattern no other program uses, so
// that a later save can tell the leftovers of a killed save from anyone else's files.
constexpr char temporaryInfix[] = ".quobex2-save.";
// How often a wait for the mutex, or for a table another program holds, looks at its
// deadline again, which another thread may have brought forward.
constexpr DWORD waitSliceMs = 10;
// Every handle lets other programs read, write and rename or delete the file, as a plain
// fopen does: a game never keeps anyone else from the table.
constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Whether the open file is a plain file on a disk: no directory, device, pipe, or reparse
// point (a link or junction is never followed: the handles are opened on the point itself).
bool plainFile(HANDLE file, BY_HANDLE_FILE_INFORMATION& info) {
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info)) return false;
  return (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

uint64_t sizeOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

// Opens path itself (never what a reparse point there names) for access.
HANDLE openExisting(const std::string& path, DWORD access) {
  return CreateFileA(path.c_str(), access, shareAll, nullptr, OPEN_EXISTING,
                     FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Reads exactly size bytes from the start of file.
bool readAt(HANDLE file, uint8_t* bytes, size_t size) {
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return false;
  size_t done = 0;
  while (done < size) {
    DWORD n = 0;
    if (!ReadFile(file, bytes + done, static_cast<DWORD>(size - done), &n, nullptr) || n == 0)
      return false;
    done += n;
  }
  return true;
}

// Whether file is a plain file of exactly size bytes, read into bytes.
bool readWhole(HANDLE file, uint8_t* bytes, size_t size) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!plainFile(file, info) || sizeOf(info) != size) return false;
  std::vector<uint8_t> image(size);
  if (!readAt(file, image.data(), size)) return false;
  std::memcpy(bytes, image.data(), size);
  return true;
}

// The save lock of a table: a named mutex whose name is derived from the table's full path,
// so that every save of the same file, from any copy of the game on this machine, meets at
// the same one (copies on other machines meet at the lock file, see takeShareLock).
// The path is made full and final (GetFinalPathNameByHandle on its directory: a subst
// drive, a mapped one, a short 8.3 name or a junction all give the same), then folded to
// upper case as NTFS compares names, and hashed. The mutex lives in the Global namespace,
// open to every user, so that copies in other sessions (another user's, on the same folder)
// meet it too; where Global refuses it, in the session's own. The system releases a mutex
// whose holder dies (WAIT_ABANDONED): a killed save never blocks later ones.
std::wstring wideOf(const std::string& text) {
  if (text.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

// The table's path as the lock names it; empty when it cannot be made full.
std::wstring normalisedPath(const std::string& target) {
  std::wstring path = wideOf(target);
  DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return {};
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
  if (n == 0 || n >= full.size()) return {};
  full.resize(n);
  const size_t slash = full.find_last_of(L"\\/");
  if (slash != std::wstring::npos) {
    const std::wstring directory = full.substr(0, slash + 1);
    const HANDLE dir = CreateFileW(directory.c_str(), 0, shareAll, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (dir != INVALID_HANDLE_VALUE) {
      wchar_t final[32768];
      const DWORD got = GetFinalPathNameByHandleW(dir, final, 32768, VOLUME_NAME_GUID);
      CloseHandle(dir);
      if (got > 0 && got < 32768) full = std::wstring(final, got) + L"\\" + full.substr(slash + 1);
    }
  }
  if (!full.empty()) CharUpperBuffW(full.data(), static_cast<DWORD>(full.size()));
  return full;
}

// A word set into every mutex name by tests (separateSaveMutexForTests); empty in the game.
std::wstring& mutexWord() {
  static std::wstring word;
  return word;
}

// The mutex's name for target: its normalised path's 64-bit FNV-1a hash.
std::wstring lockNameOf(const std::string& target, const wchar_t* space) {
  const std::wstring path = normalisedPath(target);
  uint64_t hash = 0xCBF29CE484222325ull;
  for (wchar_t c : path) {
    hash ^= static_cast<uint16_t>(c);
    hash *= 0x100000001B3ull;
  }
  wchar_t name[80];
  wsprintfW(name, L"%squobex2-hiscores-%08lx%08lx", space, static_cast<unsigned long>(hash >> 32),
            static_cast<unsigned long>(hash & 0xFFFFFFFFu));
  return mutexWord().empty() ? std::wstring(name) : name + (L"-" + mutexWord());
}

// The mutex of target, opened or made; nullptr when neither namespace gives one.
HANDLE saveMutexOf(const std::string& target) {
  // A null access list: every user's copy may wait on it.
  SECURITY_DESCRIPTOR everyone;
  InitializeSecurityDescriptor(&everyone, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorDacl(&everyone, TRUE, nullptr, FALSE);
  SECURITY_ATTRIBUTES attributes{sizeof attributes, &everyone, FALSE};
  for (const wchar_t* space : {L"Global\\", L"Local\\"}) {
    const HANDLE mutex = CreateMutexW(&attributes, FALSE, lockNameOf(target, space).c_str());
    if (mutex != nullptr) return mutex;
  }
  return nullptr;
}

// Takes the save mutex, waiting until deadline at most.
bool lockWithin(HANDLE mutex, const SaveDeadline& deadline) {
  for (;;) {
    const auto left = static_cast<DWORD>(deadline.left().count());
    const DWORD result = WaitForSingleObject(mutex, left < waitSliceMs ? left : waitSliceMs);
    if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) return true;
    if (result != WAIT_TIMEOUT || deadline.passed()) return false;
  }
}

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

ShareLock takeShareLock(const std::string& target, const SaveDeadline& deadline, HANDLE& lock) {
  const std::wstring name = wideOf(target + ".quobex2-winlock");
  bool refusedOnce = false;
  for (;;) {
    lock = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                       nullptr);
    if (lock != INVALID_HANDLE_VALUE) return ShareLock::held;
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED) {
      const DWORD attributes = GetFileAttributesW(name.c_str());
      const DWORD why = GetLastError();
      // Nothing under the name, twice in a row: the folder refuses the file itself (one
      // miss may be the last holder's file going away between the two calls).
      if (attributes == INVALID_FILE_ATTRIBUTES &&
          (why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND)) {
        if (refusedOnce) return ShareLock::none;
        refusedOnce = true;
        continue;
      }
      // A folder or a read-only file of that name is no save's lock (the game's is neither):
      // it would refuse every save; they go on under the mutex alone, as before.
      if (attributes != INVALID_FILE_ATTRIBUTES &&
          (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
        return ShareLock::none;
    } else if (error != ERROR_SHARING_VIOLATION) {
      return ShareLock::none;  // a file system without the file: the mutex alone, as before
    }
    refusedOnce = false;
    if (deadline.passed()) return ShareLock::timedOut;
    const auto left = static_cast<DWORD>(deadline.left().count());
    Sleep(left < waitSliceMs ? left : waitSliceMs);
  }
}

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

}  // namespace

void separateSaveMutexForTests(const char* word) { mutexWord() = wideOf(word); }

bool writeAll(FileHandle file, const uint8_t* bytes, size_t length) {
  while (length > 0) {
    DWORD n = 0;
    const DWORD chunk = length > 0x40000000 ? 0x40000000 : static_cast<DWORD>(length);
    if (!WriteFile(handleOf(file), bytes, chunk, &n, nullptr) || n == 0) return false;
    bytes += n;
    length -= n;
  }
  return true;
}

std::string absolutePath(const char* path) {
  const std::wstring wide = wideOf(path);
  const DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  const DWORD written = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  if (written == 0 || written >= n) return path;
  full.resize(written);
  // The game's paths are in the ANSI code page; a folder whose name it cannot spell there
  // keeps the path as it was given, relative to whatever the working directory is.
  BOOL lossy = FALSE;
  const int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, full.data(),
                                        static_cast<int>(full.size()), nullptr, 0, nullptr, &lossy);
  if (bytes <= 0 || lossy) return path;
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, full.data(), static_cast<int>(full.size()),
                      out.data(), bytes, nullptr, nullptr);
  return out;
}

bool readWholeFile(const char* path, uint8_t* bytes, size_t size) {
  const HANDLE file = openExisting(path, GENERIC_READ);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool whole = readWhole(file, bytes, size);
  CloseHandle(file);
  return whole;
}

bool readSmallFile(const char* path, std::vector<uint8_t>& bytes, size_t maxSize) {
  bytes.clear();
  const HANDLE file = openExisting(path, GENERIC_READ);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool whole = plainFile(file, info) && sizeOf(info) <= maxSize;
  if (whole) {
    bytes.resize(static_cast<size_t>(sizeOf(info)));
    whole = bytes.empty() || readAt(file, bytes.data(), bytes.size());
  }
  CloseHandle(file);
  if (!whole) bytes.clear();
  return whole;
}

void removeFile(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
    DeleteFileA(path);
}

namespace {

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

namespace {

std::wstring wide(const std::string& text) {
  if (text.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

std::string errorText(DWORD error) { return "error " + std::to_string(error); }

}  // namespace

// A damaged table stays where it is until the next save replaces it.
void keepDamagedCopy(const char*) {}

// No page hands the desktop game a file: the table is the file itself.
void acceptTableFiles(TableFileMerge) {}

DataDirectory userDataDirectory() {
  wchar_t buffer[MAX_PATH * 2];
  const DWORD n = GetEnvironmentVariableW(L"APPDATA", buffer, MAX_PATH * 2);
  if (n == 0 || n >= MAX_PATH * 2) return {};
  return {narrow(std::wstring(buffer, n)), {"Quobex 2"}};
}

std::string makeDataDirectory(const DataDirectory& where, std::string& why) {
  if (where.base.empty()) {
    why = "APPDATA is not set";
    return {};
  }
  const DWORD attributes = GetFileAttributesW(wide(where.base).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    why = where.base + " is not an existing directory";
    return {};
  }
  std::string dir = where.base;
  for (const std::string& part : where.below) {
    dir += "\\" + part;
    if (!CreateDirectoryW(wide(dir).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      why = "cannot create " + dir + ": " + errorText(GetLastError());
      return {};
    }
  }
  return dir;
}

bool enterDataDirectory(const DataDirectory& where, std::string& why) {
  const std::string dir = makeDataDirectory(where, why);
  if (dir.empty()) return false;
  if (!SetCurrentDirectoryW(wide(dir).c_str())) {
    why = "cannot enter " + dir + ": " + errorText(GetLastError());
    return false;
  }
  return true;
}

}  // namespace platform
