// Where "hiscores" lives when the game is started from the desktop menu: the per-user
// data directory. main changes into it before anything else, so the rest of the program
// still keeps its file in the working directory.
#pragma once

#include <string>

// The game's per-user data directory: $XDG_DATA_HOME/quobex2 when XDG_DATA_HOME is an
// absolute path (a relative one is ignored, as the XDG base directory rules say), else
// $HOME/.local/share/quobex2. Empty when HOME is unset or relative too. Pure: takes the
// two variables' values (null when unset).
std::string userDataDirectory(const char* xdgDataHome, const char* home);

// Makes dir the working directory, creating it and any missing parent with mode 0700 (an
// existing directory keeps its mode). On failure the working directory is unchanged and
// why says what went wrong, for the one line main prints.
bool enterDirectory(const std::string& dir, std::string& why);

// main's step for --user-data: finds the directory from the environment and enters it;
// when that fails, says why once on stderr and leaves the working directory as it is.
void enterUserDataDirectory();
