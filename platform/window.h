// Services the window thread uses: the one window, its message pump and its move loop.
// Implemented by every platform (see platform.h): platform/sdl for the game on Linux,
// platform/win32 on Windows, platform/web in the browser, platform/headless for tests.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host.h"
#include "platform/messages.h"

namespace platform {

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// Starts the video system. On failure returns false with a one-line reason in error.
bool initVideo(std::string& error);
// The whole desktop the window is sized for and centred on (panels included: the window
// is centred on the screen, and a scale taking at most 45 % of its height leaves room for
// any panel).
Rect desktopRect();
// Sets the factor N (1..8) the window magnifies frames by: its size is then 320N x 240N,
// and every position the pump reports is divided by N. Called by the program before
// createWindow; stays in force until set again.
void setWindowScale(int scale);
// Creates the borderless, always-on-top window hidden at (x, y), ready to draw into,
// with its icon. On failure returns false with a reason in error.
bool createWindow(int x, int y, int width, int height, std::string& error);
// Sets the window's icon from RGBA pixels, top row first (the window manager shows it).
void setWindowIcon(const uint8_t* rgba, int width, int height);
// Maps the window created by createWindow.
void showWindow();
// The window's rectangle on the desktop, as the window system has it (not merely where
// the program last asked it to be). Where a client cannot learn its place (Wayland) the
// corner stays where the window was created.
Rect windowRect();
// Waits for the next message. Returns false on Quit, with its exit code in message.wParam;
// a quit comes once nothing queued before it is left, and only once.
bool getMessage(Message& message);
// Posts a message to the window itself (the repost of a double-click's second press);
// window thread only. Posted messages are handed out before any queued input.
void postMessage(const Message& message);
// Ends the message loop after the queued messages, with this exit code.
void postQuitMessage(int exitCode);
// Moves the window with the pointer, the left button being held (the window procedure
// calls it once a press has become a drag). Where the desktop has a move of its own (the
// window manager's, the compositor's, Windows') that move is used. Returns true when the
// move ran to its end here: the button is up and its release was kept. Returns false when
// the move goes on after the call, or never started because the button was already up:
// the release then comes through the pump if it comes to the window at all (the desktop
// keeps it when it moved the window). Frames keep being presented meanwhile.
bool runMoveLoop();
// Minimises (iconifies) the window; without a window manager nothing happens.
void minimiseWindow();
// Takes the window off the screen at once, once its message loop has ended: the game may
// still take a moment to end (its last saves), and the player who quit must not look at a
// window that no longer answers. The threaded host calls it; destroyWindow follows.
void hideWindow();
// Destroys the window and stops the video system.
void destroyWindow();

}  // namespace platform
