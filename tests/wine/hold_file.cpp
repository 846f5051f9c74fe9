// Holds a file open without sharing, as a backup or synchronisation program may, until
// another file appears: the Windows game's end-to-end test (test_wine_game.sh) holds the
// table with it while a name is entered. Usage: hold_file FILE RELEASE; makes RELEASE.held
// once the file is held (the file is made when missing), and closes it once RELEASE exists.
#include <windows.h>

#include <string>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const HANDLE held = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) return 1;
  const std::string signal = std::string(argv[2]) + ".held";
  CloseHandle(CreateFileA(signal.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  while (GetFileAttributesA(argv[2]) == INVALID_FILE_ATTRIBUTES) Sleep(50);
  CloseHandle(held);
  return 0;
}
