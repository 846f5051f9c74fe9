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

// How far, in frame pixels along either axis, the pointer must go with the button held
// before a press becomes a drag of the window: less is a click (a tap on a touchpad
// wobbles by a pixel or so).
constexpr int dragDistance = 2;

// The window procedure's state: the window buttons armed by a press, and the press that
// may still become a drag of the window.
struct WindowButtons {
  bool armMinimise = false;
  bool armClose = false;
  // A press away from the window's buttons, not yet released nor turned into a drag.
  bool mayDrag = false;
  // A drag handed to the desktop's own move, whose release may still come back to the
  // window (when the desktop refused the move).
  bool dragging = false;
  // Where that press was (frame pixels), and the window's rectangle then.
  uint32_t pressPosition = 0;
  platform::Rect rectAtPress;
};
extern WindowButtons windowButtons;

// Hands one message of the pump to the mailbox and works the window's own buttons and
// dragging. Called by the message loop on the window thread, and by tests.
void windowProc(const platform::Message& message);

// Where the window goes: centred on the desktop, never at negative coordinates.
void centredPosition(int desktopWidth, int desktopHeight, int width, int height, int& x,
                     int& y);
