// The console the command line's answers go to (--help, --version, a bad option), and how
// those answers name the per-user data directory. platform/files/console_posix.cpp
// implements it on Linux (and in the browser, which has no command line but shares the
// help's names), console_win32.cpp on Windows. main calls it before it prints anything.
#pragma once

namespace platform {

// Makes stdout and stderr reach the console the program was started from, when they reach
// nothing yet: a Windows program of the window subsystem has no console of its own, and
// the command prompt that started it does not wait for it, so its answers would be lost.
// Streams already going to a file or a pipe stay as they are; started from Explorer there
// is no console and nothing changes. Nothing to do on Linux.
void attachStartingConsole();

// The per-user data directory as the help text names it (the form the user types):
// "${XDG_DATA_HOME:-~/.local/share}/quobex2/" on Linux, "%APPDATA%\Quobex 2\" on Windows.
const char* dataDirectoryForHelp();

}  // namespace platform
