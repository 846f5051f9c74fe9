// What the Windows file service's units share: the handles, the sharing every handle
// allows, and reading a plain file.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace platform {

// A file handle of the interface as the system's, and back.
inline HANDLE handleOf(FileHandle file) { return reinterpret_cast<HANDLE>(file); }
inline FileHandle fileOf(HANDLE handle) { return reinterpret_cast<FileHandle>(handle); }

// Temporaries are named "<file>.quobex2-save.XXXXXX", a pattern no other program uses, so
// that a later save can tell the leftovers of a killed save from anyone else's files.
inline constexpr char temporaryInfix[] = ".quobex2-save.";
// How often a wait for the mutex, or for a table another program holds, looks at its
// deadline again, which another thread may have brought forward.
inline constexpr DWORD waitSliceMs = 10;
// Every handle lets other programs read, write and rename or delete the file, as a plain
// fopen does: a game never keeps anyone else from the table.
inline constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Whether the open file is a plain file on a disk: no directory, device, pipe, or reparse
// point (a link or junction is never followed: the handles are opened on the point itself).
bool plainFile(HANDLE file, BY_HANDLE_FILE_INFORMATION& info);

// The size of the file info describes.
uint64_t sizeOf(const BY_HANDLE_FILE_INFORMATION& info);

// Opens path itself (never what a reparse point there names) for access.
HANDLE openExisting(const std::string& path, DWORD access);

// Reads exactly size bytes from the start of file.
bool readAt(HANDLE file, uint8_t* bytes, size_t size);

// Whether file is a plain file of exactly size bytes, read into bytes.
bool readWhole(HANDLE file, uint8_t* bytes, size_t size);

// text in the system's code page, widened.
std::wstring wideOf(const std::string& text);

}  // namespace platform
