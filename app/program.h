// The whole program, as main runs it.
#pragma once

// The window, then the game as the platform runs it (platform::runHost), then the window
// goes.
// scale magnifies the window (1..8; 0 picks it from the desktop's size). Returns the
// process's exit status (1 when there is no display to open the window on).
// With a recorder (opened by main), the session is recorded (app/recording.h).
class Recorder;
int runProgram(int scale = 0, Recorder* recorder = nullptr);
