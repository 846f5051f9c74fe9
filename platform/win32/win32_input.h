// The Windows pump's translation of window messages into the game's messages: keys as
// the virtual-key codes Windows gives, typed characters as code page 1250 bytes, mouse
// positions in frame pixels. Window thread only; used by the Win32 platform's window
// procedure, and by its tests on a real window.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>

#include "platform/messages.h"

namespace platform {

// The code page 1250 byte of one UTF-16 unit typed into the window; 0 when the page has no
// such character (surrogate halves included). Control characters stay themselves.
uint8_t codePage1250(wchar_t unit);

// Appends to out the messages one window message gives, with mouse positions divided by
// scale (1..8); nothing for messages that are not the game's input. System keys (Alt
// combinations, F10) are the window manager's, never the game's.
void translateInput(UINT message, WPARAM wParam, LPARAM lParam, int scale,
                    std::deque<Message>& out);

}  // namespace platform
