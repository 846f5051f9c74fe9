// What the files of the SDL platform share among themselves and with its own tests
// (tests/sdl/): nothing outside platform/sdl/ and tests/sdl/ includes it.
//   window.cpp  the window thread's window and pump: requests of other threads, the move loop
//   input.cpp   keys, typed text and the mouse as the game's messages
//   frames.cpp  the frame hand-over and the window surface it is drawn into
//   sound.cpp   one audio device in queue mode
//   pads.cpp    game controllers as a second keyboard
//   x11.cpp     what is asked of X11 directly: the pointer, the window's place, the manager's move
//   wayland.cpp what is asked of Wayland directly: the compositor's move, the fixed size
//   wl_window.cpp  the window of our own on Wayland: connection, surface, scale, move
//   wl_buffers.cpp that window's shared-memory buffers
//   wl_input.cpp   that window's seats: pointer and keyboard as SDL events
//   wl_cursor.cpp  the cursor over that window
//   wl_keys.cpp    the kernel's key codes as SDL's key positions
//   wl_compose.cpp dead keys and compose sequences of that window's keyboards
#pragma once

#include <SDL.h>

struct SDL_SysWMmsg;
struct wl_compositor;
struct wl_pointer;
struct wl_shm;
struct wl_surface;
struct xkb_compose_state;
struct xkb_context;
struct xkb_state;

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/common/frames.h"
#include "platform/messages.h"
#include "platform/window.h"

namespace platform {

// ---- window.cpp --------------------------------------------------------------------------

// The game's window, made by createWindow; null before and after. Window thread.
SDL_Window* sdlWindow();

// Asks the window thread to draw the frame handed over (an SDL event that wakes its wait).
// Game thread, from present.
void requestDraw();

// ---- input.cpp ---------------------------------------------------------------------------

// The virtual-key code of a key press or release. Every key gets one: fixed keys by their
// position, letters and punctuation by what the layout types on them (key.sym), keys with
// no code in the Windows model vk::Unassigned.
uint8_t virtualKey(const SDL_Keysym& key);

// True for a press or release the window manager's Alt menu takes (a system key): Alt held
// without Ctrl, the Alt key itself included, and F10. AltGr is Ctrl+Alt, so its presses and
// releases are the game's. The pump drops these.
bool isSystemKey(const SDL_Keysym& key, uint8_t virtualKeyCode);

// Appends to out the messages an SDL keyboard, text or mouse event gives, with positions
// in frame pixels; false for other events (the pump's own). Window thread.
bool translateInput(const SDL_Event& e, std::deque<Message>& out);

// ---- x11.cpp -----------------------------------------------------------------------------
// Kept in a file of its own because the X11 headers define names (None, Window, KeyPress...)
// that clash with the game's.

// The pointer's position on the desktop; true while the left button is down. Asked of the
// X server directly: SDL's own answer is cached and refreshed only by raw input events,
// which not every X server sends for synthetic input. Called by the move loop.
bool globalPointer(SDL_Window* window, int& x, int& y);

// The window's top-left corner on the desktop as the X server has it; false when the
// window is not an X11 one. SDL's own answer is where the program last asked the window to
// be, which a window manager may have refused or changed since.
bool x11WindowCorner(SDL_Window* window, int& x, int& y);

// Asks the window manager to move the window with the pointer, from (rootX, rootY) where
// the left button went down, by the _NET_WM_MOVERESIZE request. Returns false, asking
// nothing, when the window is not an X11 one, the manager does not offer the request or
// the button is no longer held. Called by runMoveLoop on the window thread.
bool x11StartMove(SDL_Window* window, int rootX, int rootY);

// A left press in a raw X event SDL passes on (SDL_SYSWMEVENT): its window and desktop
// positions; false for any other event. The pump reads presses there that SDL itself drops
// (see runMoveLoop).
bool x11LeftPress(const SDL_SysWMmsg* message, int& x, int& y, int& rootX, int& rootY);

// ---- wayland.cpp -------------------------------------------------------------------------
// The compositor's interactive move of the window. SDL offers it only through its hit test,
// which decides at the press; the game decides once the pointer has moved, so it asks the
// compositor itself, with the serial of the press that the move continues.

// Starts following the seat's pointer buttons (for the serial of the last left press) when
// the window is on Wayland; does nothing elsewhere. Called by createWindow.
void waylandWatchPresses(SDL_Window* window);
// Asks the compositor to move the window with the pointer while the left button is held
// (the platform's own Wayland window too). Returns false, asking nothing, when the window
// is not a Wayland one or the button is no longer held. Called by runMoveLoop on the
// window thread.
bool waylandStartMove(SDL_Window* window);
// A left press on the window (its window position) that came after the last
// waylandStartMove and was not taken yet. SDL never reports it: the compositor kept the
// release that ended the move, so SDL still holds the button down and drops the next press
// as no change. Called by the pump on the window thread.
bool waylandTakePress(int& x, int& y);
// Tells the compositor the window's size is fixed at width x height (SDL 2.26 does not),
// which makes tiling compositors float it. Called once SDL has shown the window, before
// its first frame; does nothing off Wayland.
void waylandFixSize(SDL_Window* window, int width, int height);
// True when the window is on Wayland (where a client cannot place its own window), SDL's
// or the platform's own.
bool onWayland(SDL_Window* window);
// Lets go of what waylandWatchPresses made. Called by destroyWindow before the window goes.
void waylandStopWatching();

// ---- wl_window.cpp ------------------------------------------------------------------------
// On a Wayland desktop the window is the platform's own: SDL's Wayland driver draws through
// OpenGL (a software one where there is no GPU driver, at several times the CPU) and its
// keyboard code falls over keyboards that come and go. SDL still runs the sound, the pads
// and the event queue, into which this window's input is put as the SDL events its own
// driver would give, so that the pump and input.cpp translate them as on X11.

// Whether the window goes to Wayland itself: SDL_VIDEODRIVER names wayland, or a
// compositor is named and no X server. Called by initVideo.
bool waylandNativeWanted();
// The compositor's globals, for the cursor; null when the native window is not in use.
wl_compositor* wlCompositor();
wl_shm* wlShm();
// Whether the native window is in use (between a successful wlOpen and wlClose).
bool wlActive();
// Connects to the compositor and binds what the window needs; on failure says which step
// failed in error and leaves nothing behind. Called by initVideo.
bool wlOpen(std::string& error);
// The first output's size in its own pixels (physical, whatever its scale).
Rect wlDesktop();
// Makes the toplevel of width x height buffer pixels (the magnified frame), shown once the
// compositor configures it. Called by createWindow.
bool wlCreateWindow(int width, int height, std::string& error);
// Sets the title. Called by createWindow.
void wlSetTitle(const char* title);
// Waits up to timeoutMs (-1: for ever) for the compositor or wlWake, then reads and
// handles what came; false when the connection is lost. Window thread.
bool wlWait(int timeoutMs);
// Handles what was already read from the compositor and sends what is queued to it.
void wlDispatch();
// Wakes wlWait; any thread.
void wlWake();
// The window's surface once the compositor has configured it (buffers may be attached);
// null before.
wl_surface* wlConfiguredSurface();
// Buffer pixels per surface unit on each axis, as a fraction: pointer positions are
// multiplied by num/den to reach the buffer's (and so the frame's magnified) pixels.
void wlPointerRatio(int& num, int& den);
// The xdg_toplevel and the seat's last left press: the compositor's move. False when the
// left button is no longer held.
bool wlStartMove();
// Minimises the window (the compositor may ignore it).
void wlMinimise();
// Unmaps the window (a null buffer) and sends it now.
void wlHide();
// Closes everything wlOpen and wlCreateWindow made.
void wlClose();

// ---- wl_buffers.cpp -----------------------------------------------------------------------

// Makes the window's buffers of width x height pixels, in the background colour; error
// says why not. Called by wlCreateWindow.
bool wlMakeBuffers(wl_shm* shm, int width, int height, std::string& error);
// Draws the frame's changed blocks (all of them: the background before the first frame)
// into a free buffer and commits it; with no buffer free, the draw waits for one. With
// the hand-over's lock held. Window thread.
void wlShowFrame(const uint8_t* pixels, const FrameChanges& changes, bool received);
// Asks for a draw as soon as the pump can (the first, once the window is configured).
void wlBuffersWanted();
// True once after a draw was asked for or a buffer came back while a draw waited for one.
bool wlTakeRedraw();
// Lets go of the buffers. Called by wlClose.
void wlFreeBuffers();

// ---- wl_input.cpp -------------------------------------------------------------------------

// Binds the seat named by the registry; every seat is followed, any may come and go.
void wlAddSeat(void* registry, uint32_t name, uint32_t version);
// A global went away: the seat of that name, if one, is let go.
void wlRemoveSeat(uint32_t name);
// Lets go of every seat. Called by wlClose.
void wlRemoveSeats();
// The seat, serial and button state of the last left press, for the compositor's move.
bool wlLastLeftPress(void*& seat, uint32_t& serial);
// Milliseconds until the next key repeat is due, -1 when no key repeats; queues repeats
// that are due. Called by the pump before it waits.
int wlRepeatKeys();

// ---- wl_cursor.cpp ------------------------------------------------------------------------

// Sets the cursor over the window, now and whenever a pointer enters. Window thread.
void wlSetCursor(Cursor cursor);
// A pointer entered the window (with the serial its cursor is set with), or left it, or
// went. Called by wl_input.cpp.
void wlPointerEntered(wl_pointer* pointer, uint32_t serial);
void wlPointerLeft(wl_pointer* pointer);
// Lets go of the cursor's theme and surface. Called by wlClose.
void wlFreeCursor();

// ---- wl_keys.cpp --------------------------------------------------------------------------

// SDL's position of a key by its code in the kernel's input events (the Wayland key
// event's), SDL_SCANCODE_UNKNOWN for keys it does not know.
SDL_Scancode scancodeFromEvdev(uint32_t code);
// The modifier (KMOD_LSHIFT...) a key at position holds down, 0 for other keys: SDL counts
// a modifier as held by the key's position, left and right apart.
Uint16 modifierOfKey(SDL_Scancode position);

// ---- wl_compose.cpp -----------------------------------------------------------------------

// A keyboard's compose sequence under way, none begun; null when no compose table could be
// loaded (its keys then type their own text). The caller owns it (xkb_compose_state_unref).
// The table is loaded at the first call and kept until wlFreeCompose. Called by
// wl_input.cpp for every keymap a keyboard gets, which starts it afresh.
xkb_compose_state* wlNewComposeState(xkb_context* context);
// The text a press of key (xkb's code) types, as SDL_TEXTINPUT's, into text (size bytes):
// its own, or the text that completes a compose sequence of compose (null: none). False
// when it types nothing: no character, or a sequence begun, going on or broken off. A
// repeat types what its press typed. Called by wl_input.cpp for key presses and repeats.
bool wlTypedText(xkb_state* state, xkb_compose_state* compose, uint32_t key, bool repeat,
                 char* text, size_t size);
// Lets go of the compose table. Called by wlRemoveSeats, with the context.
void wlFreeCompose();

// ---- frames.cpp --------------------------------------------------------------------------

// Draws the frame handed over into the window surface and shows what changed; before the
// first frame the window shows its background colour. Window thread.
void drawFrame();
// The system erased the window: shows the whole of the last frame again. Window thread.
void redrawWindow();
// Forgets the surface drawn into, since a later window's may come at the same address.
// Called by destroyWindow.
void forgetSurface();

// ---- pads.cpp ----------------------------------------------------------------------------

// Starts SDL's game-controller subsystem: pads already plugged in and those plugged in later
// arrive as device events. Without it (no joystick support here) the game simply has no
// pads. Called by createWindow.
void openGamepads();

// Whether any pad is open; the pump's wait then reads them every few milliseconds.
bool gamepadsOpen();

// Reads the pads and looks for pads plugged in or pulled out, queueing SDL events for what
// changed (SDL does not do it by itself: the platform turns its automatic reading off).
// Called by the pump whenever it looks for events.
void updateGamepads();

// Handles one SDL event if it is a pad's (plugging, buttons, sticks), appending the key
// messages it gives to out; returns false for other events. Called by the pump.
bool translateGamepadEvent(const SDL_Event& e, std::deque<Message>& out);

// Closes every open pad and forgets what they held. Called by destroyWindow before SDL_Quit.
void stopGamepads();

// ---- sound.cpp ---------------------------------------------------------------------------
// Its shut-down, for destroyWindow, and its state, for its own code and the tests that look
// into it (tests/sdl/sound_probe.cpp).

// Samples in the device's format, ready to queue; empty when the WAVE did not decode.
using Samples = std::vector<uint8_t>;

// A memory block decoded before: a copy of its bytes, so that a block whose memory has been
// reused for another sound is decoded again, and its samples.
struct MemorySound {
  std::vector<uint8_t> wave;
  Samples samples;
};

// Whether the device has been tried: a failure is remembered, so that a machine without
// sound pays for the attempt once and not on every call. An open device that fell silent
// is closing, then closed, until the next sound.
enum class DeviceState { Untried, Open, Closing, Closed, Unavailable };

using Clock = std::chrono::steady_clock;

// The device and everything decoded for it. Guarded by one lock, since tests and shut-down
// may call from a thread other than the game thread, and the closer has a thread of its own.
struct SoundState {
  std::mutex lock;
  DeviceState state = DeviceState::Untried;
  SDL_AudioDeviceID device = 0;
  std::map<int, Samples> resources;
  std::map<std::pair<const uint8_t*, size_t>, MemorySound> blocks;

  // The closer: a thread that closes the open device a while after `silentFrom`, when the
  // last sound ended (worked out from its length: the closer never waits on the device,
  // whose lock tests hold). A sound asked for while it closes waits in `pending` (one of the
  // decoded samples above), played as soon as the device is open again.
  std::thread closer;
  std::condition_variable changed;
  bool stopping = false;
  Clock::time_point silentFrom;
  Clock::duration silenceBeforeClosing = std::chrono::seconds(10);
  const Samples* pending = nullptr;
  // Where soundOutputMayExist looks for the system's paths: "" but in tests.
  std::string systemRoot;

  ~SoundState() { stopCloser(); }

  // Ends the closer thread, letting a close it started finish. With the lock not held.
  void stopCloser() {
    {
      std::lock_guard g(lock);
      stopping = true;
    }
    changed.notify_all();
    if (closer.joinable()) closer.join();
    std::lock_guard g(lock);
    stopping = false;
  }
};

// The one state of the sound layer, made on first use.
SoundState& sound();

// Whether this machine has anywhere to play sound: a sound card's playback device, a sound
// server's socket, or a setting that names one (or names SDL's driver: SDL_AUDIODRIVER). The
// first sound asks it before starting SDL's audio, which finds out by starting each sound
// system in turn: with none there, that loads and runs the client code of the sound servers
// and of ALSA only to fail, and leaves over a megabyte of it resident for the rest of the
// game. root is put before the system's own paths (/dev, /run, /etc): "" but in tests.
bool soundOutputMayExist(const std::string& root);

// Closes the device and forgets the decoded sounds and any earlier failure to open one:
// the next sound starts afresh (re-reading SDL_AUDIODRIVER). Call it from the thread that
// plays the sounds, or when that thread has ended.
void closeSound();

}  // namespace platform
