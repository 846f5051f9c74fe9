// The platform on SDL2 (Linux, on X11 or XWayland, or on Wayland itself): the window, its
// message pump and move loop on the window thread, and the requests other threads send it.
// Implements: initVideo, createWindow and the window's state (minimised, focus), the pump
//   (getMessage, postMessage, postQuitMessage) with SDL's events and the other threads'
//   requests (draw, quit, cursor, address) woken through pushed events, the move loop (the
//   desktop's own move where it has one: the X11 manager's or the Wayland compositor's,
//   else the window carried with the pointer; presses SDL drops after the desktop kept a
//   release are read back), the clock, the cursor and the browser. Input is input.cpp,
//   frames frames.cpp, sound sound.cpp, pads pads.cpp, X11 x11.cpp, Wayland wayland.cpp;
//   the resources are the generated table built into the program.
// Lacks: placing and keeping the window on top on Wayland, which the compositor decides
//   (X11 through XWayland comes first where both are there); a window icon other than the
//   one given.
#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/common/message_queue.h"
#include "platform/common/threaded_host.h"
#include "platform/common/window_state.h"
#include "platform/host.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/sdl/sdl.h"
#include "platform/window.h"

namespace platform {
namespace {

// Requests from other threads reach the window thread as user events.
enum UserCode : Sint32 { PresentFrame, QuitRequest, CursorRequest, UrlRequest, WakeUp };

Uint32 userEvent = 0;
SDL_Window* window = nullptr;
SDL_Cursor* arrowCursor = nullptr;
SDL_Cursor* handCursor = nullptr;

// How often the pump reads the open pads while it waits: the pad's latency stays below
// the game thread's 10 ms frame.
constexpr int padPollMs = 5;

// Messages translated from SDL events or posted by the window, not yet handed out.
MessageQueue messages;
bool quitPending = false;
int quitCode = 0;
// A release that ends a drag belongs to the move loop; if the loop saw the button come
// up before SDL queued the event, the event is dropped when it arrives.
bool dropNextLeftRelease = false;
Uint64 dropDeadline = 0;
// Where on the desktop the last left press was: the move loop measures the drag from it.
int pressGlobalX = 0, pressGlobalY = 0;
// The window manager or compositor took over a drag and with it the left button's release,
// so SDL still holds the button down and drops the next press as no change. Until SDL sees
// a left release again, the pump reads left presses from the raw X events (X11) or from a
// pointer of its own (Wayland) instead.
bool leftHeldForSdl = false;

// Requests SDL refused to queue because its queue was full. The window thread handles
// them before it next waits for events, so a refused present is still drawn, a refused
// quit still ends the loop and a refused address is still opened (or freed at the end).
std::mutex strandedLock;
struct Request {
  UserCode code;
  void* data1;
};
std::deque<Request> stranded;
std::atomic<bool> anyStranded{false};

void pushUserEvent(UserCode code, void* data1 = nullptr) {
  SDL_Event e;
  SDL_zero(e);
  e.type = userEvent;
  e.user.code = code;
  e.user.data1 = data1;
  // A pushed event also wakes the window thread from its wait in getMessage (on Wayland's
  // own window, which waits on the compositor's connection, with the wake-up pipe too).
  if (SDL_PushEvent(&e) == 1) {
    wlWake();
    return;
  }
  {
    std::lock_guard g(strandedLock);
    stranded.push_back(Request{code, data1});
    anyStranded = true;
  }
  // The window thread may have emptied the queue and gone to sleep between the refusal and
  // the lines above: wake it. If the wake is refused too, the queue is still full, and the
  // thread looks at the stranded requests before it next sleeps.
  SDL_Event wake;
  SDL_zero(wake);
  wake.type = userEvent;
  wake.user.code = WakeUp;
  SDL_PushEvent(&wake);
  wlWake();
}

// The end of the session from outside (SIGTERM, SIGHUP when the terminal or the session
// goes, SIGINT): the handler only writes a byte into a pipe, all that a handler may safely
// do; a thread of its own reads it and asks the window thread to quit as any quit
// request does, so the game ends by its usual path: the window hidden, the saves given
// their short time, what is still unsaved kept in the journal. SDL's own handlers are off:
// they would reach the pump only when it next wakes.
int signalPipe[2] = {-1, -1};
std::atomic<int> signalWriteEnd{-1};
std::thread signalWatcher;
constexpr int endSignals[] = {SIGTERM, SIGHUP, SIGINT};

extern "C" void onEndSignal(int) {
  const int saved = errno;
  const int fd = signalWriteEnd.load();
  const char byte = 1;
  if (fd >= 0) (void)!::write(fd, &byte, 1);
  errno = saved;
}

void startSignalWatch() {
  if (signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC) != 0) return;
  // A full pipe drops the byte rather than block the handler: one byte is enough.
  ::fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
  signalWriteEnd = signalPipe[1];
  signalWatcher = std::thread([] {
    for (;;) {
      char byte;
      const ssize_t n = ::read(signalPipe[0], &byte, 1);
      if (n == 1) {
        postQuit();
      } else if (n == 0 || errno != EINTR) {
        return;  // the write end closed: the program ends
      }
    }
  });
  struct sigaction action {};
  action.sa_handler = onEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : endSignals) {
    // A signal ignored when the game started (nohup) stays ignored.
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

void stopSignalWatch() {
  if (signalPipe[1] < 0) return;
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  for (const int signal : endSignals) {
    struct sigaction now {};
    if (::sigaction(signal, nullptr, &now) == 0 && now.sa_handler == onEndSignal)
      ::sigaction(signal, &plain, nullptr);
  }
  signalWriteEnd = -1;
  ::close(signalPipe[1]);
  if (signalWatcher.joinable()) signalWatcher.join();
  ::close(signalPipe[0]);
  signalPipe[0] = signalPipe[1] = -1;
}

void setCursorNow(Cursor shape) {
  if (wlActive()) {
    wlSetCursor(shape);
    return;
  }
  SDL_Cursor*& cursor = shape == Cursor::Hand ? handCursor : arrowCursor;
  if (cursor == nullptr) {
    cursor = SDL_CreateSystemCursor(shape == Cursor::Hand ? SDL_SYSTEM_CURSOR_HAND
                                                          : SDL_SYSTEM_CURSOR_ARROW);
  }
  if (cursor != nullptr) SDL_SetCursor(cursor);
}

// Carries out a request of another thread.
void handleRequest(Sint32 code, void* data1) {
  switch (code) {
    case PresentFrame: drawFrame(); break;
    case QuitRequest:
      if (!quitPending) {
        quitPending = true;
        quitCode = 0;
      }
      break;
    case CursorRequest: setCursorNow(static_cast<Cursor>(reinterpret_cast<intptr_t>(data1))); break;
    case UrlRequest: {
      char* address = static_cast<char*>(data1);
      SDL_OpenURL(address);
      SDL_free(address);
      break;
    }
    default: break;
  }
}

// Handles the requests of other threads; returns false for events that are not ours.
bool handleUserEvent(const SDL_Event& e) {
  if (e.type != userEvent) return false;
  handleRequest(e.user.code, e.user.data1);
  return true;
}

// Window thread: handles the requests SDL refused (see pushUserEvent).
void handleStranded() {
  if (!anyStranded) return;
  std::deque<Request> taken;
  {
    std::lock_guard g(strandedLock);
    taken.swap(stranded);
    anyStranded = false;
  }
  for (const Request& request : taken) handleRequest(request.code, request.data1);
}

// Turns one SDL event into messages for windowProc (or acts on it here).
void translate(const SDL_Event& e) {
  if (handleUserEvent(e)) return;
  // Whatever woke the pump, a press SDL dropped comes before it (on Wayland nothing of SDL's
  // reports such a press: the motion or release after it does).
  int pressX = 0, pressY = 0;
  if (leftHeldForSdl && waylandTakePress(pressX, pressY)) {
    messages.input.push_back(Message{MessageId::LButtonDown, 0, framePosition(pressX, pressY)});
  }
  if (translateGamepadEvent(e, messages.input)) return;
  // The move loop measures a drag from the last left press, and keeps the release that
  // ends it (see dropNextLeftRelease); the rest of the mouse is input.cpp's.
  if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) {
    const Rect r = windowRect();
    pressGlobalX = r.left + e.button.x;
    pressGlobalY = r.top + e.button.y;
  }
  if (e.type == SDL_SYSWMEVENT) {
    int x = 0, y = 0, rootX = 0, rootY = 0;
    if (leftHeldForSdl && x11LeftPress(e.syswm.msg, x, y, rootX, rootY)) {
      pressGlobalX = rootX;
      pressGlobalY = rootY;
      messages.input.push_back(Message{MessageId::LButtonDown, 0, framePosition(x, y)});
    }
    return;
  }
  if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT) {
    if (leftHeldForSdl) {
      leftHeldForSdl = false;
      SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
    }
    if (dropNextLeftRelease) {
      dropNextLeftRelease = false;
      if (SDL_GetTicks64() <= dropDeadline) return;
    }
  }
  if (translateInput(e, messages.input)) return;
  switch (e.type) {
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: setWindowActive(true); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          setWindowActive(false);
          messages.input.push_back(Message{MessageId::FocusLost, 0, 0});
          break;
        case SDL_WINDOWEVENT_MINIMIZED: setWindowMinimised(true); break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED: setWindowMinimised(false); break;
        case SDL_WINDOWEVENT_EXPOSED: redrawWindow(); break;
        case SDL_WINDOWEVENT_CLOSE:
          messages.input.push_back(Message{MessageId::Close, 0, 0});
          break;
        default: break;
      }
      break;
    case SDL_QUIT:
      // The window manager or a signal (SIGINT, SIGTERM) asks the program to close.
      messages.input.push_back(Message{MessageId::Close, 0, 0});
      break;
    default: break;
  }
}

// Hands out the next message without waiting, drawing frames and carrying out requests as
// their events come: false when nothing is queued and SDL has no event left.
// The events of the pump's own and the signal watch, once the window system is chosen.
bool registerEvents(std::string& error) {
  userEvent = SDL_RegisterEvents(1);
  if (userEvent == static_cast<Uint32>(-1)) {
    error = "no user events left";
    wlClose();
    SDL_Quit();
    return false;
  }
  startSignalWatch();
  return true;
}

// The window of our own on Wayland, with SDL for its events (and later sound and pads)
// alone. Where it cannot start, says which step failed and, with an X server named, leaves
// the window to SDL on X11 (error empty); with none, fails with error set.
bool openNativeWayland(std::string& error) {
  if (SDL_Init(SDL_INIT_EVENTS) != 0) {
    error = SDL_GetError();
    return false;
  }
  std::string problem;
  if (wlOpen(problem)) return true;
  SDL_Quit();
  if (std::getenv("DISPLAY") == nullptr) {
    error = problem;
    return false;
  }
  std::fprintf(stderr, "quobex2: %s; opening the window through X11 instead\n", problem.c_str());
  setenv("SDL_VIDEODRIVER", "x11", 1);
  return false;
}

bool pollMessage(Message& message) {
  updateGamepads();
  if (wlActive()) {
    wlDispatch();
    if (wlTakeRedraw()) drawFrame();
  }
  for (;;) {
    if (messages.take(message)) return true;
    handleStranded();
    SDL_Event e;
    if (SDL_PollEvent(&e) == 0) return false;
    translate(e);
  }
}

}  // namespace

SDL_Window* sdlWindow() { return window; }

void requestDraw() { pushUserEvent(PresentFrame); }

// ---- Game thread side -------------------------------------------------------------

// Milliseconds since the system started, like the classic tick counter: the game thread
// seeds its generator with it, so it must differ from run to run (SDL's own counter
// starts at SDL_Init and gives nearly the same few milliseconds every time).
uint32_t tickCount() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                               static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

void sleepMs(uint32_t ms) { SDL_Delay(ms); }

void postQuit() { pushUserEvent(QuitRequest); }

void setCursor(Cursor cursor) {
  pushUserEvent(CursorRequest, reinterpret_cast<void*>(static_cast<intptr_t>(cursor)));
}

void openUrl(const char* address) { pushUserEvent(UrlRequest, SDL_strdup(address)); }

// ---- Window thread side -----------------------------------------------------------

bool initVideo(std::string& error) {
  // The only way SDL 2.26 sets the X11 class of its windows.
  setenv("SDL_VIDEO_X11_WMCLASS", "quobex2", 1);
  // The click that activates the window is also a click in the game.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // A plain software window surface (X11 shared memory where the server has it): no
  // OpenGL, far cheaper per frame. (Wayland has no such surface: see below.)
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // X11 first (XWayland on a Wayland desktop): there the game centres its window and keeps
  // it on top, which Wayland leaves to the compositor; Wayland itself where there is no
  // X server. SDL's environment variable still overrides this, which the tests use.
  // Wayland only where a compositor is named: without one, libwayland would complain on
  // stderr about the runtime directory before the game could say what is missing.
  const bool compositorNamed = std::getenv("WAYLAND_DISPLAY") != nullptr ||
                               std::getenv("WAYLAND_SOCKET") != nullptr;
  SDL_SetHint(SDL_HINT_VIDEODRIVER, compositorNamed ? "x11,wayland" : "x11");
  // A minimised window stays minimised when another window takes the focus.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // The pump reads the pads itself (see getMessage).
  SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
  // A puzzle left open in its menu must not keep the screen awake and unlocked, which SDL
  // otherwise does for as long as it runs; the keys of a game in play wake it as any
  // typing does.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The end signals are the game's own (startSignalWatch).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  messages.clear();
  quitPending = false;
  quitCode = 0;
  dropNextLeftRelease = false;
  leftHeldForSdl = false;
  if (waylandNativeWanted() && openNativeWayland(error)) return registerEvents(error);
  if (!error.empty()) return false;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    if (!compositorNamed && std::getenv("DISPLAY") == nullptr) {
      error = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    }
    if (error.empty()) error = "SDL found no video driver that works here";
    return false;
  }
  // With no display SDL falls back to drawing off screen, where nobody could play.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && std::strcmp(driver, "offscreen") == 0) {
    error = "no display found";
    SDL_Quit();
    return false;
  }
  // SDL's Wayland driver has no software surface: the window's pixels go through a
  // streaming texture of SDL's renderer instead, the same size as the window (the frame is
  // magnified here, pixel for pixel, so nothing is smoothed).
  if (driver != nullptr && std::strcmp(driver, "wayland") == 0) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  }
  return registerEvents(error);
}

Rect desktopRect() {
  if (wlActive()) return wlDesktop();
  SDL_Rect bounds;
  if (SDL_GetDisplayBounds(0, &bounds) != 0) return Rect{0, 0, 0, 0};
  return Rect{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
}

bool createWindow(int x, int y, int w, int h, std::string& error) {
  if (wlActive()) {
    if (!wlCreateWindow(w, h, error)) return false;
    wlSetTitle("Quobex 2");
    openGamepads();
    return true;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string on =
      std::string(" (SDL's ") + (driver != nullptr ? driver : "unknown") + " video driver)";
  window = SDL_CreateWindow("Quobex 2", x, y, w, h,
                            SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP);
  if (window == nullptr) {
    error = SDL_GetError();
    if (error.empty()) error = "SDL could not create a window" + on;
    return false;
  }
  // The surface is made before the window is mapped: making it later re-creates the
  // X window on some drivers.
  if (SDL_GetWindowSurface(window) == nullptr) {
    error = SDL_GetError();
    if (error.empty()) error = "SDL could not give the window a surface to draw into" + on;
    return false;
  }
  waylandWatchPresses(window);
  openGamepads();
  return true;
}

void setWindowIcon(const uint8_t* rgba, int w, int h) {
  if (wlActive()) return;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba), w, h, 32,
                                                         w * 4, SDL_PIXELFORMAT_RGBA32);
  if (icon == nullptr) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

void showWindow() {
  if (wlActive()) {
    drawFrame();
    return;
  }
  SDL_ShowWindow(window);
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  waylandFixSize(window, w, h);
  drawFrame();
  SDL_StartTextInput();
}

Rect windowRect() {
  int x = 0, y = 0, w = 0, h = 0;
  if (wlActive()) return Rect{0, 0, frameWidth * windowScale(), frameHeight * windowScale()};
  if (!x11WindowCorner(window, x, y)) SDL_GetWindowPosition(window, &x, &y);
  SDL_GetWindowSize(window, &w, &h);
  return Rect{x, y, x + w, y + h};
}

bool getMessage(Message& message) {
  for (;;) {
    if (pollMessage(message)) return true;
    // As with the classic quit message: it comes once nothing else is waiting, and once.
    if (quitPending) {
      quitPending = false;
      message = Message{MessageId::Quit, static_cast<uint32_t>(quitCode), 0};
      return false;
    }
    // SDL sleeps on the display connection; the other threads' requests wake it as pushed
    // events (a refused one with the wake-up event of pushUserEvent). While a pad is open
    // it must be read now and then, since its input reaches nothing SDL sleeps on. Left to
    // SDL, its wait would read the pads every millisecond: 2.9 % of a core with one pad
    // open and nothing happening, against 0.8 % when the pump reads them every padPollMs.
    int timeout = gamepadsOpen() ? padPollMs : -1;
    if (wlActive()) {
      const int repeat = wlRepeatKeys();
      if (repeat >= 0 && (timeout < 0 || repeat < timeout)) timeout = repeat;
      if (wlWait(timeout)) continue;
      message = Message{MessageId::Quit, 0, 0};
      return false;
    }
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, timeout) != 0) {
      translate(e);
    } else if (timeout < 0) {
      message = Message{MessageId::Quit, 0, 0};
      return false;
    }
  }
}

void postMessage(const Message& message) { messages.posted.push_back(message); }

// Two threads, as every desktop platform runs the game (platform/common/threaded_host.h).
int runHost(const Host& host) { return common::runThreadedHost(host); }

void postQuitMessage(int exitCode) {
  // The loop ends once the messages queued before it are handed out.
  if (!quitPending) {
    quitPending = true;
    quitCode = exitCode;
  }
}

bool runMoveLoop() {
  const int startX = pressGlobalX, startY = pressGlobalY;
  // The desktop's own move where it has one: the window follows the pointer without a
  // request and a reply per step, and the pump goes on meanwhile.
  if (x11StartMove(window, startX, startY)) {
    leftHeldForSdl = true;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    return false;
  }
  if (waylandStartMove(window)) {
    leftHeldForSdl = true;
    return false;
  }
  // A Wayland compositor places its windows itself: without its move nothing moves.
  if (onWayland(window)) return false;
  const Rect before = windowRect();
  const int windowX = before.left, windowY = before.top;
  int lastX = startX, lastY = startY;
  for (;;) {
    handleStranded();
    bool released = false;
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, 8) != 0) {
      if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT) {
        released = true;
      } else if (e.type != SDL_MOUSEMOTION && e.type != SDL_MOUSEBUTTONDOWN &&
                 e.type != SDL_MOUSEBUTTONUP) {
        // Pointer events belong to the move; everything else waits for the pump.
        translate(e);
      }
    }
    // Motion events cannot drive the move: SDL drops a motion whose window-relative
    // position repeats, which is exactly what a window that follows the pointer sees.
    int x = 0, y = 0;
    const bool leftDown = globalPointer(window, x, y);
    if (x != lastX || y != lastY) {
      lastX = x;
      lastY = y;
      SDL_SetWindowPosition(window, windowX + x - startX, windowY + y - startY);
    }
    if (released) return true;
    if (!leftDown) {
      // The button is up but its event may not be queued yet: it is the loop's, so the
      // pump drops it when it comes (right-button releases are of no use to anyone).
      SDL_PumpEvents();
      while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_MOUSEBUTTONUP, SDL_MOUSEBUTTONUP) == 1) {
        if (e.button.button == SDL_BUTTON_LEFT) return true;
      }
      dropNextLeftRelease = true;
      dropDeadline = SDL_GetTicks64() + 500;
      return true;
    }
  }
}

void minimiseWindow() {
  if (wlActive()) wlMinimise();
  if (window != nullptr) SDL_MinimizeWindow(window);
}

void hideWindow() {
  wlHide();
  if (window == nullptr) return;
  SDL_HideWindow(window);
  // The unmapping goes out to the display now (SDL's X11 driver waits for it, Wayland's
  // sends it with the next flush), not when the program has ended.
  SDL_PumpEvents();
}

void destroyWindow() {
  // Requests still queued carry heap data (the addresses to open).
  SDL_Event e;
  SDL_PumpEvents();
  while (userEvent != 0 && SDL_PeepEvents(&e, 1, SDL_GETEVENT, userEvent, userEvent) == 1) {
    if (e.user.code == UrlRequest) SDL_free(e.user.data1);
  }
  {
    std::lock_guard g(strandedLock);
    for (const Request& refused : stranded) {
      if (refused.code == UrlRequest) SDL_free(refused.data1);
    }
    stranded.clear();
    anyStranded = false;
  }
  if (arrowCursor != nullptr) SDL_FreeCursor(arrowCursor);
  if (handCursor != nullptr) SDL_FreeCursor(handCursor);
  arrowCursor = handCursor = nullptr;
  stopGamepads();
  waylandStopWatching();
  forgetSurface();
  if (window != nullptr) SDL_DestroyWindow(window);
  window = nullptr;
  wlClose();
  // The game thread has ended: the sound output and its closer thread go with SDL.
  closeSound();
  stopSignalWatch();
  SDL_Quit();
}

}  // namespace platform
