// The window thread's side of the shell: the window procedure and the mailbox it writes to.
#pragma once

#include "platform/messages.h"
#include "platform/window.h"
#include "screen/input_mailbox.h"

// The one mailbox; set by runProgram before the platform runs the game.
extern InputMailbox* inputMailbox;

// Hands one input message (KeyDown, KeyUp, Char, MouseMove, LButtonDown, LButtonUp,
// FocusLost) to the mailbox writer it stands for; false when it could not without waiting
// (mayWait false, the queue full). Other messages are no input and are ignored. The window
// procedure's way into the mailbox, and a replay's.
bool deliverInput(InputMailbox& mailbox, const platform::Message& message, bool mayWait);

// deliverInput in the shape of an InputRoute's deliver (via unused): the route of a session
// that is not recorded.
bool deliverStraight(void* via, InputMailbox& mailbox, const platform::Message& message,
                     bool mayWait);

// The way the window procedure's input takes into the mailbox: straight, or through a
// recorder that notes it on the way (Recorder::inputRoute). The session holds one, chosen
// before the platform runs the game, so that no writer asks whether a session is recorded.
struct InputRoute {
  bool (*deliver)(void* via, InputMailbox& mailbox, const platform::Message& message,
                  bool mayWait) = deliverStraight;
  void* via = nullptr;  // what deliver goes through (the recorder), not owned
};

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

// Hands one message of the pump to the mailbox, by route, and works the window's own buttons
// and dragging. Called through the host's message function by the platform's message loop,
// and by tests. With mayWait false it never waits for room in the mailbox: it returns
// false, having done nothing, when the message needs room the mailbox lacks now.
bool windowProc(const platform::Message& message, bool mayWait = true,
                const InputRoute& route = InputRoute{});

// Where the window goes: centred on the desktop, never at negative coordinates.
void centredPosition(int desktopWidth, int desktopHeight, int width, int height, int& x, int& y);
