// Parts of the SDL platform that only its own tests and benchmarks reach.
#pragma once

struct SDL_Window;

namespace platform {

// The game's window, for the tests that look at what it shows.
SDL_Window* platformWindow();

// Draws the frame handed over by the last present into the window, as the window
// thread does when it receives the frame.
void drawPresentedFrame();

}  // namespace platform
