// The platform on SDL2: the window, its message pump and move loop (window thread), and
// the clock, frame hand-over, cursor and browser requests (game thread).
#include <SDL.h>
#include <iconv.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/platform.h"
#include "platform/scale.h"
#include "platform/sdl/gamepad.h"
#include "platform/sdl/pointer.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/window.h"

namespace platform {
namespace {

constexpr int width = 320;
constexpr int height = 240;
constexpr int frameBytes = width * height * 3;

// Requests from other threads reach the window thread as user events.
enum UserCode : Sint32 { PresentFrame, QuitRequest, CursorRequest, UrlRequest };

Uint32 userEvent = 0;
SDL_Window* window = nullptr;
SDL_Cursor* arrowCursor = nullptr;
SDL_Cursor* handCursor = nullptr;

std::atomic<bool> minimised{false};
std::atomic<bool> active{false};

// The frame hand-over: the game thread copies its frame here, the window thread draws it.
// At most one present event is pending at a time; later frames overwrite the buffer.
std::mutex frameLock;
uint8_t handover[frameBytes];
bool frameReceived = false;
bool framePending = false;

// Messages translated from SDL events and not yet handed out by getMessage.
std::deque<Message> pending;
// Messages the window posted to itself; handed out before any input, so the repost of a
// double-click's second press comes before the release that followed it.
std::deque<Message> posted;
bool quitPending = false;
int quitCode = 0;
// A release that ends a drag belongs to the move loop; if the loop saw the button come
// up before SDL queued the event, the event is dropped when it arrives.
bool dropNextLeftRelease = false;
Uint64 dropDeadline = 0;
// Where on the desktop the last left press was: the move loop measures the drag from it.
int pressGlobalX = 0, pressGlobalY = 0;

void pushUserEvent(UserCode code, void* data1 = nullptr) {
  SDL_Event e;
  SDL_zero(e);
  e.type = userEvent;
  e.user.code = code;
  e.user.data1 = data1;
  SDL_PushEvent(&e);
}

// ---- Scaled drawing ------------------------------------------------------------------

// The window shows every frame pixel as a scale x scale block (set before the window is made).
int scale = 1;
// The magnified frame for window surfaces that are not 32-bit XRGB; converted from here.
std::vector<uint32_t> magnified;

// A window position as the game sees it: in frame pixels.
uint32_t framePosition(int x, int y) {
  return packPosition(windowToFrame(x, scale), windowToFrame(y, scale));
}

// Copies the last frame (B, G, R, bottom row first) magnified into the window surface;
// before the first frame the window shows its background colour.
void drawFrame() {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return;
  {
    std::lock_guard g(frameLock);
    framePending = false;
    if (!frameReceived) {
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 68, 106, 96));
      SDL_UpdateWindowSurface(window);
      return;
    }
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    const SDL_PixelFormat* format = surface->format;
    const bool xrgb = format->BytesPerPixel == 4 && format->Rmask == 0x00FF0000 &&
                      format->Gmask == 0x0000FF00 && format->Bmask == 0x000000FF;
    if (xrgb) {
      magnifyFrame(handover, scale, static_cast<uint32_t*>(surface->pixels), surface->w,
                   surface->h, static_cast<size_t>(surface->pitch));
    } else {
      const int w = std::min(surface->w, width * scale);
      const int h = std::min(surface->h, height * scale);
      magnified.resize(static_cast<size_t>(w) * h);
      magnifyFrame(handover, scale, magnified.data(), w, h, static_cast<size_t>(w) * 4);
      SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, magnified.data(), w * 4,
                        format->format, surface->pixels, surface->pitch);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  }
  SDL_UpdateWindowSurface(window);
}

// Virtual-key codes for SDL key codes; 0 for keys the game has no code for. Without
// NumLock the keypad's digits are the navigation keys, arrows included.
uint8_t virtualKey(SDL_Keycode key, Uint16 mod) {
  if ((mod & KMOD_NUM) == 0) {
    switch (key) {
      case SDLK_KP_8: return 0x26;
      case SDLK_KP_2: return 0x28;
      case SDLK_KP_4: return 0x25;
      case SDLK_KP_6: return 0x27;
      case SDLK_KP_7: return 0x24;
      case SDLK_KP_1: return 0x23;
      case SDLK_KP_9: return 0x21;
      case SDLK_KP_3: return 0x22;
      case SDLK_KP_5: return 0x0C;
      case SDLK_KP_0: return 0x2D;
      case SDLK_KP_PERIOD: return 0x2E;
      default: break;
    }
  }
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<uint8_t>(0x41 + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uint8_t>(0x30 + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<uint8_t>(0x70 + (key - SDLK_F1));
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return static_cast<uint8_t>(0x61 + (key - SDLK_KP_1));
  switch (key) {
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_RETURN: case SDLK_KP_ENTER: return 0x0D;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return 0x10;
    case SDLK_LCTRL: case SDLK_RCTRL: return 0x11;
    case SDLK_PAUSE: return 0x13;
    case SDLK_CAPSLOCK: return 0x14;
    case SDLK_ESCAPE: return 0x1B;
    case SDLK_SPACE: return 0x20;
    case SDLK_PAGEUP: return 0x21;
    case SDLK_PAGEDOWN: return 0x22;
    case SDLK_END: return 0x23;
    case SDLK_HOME: return 0x24;
    case SDLK_LEFT: return 0x25;
    case SDLK_UP: return 0x26;
    case SDLK_RIGHT: return 0x27;
    case SDLK_DOWN: return 0x28;
    case SDLK_INSERT: return 0x2D;
    case SDLK_DELETE: return 0x2E;
    case SDLK_KP_0: return 0x60;
    case SDLK_KP_MULTIPLY: return 0x6A;
    case SDLK_KP_PLUS: return 0x6B;
    case SDLK_KP_MINUS: return 0x6D;
    case SDLK_KP_PERIOD: return 0x6E;
    case SDLK_KP_DIVIDE: return 0x6F;
    case SDLK_SEMICOLON: return 0xBA;
    case SDLK_EQUALS: return 0xBB;
    case SDLK_COMMA: return 0xBC;
    case SDLK_MINUS: return 0xBD;
    case SDLK_PERIOD: return 0xBE;
    case SDLK_SLASH: return 0xBF;
    case SDLK_BACKQUOTE: return 0xC0;
    case SDLK_LEFTBRACKET: return 0xDB;
    case SDLK_BACKSLASH: return 0xDC;
    case SDLK_RIGHTBRACKET: return 0xDD;
    case SDLK_QUOTE: return 0xDE;
    default: return 0;
  }
}

// Unicode code point to code page 1250 byte, 0 when the page has no such character.
// Built once from the system's converter so the page's table is not copied here.
uint8_t codePage1250(uint32_t codePoint) {
  if (codePoint >= 0x20 && codePoint < 0x80) return static_cast<uint8_t>(codePoint);
  static uint32_t upper[128] = {};
  static bool built = false;
  if (!built) {
    built = true;
    iconv_t cd = iconv_open("UTF-32LE", "CP1250");
    if (cd != reinterpret_cast<iconv_t>(-1)) {
      for (int b = 0x80; b < 0x100; ++b) {
        char in = static_cast<char>(b);
        uint32_t out = 0;
        char* inPtr = &in;
        char* outPtr = reinterpret_cast<char*>(&out);
        size_t inLeft = 1, outLeft = 4;
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1)) {
          upper[b - 0x80] = out;
        }
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
      }
      iconv_close(cd);
    }
  }
  if (codePoint < 0xA0 && codePoint >= 0x80) return 0;  // C1 controls are not characters
  for (int i = 0; i < 128; ++i) {
    if (upper[i] == codePoint && codePoint != 0) return static_cast<uint8_t>(0x80 + i);
  }
  return 0;
}

// Queues one Char message per code page byte of a UTF-8 text; other characters are dropped.
void queueText(const char* text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  while (*s != 0) {
    uint32_t cp = 0;
    int extra = 0;
    if (*s < 0x80) {
      cp = *s;
    } else if ((*s & 0xE0) == 0xC0) {
      cp = *s & 0x1F;
      extra = 1;
    } else if ((*s & 0xF0) == 0xE0) {
      cp = *s & 0x0F;
      extra = 2;
    } else if ((*s & 0xF8) == 0xF0) {
      cp = *s & 0x07;
      extra = 3;
    } else {
      ++s;
      continue;
    }
    ++s;
    bool valid = true;
    for (int i = 0; i < extra; ++i, ++s) {
      if ((*s & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      cp = (cp << 6) | (*s & 0x3F);
    }
    if (!valid) continue;
    const uint8_t byte = codePage1250(cp);
    if (byte != 0) pending.push_back(Message{MessageId::Char, byte, 0});
  }
}

void setCursorNow(Cursor shape) {
  SDL_Cursor*& cursor = shape == Cursor::Hand ? handCursor : arrowCursor;
  if (cursor == nullptr) {
    cursor = SDL_CreateSystemCursor(shape == Cursor::Hand ? SDL_SYSTEM_CURSOR_HAND
                                                          : SDL_SYSTEM_CURSOR_ARROW);
  }
  if (cursor != nullptr) SDL_SetCursor(cursor);
}

// Handles the requests of other threads; returns false for events that are not ours.
bool handleUserEvent(const SDL_Event& e) {
  if (e.type != userEvent) return false;
  switch (e.user.code) {
    case PresentFrame:
      drawFrame();
      break;
    case QuitRequest:
      if (!quitPending) {
        quitPending = true;
        quitCode = 0;
      }
      break;
    case CursorRequest:
      setCursorNow(static_cast<Cursor>(reinterpret_cast<intptr_t>(e.user.data1)));
      break;
    case UrlRequest: {
      char* address = static_cast<char*>(e.user.data1);
      SDL_OpenURL(address);
      SDL_free(address);
      break;
    }
    default:
      break;
  }
  return true;
}

// Turns one SDL event into messages for windowProc (or acts on it here).
void translate(const SDL_Event& e) {
  if (handleUserEvent(e)) return;
  if (translateGamepadEvent(e, pending)) return;
  switch (e.type) {
    case SDL_KEYDOWN: {
      // Alt combinations are the window manager's, not the game's.
      if ((e.key.keysym.mod & KMOD_ALT) != 0) break;
      const uint8_t vk = virtualKey(e.key.keysym.sym, e.key.keysym.mod);
      if (vk == 0x79) break;  // F10, like Alt, opens the system menu rather than the game's
      if (vk == 0) break;
      pending.push_back(Message{MessageId::KeyDown, vk, 0});
      // These keys type control characters too, auto-repeats included.
      if (vk == 0x08 || vk == 0x0D || vk == 0x1B) {
        pending.push_back(Message{MessageId::Char, vk, 0});
      }
      break;
    }
    case SDL_KEYUP: {
      const uint8_t vk = virtualKey(e.key.keysym.sym, e.key.keysym.mod);
      if (vk != 0 && vk != 0x79) pending.push_back(Message{MessageId::KeyUp, vk, 0});
      break;
    }
    case SDL_TEXTINPUT:
      // Left Alt combinations belong to the window manager (AltGr still types).
      if ((SDL_GetModState() & KMOD_LALT) != 0) break;
      queueText(e.text.text);
      break;
    case SDL_MOUSEMOTION:
      pending.push_back(Message{MessageId::MouseMove, 0, framePosition(e.motion.x, e.motion.y)});
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button != SDL_BUTTON_LEFT) break;
      {
        int wx = 0, wy = 0;
        SDL_GetWindowPosition(window, &wx, &wy);
        pressGlobalX = wx + e.button.x;
        pressGlobalY = wy + e.button.y;
      }
      pending.push_back(Message{e.button.clicks % 2 == 0 ? MessageId::LButtonDoubleClick
                                                         : MessageId::LButtonDown,
                                0, framePosition(e.button.x, e.button.y)});
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button != SDL_BUTTON_LEFT) break;
      if (dropNextLeftRelease) {
        dropNextLeftRelease = false;
        if (SDL_GetTicks64() <= dropDeadline) break;
      }
      pending.push_back(Message{MessageId::LButtonUp, 0, framePosition(e.button.x, e.button.y)});
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          active = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          active = false;
          pending.push_back(Message{MessageId::FocusLost, 0, 0});
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          minimised = true;
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
          minimised = false;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          // The system erased the window; show the last frame again.
          drawFrame();
          break;
        case SDL_WINDOWEVENT_CLOSE:
          pending.push_back(Message{MessageId::Close, 0, 0});
          break;
        default:
          break;
      }
      break;
    case SDL_QUIT:
      // The window manager or a signal (SIGINT, SIGTERM) asks the program to close.
      pending.push_back(Message{MessageId::Close, 0, 0});
      break;
    default:
      break;
  }
}

}  // namespace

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

void present(const uint8_t* frame) {
  bool wasPending;
  {
    std::lock_guard g(frameLock);
    std::memcpy(handover, frame, frameBytes);
    frameReceived = true;
    wasPending = framePending;
    framePending = true;
  }
  if (!wasPending) pushUserEvent(PresentFrame);
}

bool windowMinimised() { return minimised; }
bool windowActive() { return active; }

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
  // Plain X11 shared memory for the window surface: no OpenGL, far cheaper per frame.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // X11 (XWayland on a Wayland desktop): the game places its window itself, keeps it on
  // top and moves it with the pointer, none of which Wayland lets a client do. SDL's
  // environment variable still overrides this, which the tests use.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  // A minimised window stays minimised when another window takes the focus.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  pending.clear();
  posted.clear();
  quitPending = false;
  quitCode = 0;
  dropNextLeftRelease = false;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return false;
  }
  // With no display SDL falls back to drawing off screen, where nobody could play.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && std::strcmp(driver, "offscreen") == 0) {
    error = "no display found";
    SDL_Quit();
    return false;
  }
  startGamepads();
  userEvent = SDL_RegisterEvents(1);
  if (userEvent == static_cast<Uint32>(-1)) {
    error = "no user events left";
    SDL_Quit();
    return false;
  }
  return true;
}

Rect desktopRect() {
  SDL_Rect bounds;
  if (SDL_GetDisplayBounds(0, &bounds) != 0) return Rect{0, 0, 0, 0};
  return Rect{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
}

void setWindowScale(int factor) { scale = std::clamp(factor, minScale, maxScale); }

bool createWindow(int x, int y, int w, int h, std::string& error) {
  window = SDL_CreateWindow("Quobex 2", x, y, w, h,
                            SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP);
  if (window == nullptr) {
    error = SDL_GetError();
    return false;
  }
  // The surface is made before the window is mapped: making it later re-creates the
  // X window on some drivers.
  if (SDL_GetWindowSurface(window) == nullptr) {
    error = SDL_GetError();
    return false;
  }
  return true;
}

void setWindowIcon(const uint8_t* rgba, int w, int h) {
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint8_t*>(rgba), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
  if (icon == nullptr) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

void showWindow() {
  SDL_ShowWindow(window);
  drawFrame();
  SDL_StartTextInput();
}

Rect windowRect() {
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(window, &x, &y);
  SDL_GetWindowSize(window, &w, &h);
  return Rect{x, y, x + w, y + h};
}

bool getMessage(Message& message) {
  for (;;) {
    if (!posted.empty()) {
      message = posted.front();
      posted.pop_front();
      return true;
    }
    if (!pending.empty()) {
      message = pending.front();
      pending.pop_front();
      return true;
    }
    SDL_Event e;
    if (quitPending) {
      // As with the classic quit message: it comes once nothing else is waiting.
      if (SDL_PollEvent(&e) != 0) {
        translate(e);
        continue;
      }
      message = Message{MessageId::Quit, static_cast<uint32_t>(quitCode), 0};
      return false;
    }
    if (SDL_WaitEvent(&e) == 0) {
      message = Message{MessageId::Quit, 0, 0};
      return false;
    }
    translate(e);
  }
}

void postMessage(const Message& message) {
  posted.push_back(message);
}

void postQuitMessage(int exitCode) {
  // The loop ends once the messages queued before it are handed out.
  if (!quitPending) {
    quitPending = true;
    quitCode = exitCode;
  }
}

void runMoveLoop() {
  const int startX = pressGlobalX, startY = pressGlobalY;
  int windowX = 0, windowY = 0;
  SDL_GetWindowPosition(window, &windowX, &windowY);
  int lastX = startX, lastY = startY;
  for (;;) {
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
    if (released) return;
    if (!leftDown) {
      // The button is up but its event may not be queued yet: it is the loop's, so the
      // pump drops it when it comes (right-button releases are of no use to anyone).
      SDL_PumpEvents();
      while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_MOUSEBUTTONUP, SDL_MOUSEBUTTONUP) == 1) {
        if (e.button.button == SDL_BUTTON_LEFT) return;
      }
      dropNextLeftRelease = true;
      dropDeadline = SDL_GetTicks64() + 500;
      return;
    }
  }
}

void minimiseWindow() { SDL_MinimizeWindow(window); }

void drawPresentedFrame() { drawFrame(); }

bool pollMessage(Message& message) {
  for (;;) {
    if (!posted.empty()) {
      message = posted.front();
      posted.pop_front();
      return true;
    }
    if (!pending.empty()) {
      message = pending.front();
      pending.pop_front();
      return true;
    }
    SDL_Event e;
    if (SDL_PollEvent(&e) == 0) return false;
    translate(e);
  }
}

void destroyWindow() {
  // Requests still queued carry heap data (the addresses to open).
  SDL_Event e;
  SDL_PumpEvents();
  while (userEvent != 0 && SDL_PeepEvents(&e, 1, SDL_GETEVENT, userEvent, userEvent) == 1) {
    if (e.user.code == UrlRequest) SDL_free(e.user.data1);
  }
  if (arrowCursor != nullptr) SDL_FreeCursor(arrowCursor);
  if (handCursor != nullptr) SDL_FreeCursor(handCursor);
  arrowCursor = handCursor = nullptr;
  stopGamepads();
  if (window != nullptr) SDL_DestroyWindow(window);
  window = nullptr;
  SDL_Quit();
}

}  // namespace platform
