#include "platform/files/win32_files.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace platform {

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

// text in the system's code page, widened.
std::wstring wideOf(const std::string& text) {
  if (text.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

}  // namespace platform
