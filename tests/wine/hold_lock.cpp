// Holds the save lock of a table as a second copy of the game does in the middle of its save
// (the same file service, so the same mutex and lock file beside the table), for a given
// time or until another file appears: the Windows game's end-to-end tests hold it with this
// while a record is entered and the player quits.
// Usage: hold_lock TABLE RELEASE SECONDS; makes RELEASE.held once the lock is held, and lets
// it go (writing nothing) once RELEASE exists or SECONDS have passed. Exit status 3 when the
// lock could not be taken.
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "platform/files/file_replacement.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[3]));
  {
    const platform::FileReplacement replacement(argv[1]);
    if (!replacement.ready()) return 3;
    const std::string signal = std::string(argv[2]) + ".held";
    CloseHandle(CreateFileA(signal.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    while (GetFileAttributesA(argv[2]) == INVALID_FILE_ATTRIBUTES &&
           std::chrono::steady_clock::now() < until)
      Sleep(50);
  }
  return 0;
}
