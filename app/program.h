// The whole program, as main runs it.
#pragma once

// The window, then the game as the platform runs it (platform::runHost), then the window
// goes.
// scale magnifies the window (1..8; 0 picks it from the desktop's size). Returns the
// process's exit status (1 when there is no display to open the window on).
int runProgram(int scale = 0);
