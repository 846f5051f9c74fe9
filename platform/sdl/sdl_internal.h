// Parts of the SDL platform that only its own tests and benchmarks reach.
#pragma once

namespace platform {

// Draws the frame handed over by the last present into the window, as the window
// thread does when it receives the frame.
void drawPresentedFrame();

}  // namespace platform
