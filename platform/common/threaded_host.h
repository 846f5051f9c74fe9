// The desktop platforms' way of running the game (platform/host.h): a window thread and a
// game thread. Shared by the implementations that have threads (sdl, win32) and by the
// tests that run it over the headless platform; the game code does not see this folder.
#pragma once

#include "platform/host.h"

namespace platform::common {

// The calling thread becomes the window thread: it runs the message loop (getMessage,
// then host.message with mayWait true) until Quit. A game thread runs host.start until it
// reports done, then host.frame, sleepMs(waitMs) and a look at the quit flag, in that
// order, until the flag is set (or a frame says stop, which posts quit), then host.finish.
// The window thread sets the flag once its loop has ended, joins the game thread and
// returns the Quit message's exit code (1 when the game thread cannot be started).
// Each platform's runHost calls it; the caller owns the window around it.
int runThreadedHost(const Host& host);

// The system ends the process as soon as the window procedure returns (Windows'
// WM_ENDSESSION): ends the game now, from the window thread, as the end of the message
// loop would (the window hidden, the quit flag set, the game thread's finish waited for),
// so that its records reach the table or the journal first. The loop then ends as usual.
// Nothing happens outside runThreadedHost or when the game has ended already.
void finishGameNow();

}  // namespace platform::common
