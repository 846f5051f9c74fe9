#include "platform/files/win32_lock.h"

#include <windows.h>

#include <string>

#include "platform/files/win32_files.h"

namespace platform {

// The save lock of a table: a named mutex whose name is derived from the table's full path,
// so that every save of the same file, from any copy of the game on this machine, meets at
// the same one (copies on other machines meet at the lock file, see takeShareLock).
// The path is made full and final (GetFinalPathNameByHandle on its directory: a subst
// drive, a mapped one, a short 8.3 name or a junction all give the same), then folded to
// upper case as NTFS compares names, and hashed. The mutex lives in the Global namespace,
// open to every user, so that copies in other sessions (another user's, on the same folder)
// meet it too; where Global refuses it, in the session's own. The system releases a mutex
// whose holder dies (WAIT_ABANDONED): a killed save never blocks later ones.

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

void separateSaveMutexForTests(const char* word) { mutexWord() = wideOf(word); }

}  // namespace platform
