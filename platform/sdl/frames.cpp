// The SDL platform's frames: the game thread hands each frame over, the window thread draws
// it magnified into SDL's window surface (a plain software surface: X11 shared memory where
// the server has it) and sends only the rectangles that changed to the screen.
// Implements: present, presentChanged; the window thread's draw and redraw.
// Lacks: vertical sync (the frame loop paces itself; a frame drawn mid-refresh may tear).
#include <SDL.h>

#include <algorithm>
#include <vector>

#include "platform/common/frames.h"
#include "platform/common/window_state.h"
#include "platform/platform.h"
#include "platform/sdl/sdl.h"

namespace platform {
namespace {

// The hand-over: the game thread copies its frame here, the window thread draws it. At
// most one draw request is pending at a time; later frames overwrite the buffer. It always
// holds the last frame handed over, which is what presentChanged compares with.
SharedFrame shared;
bool drawPending = false;
// The blocks handed over since the window thread last drew, which it converts; and the
// surface it drew into, which holds the rest (a new surface is drawn whole). Guarded by
// shared.lock.
FrameChanges undrawn;
SDL_Surface* drawnSurface = nullptr;
// The magnified frame for window surfaces that are not 32-bit XRGB; converted from here.
std::vector<uint32_t> magnified;

// Shows the given rectangles of the window surface on the screen.
void showRects(SDL_Window* window, const WindowRect* rects, int count) {
  if (count == 0) return;
  SDL_Rect sdlRects[maxChangedRects];
  for (int i = 0; i < count; ++i) {
    sdlRects[i] = SDL_Rect{rects[i].x, rects[i].y, rects[i].w, rects[i].h};
  }
  SDL_UpdateWindowSurfaceRects(window, sdlRects, count);
}

// Game thread: copies frame into the hand-over buffer when it differs from what the buffer
// holds (or always), and asks the window thread to draw it; false when nothing changed.
bool handOver(const uint8_t* frame, bool always) {
  bool wasPending;
  {
    std::lock_guard g(shared.lock);
    if (!shared.take(frame, always, undrawn)) return false;
    wasPending = drawPending;
    drawPending = true;
  }
  if (!wasPending) requestDraw();
  return true;
}

}  // namespace

void present(const uint8_t* frame) { handOver(frame, true); }

bool presentChanged(const uint8_t* frame) { return handOver(frame, false); }

void drawFrame() {
  if (wlActive()) {
    std::lock_guard g(shared.lock);
    drawPending = false;
    wlShowFrame(shared.pixels, undrawn, shared.received);
    undrawn = FrameChanges{};
    return;
  }
  SDL_Window* window = sdlWindow();
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return;
  const int scale = windowScale();
  WindowRect rects[maxChangedRects];
  int count = 1;
  rects[0] = WindowRect{0, 0, surface->w, surface->h};
  {
    std::lock_guard g(shared.lock);
    drawPending = false;
    if (!shared.received) {
      SDL_FillRect(surface, nullptr,
                   SDL_MapRGB(surface->format, backgroundColour.red, backgroundColour.green,
                              backgroundColour.blue));
      SDL_UpdateWindowSurface(window);
      return;
    }
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    const SDL_PixelFormat* format = surface->format;
    const bool xrgb = format->BytesPerPixel == 4 && format->Rmask == 0x00FF0000 &&
                      format->Gmask == 0x0000FF00 && format->Bmask == 0x000000FF;
    if (surface != drawnSurface) markAll(undrawn);
    drawnSurface = surface;
    if (xrgb) {
      magnifyChangedBlocks(shared.pixels, undrawn, scale, static_cast<uint32_t*>(surface->pixels),
                           surface->w, surface->h, static_cast<size_t>(surface->pitch));
      count = changedRects(undrawn, scale, surface->w, surface->h, rects);
    } else {
      const int w = std::min(surface->w, frameWidth * scale);
      const int h = std::min(surface->h, frameHeight * scale);
      magnified.resize(static_cast<size_t>(w) * h);
      magnifyFrame(shared.pixels, scale, magnified.data(), w, h, static_cast<size_t>(w) * 4);
      SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, magnified.data(), w * 4, format->format,
                        surface->pixels, surface->pitch);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    undrawn = FrameChanges{};
  }
  showRects(window, rects, count);
}

void redrawWindow() {
  {
    std::lock_guard g(shared.lock);
    markAll(undrawn);
  }
  drawFrame();
}

void forgetSurface() {
  std::lock_guard g(shared.lock);
  drawnSurface = nullptr;
}

}  // namespace platform
