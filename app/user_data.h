// Where "hiscores" lives when the game is started from the desktop menu: the per-user
// data directory. main changes into it before anything else, so the rest of the program
// still keeps its file in the working directory.
#pragma once

// main's step for --user-data: finds the directory from the environment and enters it
// (platform::userDataDirectory, platform::enterDataDirectory); when that fails, says why
// once on stderr and leaves the working directory as it is.
void enterUserDataDirectory();
