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
