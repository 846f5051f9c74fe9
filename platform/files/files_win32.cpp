#include "platform/files.h"
#include "platform/files/win32_files.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace platform {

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

namespace {

// text in the process code page, as the program's paths are (UTF-8 where Windows honours
// the manifest's choice, else the ANSI code page): false when that page cannot spell it.
// UTF-8 takes no best-fit flag and reports no default character; it fails only on a
// broken UTF-16 string.
bool inProcessCodePage(const std::wstring& text, std::string& out) {
  out.clear();
  if (text.empty()) return true;
  const UINT page = GetACP();
  const bool utf8 = page == CP_UTF8;
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL lossy = FALSE;
  const int size = static_cast<int>(text.size());
  const int bytes = WideCharToMultiByte(page, flags, text.data(), size, nullptr, 0, nullptr,
                                        utf8 ? nullptr : &lossy);
  if (bytes <= 0 || lossy) return false;
  out.assign(static_cast<size_t>(bytes), '\0');
  return WideCharToMultiByte(page, flags, text.data(), size, out.data(), bytes, nullptr,
                             utf8 ? nullptr : &lossy) == bytes &&
         !lossy;
}

}  // namespace

std::string absolutePath(const char* path) {
  const std::wstring wide = wideOf(path);
  const DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  const DWORD written = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  if (written == 0 || written >= n) return path;
  full.resize(written);
  // A folder whose name the process code page cannot spell (only where Windows keeps the
  // ANSI code page) keeps the path as it was given, relative to whatever the working
  // directory is.
  std::string out;
  return inProcessCodePage(full, out) ? out : std::string(path);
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

std::string errorText(DWORD error) { return "error " + std::to_string(error); }

}  // namespace

// A damaged table stays where it is until the next save replaces it.
void keepDamagedCopy(const char*) {}

// No page hands the desktop game a file: the table is the file itself.
void acceptTableFiles(TableFileMerge) {}

// The folder in the process code page, as every other path of the program, so that the
// score journal kept there is opened by the same calls as the table. Where Windows keeps
// the ANSI code page and it cannot spell the folder, its short name, which it can, where
// the volume keeps short names.
DataDirectory userDataDirectory() {
  wchar_t buffer[MAX_PATH * 2];
  const DWORD n = GetEnvironmentVariableW(L"APPDATA", buffer, MAX_PATH * 2);
  if (n == 0 || n >= MAX_PATH * 2) return {};
  std::string base;
  if (!inProcessCodePage(std::wstring(buffer, n), base)) {
    wchar_t shortName[MAX_PATH * 2];
    const DWORD s = GetShortPathNameW(buffer, shortName, MAX_PATH * 2);
    if (s == 0 || s >= MAX_PATH * 2 || !inProcessCodePage(std::wstring(shortName, s), base))
      return {};
  }
  return {base, {"Quobex 2"}};
}

std::string makeDataDirectory(const DataDirectory& where, std::string& why) {
  if (where.base.empty()) {
    why = "APPDATA is not set, or names a folder the ANSI code page cannot spell";
    return {};
  }
  const DWORD attributes = GetFileAttributesW(wideOf(where.base).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    why = where.base + " is not an existing directory";
    return {};
  }
  std::string dir = where.base;
  for (const std::string& part : where.below) {
    dir += "\\" + part;
    if (!CreateDirectoryW(wideOf(dir).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      why = "cannot create " + dir + ": " + errorText(GetLastError());
      return {};
    }
  }
  return dir;
}

bool enterDataDirectory(const DataDirectory& where, std::string& why) {
  const std::string dir = makeDataDirectory(where, why);
  if (dir.empty()) return false;
  if (!SetCurrentDirectoryW(wideOf(dir).c_str())) {
    why = "cannot enter " + dir + ": " + errorText(GetLastError());
    return false;
  }
  return true;
}

}  // namespace platform
