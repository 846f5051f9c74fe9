// The window thread's side of the shell: the window procedure and the mailbox it writes to.
#pragma once

#include "platform/messages.h"
#include "platform/window.h"
#include "screen/input_mailbox.h"

// The one mailbox; set by runProgram before the platform runs the game.
extern InputMailbox* inputMailbox;
// While a session is recorded, the recorder the mailbox's input goes through (set by
// runProgram before the platform runs the game, null otherwise).
class Recorder;
extern Recorder* inputRecorder;

// The window procedure's state: the window buttons armed by a press and the window's
// rectangle at the last press (to tell a click from a drag).
struct WindowButtons {
  bool armMinimise = false;
  bool armClose = false;
  platform::Rect rectAtPress;
};
extern WindowButtons windowButtons;

// Hands one message of the pump to the mailbox and works the window's own buttons and
// dragging. Called through the host's message function by the platform's message loop,
// and by tests. With mayWait false it never waits for room in the mailbox: it returns
// false, having done nothing, when the message needs room the mailbox lacks now.
bool windowProc(const platform::Message& message, bool mayWait = true);

// Hands one input message (KeyDown, KeyUp, Char, MouseMove, LButtonDown, LButtonUp,
// FocusLost) to the mailbox writer it stands for; false when it could not without waiting
// (mayWait false, the queue full). Other messages are no input and are ignored. The window
// procedure's way into the mailbox, and a replay's.
bool deliverInput(InputMailbox& mailbox, const platform::Message& message, bool mayWait);

// Where the window goes: centred on the desktop, never at negative coordinates.
void centredPosition(int desktopWidth, int desktopHeight, int width, int height, int& x,
                     int& y);
