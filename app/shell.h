// The window thread: program entry, the window procedure and the quit handshake with
// the game thread.
#pragma once

#include <mutex>

#include "app/input_mailbox.h"
#include "platform/messages.h"
#include "platform/window.h"

// The one mailbox; set by runProgram before the game thread starts.
extern InputMailbox* inputMailbox;
// Set under quitLock once the message loop has ended; the game thread reads it per frame.
extern std::mutex quitLock;
extern bool quitRequested;

// True once the window thread has asked the game thread to stop (read under quitLock).
bool quitWasRequested();

// The window procedure's state: the window buttons armed by a press and the window's
// rectangle at the last press (to tell a click from a drag).
struct WindowButtons {
  bool armMinimise = false;
  bool armClose = false;
  platform::Rect rectAtPress;
};
extern WindowButtons windowButtons;

// Hands one message of the pump to the mailbox and works the window's own buttons and
// dragging. Called by the message loop on the window thread, and by tests.
void windowProc(const platform::Message& message);

// Where the window goes: centred on the desktop, never at negative coordinates.
void centredPosition(int desktopWidth, int desktopHeight, int width, int height, int& x,
                     int& y);

// The game thread's body (frame_loop.cpp): seeds the generator, makes the frame buffer,
// starts up, runs frames until the window thread asks it to stop, and shuts down.
void gameThread();

// The whole program: window, mailbox, game thread, message loop and the orderly shutdown.
// scale magnifies the window (1..8; 0 picks it from the desktop's size). Returns the
// process's exit status (1 when there is no display to open the window on).
int runProgram(int scale = 0);
