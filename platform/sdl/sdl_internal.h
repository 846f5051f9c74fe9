// Parts of the SDL platform that only its own tests and benchmarks reach.
#pragma once

#include "platform/messages.h"

struct SDL_Window;

namespace platform {

// The game's window, for the tests that look at what it shows.
SDL_Window* platformWindow();

// Draws the frame handed over by the last present into the window, as the window
// thread does when it receives the frame; nothing where present draws frames itself.
void drawPresentedFrame();

// Whether frames go to the screen straight from the thread that presents them (X11), so
// that SDL's window surface is not what the window shows.
bool drawsFramesDirectly();
// Where they do, waits until the X server has drawn what was last sent: it comes over a
// connection of its own, so a read on another one may come first. Nothing elsewhere.
void waitUntilDrawn();

// Hands out the next message without waiting: false when nothing is queued and SDL has
// no event left. The pump's tests drain it after each input they make.
bool pollMessage(Message& message);

}  // namespace platform
