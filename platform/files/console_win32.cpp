#include "platform/console.h"

#include <windows.h>

#include <cstdio>

namespace platform {
namespace {

// Whether a standard handle leads somewhere already (a file, a pipe, a console): the
// command prompt's redirections are inherited as such handles.
bool leadsSomewhere(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void attachStartingConsole() {
  const bool output = leadsSomewhere(STD_OUTPUT_HANDLE);
  const bool errors = leadsSomewhere(STD_ERROR_HANDLE);
  if (output && errors) return;
  // Fails when the parent has no console (Explorer): then there is nowhere to write.
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  if (!output) std::freopen("CONOUT$", "w", stdout);
  if (!errors) std::freopen("CONOUT$", "w", stderr);
}

const char* dataDirectoryForHelp() { return "%APPDATA%\\Quobex 2\\"; }

}  // namespace platform
