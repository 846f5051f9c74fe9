// The window thread's side of the shell: the window procedure, the mailbox it writes to,
// and the quit handshake with the game thread.
#pragma once

#include <mutex>

#include "platform/messages.h"
#include "platform/window.h"
#include "screen/input_mailbox.h"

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
