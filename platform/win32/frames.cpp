// The Win32 platform's frames, drawn into the window through GDI by the game thread itself:
// the window thread may sit in the system's move loop for as long as the player drags, and
// the frames must keep coming meanwhile, so the game thread needs nothing of it to show one.
// Implements: present, presentChanged (only the blocks that changed are drawn), and the
//   window thread's repaint when the system asks.
// Lacks: vertical sync (a frame drawn mid-refresh may tear), any GPU path.
#include <windows.h>

#include <mutex>

#include "platform/common/frames.h"
#include "platform/common/window_state.h"
#include "platform/platform.h"
#include "platform/win32/win32.h"

namespace platform {
namespace {

// The last frame presented, for presentChanged to compare with and for the window to
// paint again when the system asks; the game thread draws with its lock held, the window
// thread paints with it held, so their GDI calls on the window never interleave. The lock
// guards target too.
SharedFrame shown;
HWND target = nullptr;

// The frame as GDI reads it: 24 bits a pixel in the order B, G, R, rows of 960 bytes
// (already a multiple of four) from the bottom up, which is exactly how the game draws.
BITMAPINFO frameFormat() {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = frameWidth;
  info.bmiHeader.biHeight = frameHeight;  // positive: bottom-up
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}
const BITMAPINFO frameInfo = frameFormat();

// Copies window rectangles of the last frame to dc, each frame pixel a scale x scale
// block; lock held. COLORONCOLOR repeats pixels: nothing is blended.
void drawRects(HDC dc, const WindowRect* rects, int count) {
  const int scale = windowScale();
  SetStretchBltMode(dc, COLORONCOLOR);
  for (int i = 0; i < count; ++i) {
    const WindowRect& r = rects[i];
    // A bottom-up bitmap's source rectangle is counted from its bottom row.
    StretchDIBits(dc, r.x, r.y, r.w, r.h, r.x / scale, frameHeight - (r.y + r.h) / scale,
                  r.w / scale, r.h / scale, shown.pixels, &frameInfo, DIB_RGB_COLORS, SRCCOPY);
  }
}

// Game thread: keeps frame when it differs from the last one (or always) and draws the
// blocks that changed into the window at once; false when nothing changed.
bool keepAndDraw(const uint8_t* frame, bool always) {
  std::lock_guard g(shown.lock);
  FrameChanges changes{};
  if (!shown.take(frame, always, changes)) return false;
  if (target != nullptr) {
    const int scale = windowScale();
    WindowRect rects[maxChangedRects];
    const int count = changedRects(changes, scale, frameWidth * scale, frameHeight * scale, rects);
    HDC dc = GetDC(target);
    drawRects(dc, rects, count);
    ReleaseDC(target, dc);
    GdiFlush();
  }
  return true;
}

}  // namespace

void present(const uint8_t* frame) { keepAndDraw(frame, true); }

bool presentChanged(const uint8_t* frame) { return keepAndDraw(frame, false); }

void setFrameWindow(HWND window) {
  std::lock_guard g(shown.lock);
  target = window;
  if (window == nullptr) shown.received = false;
}

void paintFrame(HWND window, HBRUSH background) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  {
    std::lock_guard g(shown.lock);
    if (shown.received) {
      const int scale = windowScale();
      const WindowRect whole{0, 0, frameWidth * scale, frameHeight * scale};
      drawRects(dc, &whole, 1);
    } else {
      FillRect(dc, &ps.rcPaint, background);
    }
  }
  EndPaint(window, &ps);
}

}  // namespace platform
