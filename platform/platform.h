// Services of the operating system that the game thread and the screens use.
//
// The platform's interface is the headers directly in platform/, and nothing outside
// platform/ sees more (cmake/layers.txt):
//   platform.h   this header: clock, frames, window state, cursor, browser, sound, touch
//   window.h     the window thread's window, message pump and move loop
//   host.h       how a platform runs the game's start-up, frames and shutdown
//   messages.h   what the pump hands out: input messages and virtual-key codes
//   resources.h  the files built into the executable (the generated table defines it)
//   files.h      the score file and the data directory (platform/files: one source per
//                system, files_posix.cpp, files_win32.cpp and files_web.cpp)
//   console.h    the command line's console (platform/files: console_posix.cpp, console_win32.cpp)
//   random.h, scale.h   pure code every build shares (platform_core)
// An implementation is a folder of its own beside the others, defining every function of
// platform.h and window.h: platform/sdl (the game on SDL2, Linux), platform/win32 (the game
// on Windows' own interfaces), platform/web (the page, through Emscripten) and
// platform/headless (a test double with a clock the tests advance, controlled through
// platform/headless/headless.h). Each opens every file with what it implements and what it
// lacks, and splits the work the same way, as far as it has it:
//   window.cpp     the window and the pump: createWindow, getMessage, the move loop, requests
//   input.cpp      input translation: keys to virtual-key codes, typed characters to code
//                  page 1250, the mouse (headless: none, the tests inject messages)
//   frames.cpp     the frame hand-over and drawing
//   sound.cpp      the sounds
//   pads.cpp       gamepads as a second keyboard (sdl, win32, web)
//   resources.cpp  the files built into the executable, where the system keeps them (win32;
//                  the others link the generated table)
// and one private header (sdl/sdl.h, win32/win32.h, web/web.h, headless/headless.h) for what
// its files share. What every implementation needs is written once in platform/common/ (the
// message queue, the frame hand-over and its change tracking, the window's state and
// background colour, code page 1250, the pads' keys, the reading of touch gestures, the
// desktops' two-thread host), which the game does not see either.
// Nothing outside platform/ includes SDL, a window system or the system's own headers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Milliseconds since start-up, wrapping at 2^32 like the classic tick counter;
// frame timing subtracts ticks in 32-bit unsigned arithmetic, so the wrap is harmless.
uint32_t tickCount();

// Blocks the calling thread for about ms milliseconds; runHost paces the frames with it.
void sleepMs(uint32_t ms);

// Asks the window thread to end its message loop (the program's single way to end itself).
// Safe from any thread; the loop ends after the messages already queued.
void postQuit();

// The frame every screen draws into and present shows: 320x240, 3 bytes a pixel in the
// order B, G, R, rows of 960 bytes, bottom row first (window line y is frame row 239 - y).
constexpr int frameWidth = 320;
constexpr int frameHeight = 240;
constexpr int frameBytes = frameWidth * frameHeight * 3;

// Copies a frame of frameBytes bytes (as above) to the window.
// Called by the game thread; returns once the frame is handed over to the window thread,
// not when it is shown.
void present(const uint8_t* frame);
// As present, but only when the frame differs from the last one handed over; returns
// whether it was. The frame loop shows its frames with it, so that a picture that came out
// the same costs the window nothing.
bool presentChanged(const uint8_t* frame);

// Window state the frame loop reads once per frame (kept by the window thread).
bool windowMinimised();
bool windowActive();

// The pointer shape over the window; the main menu shows the hand over its link.
enum class Cursor { Arrow, Hand };
// Changes the window's cursor at once, without waiting for a mouse move. Any thread.
void setCursor(Cursor cursor);

// Opens an address in the user's browser; the outcome is not reported.
void openUrl(const char* address);

// What a touch on the screen stands for, by what the game is doing: in play a sideways drag,
// a tap, a downward flick and a two-finger tap are the arrow keys and Escape; everywhere else
// a tap is a click; while a name is typed a tap also brings up the device's keyboard.
enum class TouchMode : uint8_t { Pointer, Play, Text };
struct TouchUse {
  TouchMode mode = TouchMode::Pointer;
  // In play: the frame pixels a finger goes sideways for each column the piece moves (the
  // width of the well's columns, so that the piece follows the finger).
  int32_t columnWidth = 0;
  // In play: where a tap stays the click it is elsewhere (the window's own buttons), in
  // window coordinates (x right, y down from the top), right and bottom not included.
  int32_t clickLeft = 0, clickTop = 0, clickRight = 0, clickBottom = 0;
  bool operator==(const TouchUse&) const = default;
};
// Tells the platform what touches stand for from now on. Called by the frame loop on the
// game thread whenever that changes; a gesture under way when play ends gives nothing more.
// A platform that reads no touches ignores it (platform/common/touchless.cpp).
void setTouchUse(const TouchUse& use);

// Sound: one sound at a time, played asynchronously; a new sound cuts off the one playing.
// A complete RIFF WAVE image in memory; the bytes must stay valid while it may play.
void playSoundMemory(const uint8_t* wave, size_t size);
// A WAVE resource of the executable by number (resource::landing1...); a missing one
// plays nothing.
void playSoundResource(int id);
// Stops whatever is playing.
void stopSound();

}  // namespace platform
