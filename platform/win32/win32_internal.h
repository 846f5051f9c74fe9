// Parts of the Win32 platform that only its own tests reach.
#pragma once

#include <windows.h>

#include "platform/messages.h"

namespace platform {

// The game's window, for the tests that send it messages and read what it shows.
HWND platformWindow();

// Hands out the next message without waiting: false when nothing is queued and the
// window's message queue is empty. The tests drain it after each input they make.
bool pollMessage(Message& message);

}  // namespace platform
