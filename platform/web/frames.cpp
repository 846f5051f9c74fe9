// The frame on the page's canvas: the canvas is 320x240 pixels of RGBA, magnified by the
// page's style (a whole factor, pixelated). Only the blocks that changed since the last
// frame are converted, and only their rectangle is put on the canvas.
// Implements: present, presentChanged (change tracking of platform/common/frames.h), the
//   redraw after the canvas was made anew.
// Lacks: magnification of its own (the page's style scales the canvas, pixelated).
#include <emscripten/emscripten.h>

#include <algorithm>

#include "platform/common/frames.h"
#include "platform/platform.h"
#include "platform/web/web.h"
#if defined(QUOBEX_WEB_TEST_HOOKS)
#include "platform/web/test_hooks.h"
#endif

namespace platform {
namespace {

uint8_t shown[frameBytes];                   // the frame as last taken, B, G, R, bottom row first
bool received = false;                       // shown holds a frame
FrameChanges changes{};                      // blocks of shown not yet on the canvas
uint8_t rgba[frameWidth * frameHeight * 4];  // the canvas's pixels, top row first

// The EM_JS bodies are JavaScript, which clang-format would break (!== into != =).
// clang-format off
// Puts the rectangle (x, y, w, h) of rgba on the canvas. The ImageData over the module's
// memory is made again only when that memory grew (which replaces its buffer).
EM_JS(void, putRect, (const uint8_t* pixels, int x, int y, int w, int h), {
  var page = Module.quobexCanvas;
  if (!page || page.buffer !== HEAPU8.buffer) {
    var canvas = document.getElementById('screen');
    page = Module.quobexCanvas = {
      buffer: HEAPU8.buffer,
      context: canvas.getContext('2d', {alpha: false}),
      image: new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, 320 * 240 * 4), 320, 240)
    };
  }
  page.context.putImageData(page.image, 0, 0, x, y, w, h);
  if (!Module.quobexShown) {
    Module.quobexShown = true;
    if (window.quobexPage) window.quobexPage.firstFrame();
  }
});
// clang-format on

// Converts the changed blocks and puts their bounding rectangle on the canvas.
void draw() {
  int top = frameHeight, bottom = -1;
  uint32_t columns = 0;
  for (int row = 0; row < frameHeight; ++row) {
    const uint32_t blocks = changes.rows[row];
    if (blocks == 0) continue;
    changes.rows[row] = 0;
    columns |= blocks;
    const int line = frameHeight - 1 - row;
    top = std::min(top, line);
    bottom = std::max(bottom, line);
    const uint8_t* source = shown + static_cast<size_t>(row) * frameWidth * 3;
    uint8_t* target = rgba + static_cast<size_t>(line) * frameWidth * 4;
    for (int b = 0; b < rowBlocks; ++b) {
      if ((blocks & (1u << b)) == 0) continue;
      for (int x = b * blockPixels; x < (b + 1) * blockPixels; ++x) {
        target[4 * x] = source[3 * x + 2];
        target[4 * x + 1] = source[3 * x + 1];
        target[4 * x + 2] = source[3 * x];
        target[4 * x + 3] = 255;
      }
    }
  }
  if (bottom < 0) return;
  int first = 0;
  while ((columns & (1u << first)) == 0) ++first;
  int last = rowBlocks - 1;
  while ((columns & (1u << last)) == 0) --last;
  putRect(rgba, first * blockPixels, top, (last - first + 1) * blockPixels, bottom - top + 1);
}

bool show(const uint8_t* frame, bool always) {
  if (!takeFrame(shown, received, frame, always, changes)) return false;
#if defined(QUOBEX_WEB_TEST_HOOKS)
  web::testhooks::presented(frame);
#endif
  draw();
  return true;
}

}  // namespace

// One thread: the frame goes on the canvas at once, and the browser shows it when the
// display-frame callback that presented it returns.
void present(const uint8_t* frame) { show(frame, true); }

bool presentChanged(const uint8_t* frame) { return show(frame, false); }

}  // namespace platform
