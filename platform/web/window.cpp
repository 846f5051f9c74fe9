// The game in a browser page: one thread, driven by the browser's display-frame callback.
// Each callback hands the input that came since the last one to the window procedure, then
// runs one start-up step or one frame when the last frame's wait is over. The page
// (index.html) holds the canvas, fits it to the browser window and shows the loading and
// the end of the game; this file asks it through window.quobexPage.
// Implements: initVideo, createWindow (the page's canvas, at the largest whole factor that
//   fits), the window's icon as the page's, the pump (getMessage, postMessage,
//   postQuitMessage) over the messages the page's handlers queued, the host (runHost on the
//   display-frame callback), the clock, the cursor and the browser; the window's state
//   (minimised: the page hidden; focus) is platform/common/window_state.cpp's. Input is
//   input.cpp, pads pads.cpp, frames frames.cpp, sound sound.cpp; the resources are the
//   generated table built into the program.
// Lacks: a move loop (there is no window to drag), minimising (the page leaves full screen
//   instead), sleeping (a page never blocks).
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include "platform/common/message_queue.h"
#include "platform/common/window_state.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "platform/web/web.h"
#include "platform/window.h"
#if defined(QUOBEX_WEB_TEST_HOOKS)
#include "platform/web/test_hooks.h"
#endif

namespace platform {
namespace {

Host host;
bool started = false;  // start-up is done
bool ready = false;    // the first frame after start-up ran
uint32_t framesRun = 0;
bool ended = false;  // finish ran: the page says the game is over
// Input of the page's handlers, and the window's own posts (handed out first), waiting
// for the next callback. What the game cannot take in one callback waits for the next.
MessageQueue queue;
// A quit was asked for; it takes effect once every message queued before it reached the
// game: then one more frame runs (as on the desktop, where the game thread sees the quit
// only after its frame) and the game finishes.
bool quitPending = false;
int quitCode = 0;
// When the next frame is due (tickCount), from the last frame's wait.
uint32_t frameDue = 0;
bool loopRunning = false;  // runHost set up the callback

// How early a frame may start: the display's frames come every 7 to 17 ms, and a wait
// that ends just after one would otherwise cost a whole display frame more.
constexpr int32_t frameSlackMs = 4;

// Hands the queued messages to the window procedure in order, until one is refused; true
// when none is left.
bool deliverInput() {
  for (;;) {
    std::deque<Message>& waiting = !queue.posted.empty() ? queue.posted : queue.input;
    if (waiting.empty()) return true;
    const Message message = waiting.front();
    if (!host.message(host.context, message, false)) return false;
#if defined(QUOBEX_WEB_TEST_HOOKS)
    web::testhooks::delivered(message, framesRun);
#endif
    // The window procedure may have posted a message of its own meanwhile, behind this one.
    waiting.pop_front();
  }
}

// The EM_JS bodies are JavaScript, which clang-format would break (!== into != =).
// clang-format off
// The first frame after start-up is on the canvas: the menu.
EM_JS(void, pageReady, (), {
  if (window.quobexPage) window.quobexPage.ready();
});

EM_JS(void, pageEnded, (), {
  if (window.quobexPage) window.quobexPage.ended();
});
// clang-format on

void end() {
  ended = true;
  if (host.finish != nullptr) host.finish(host.context);
  stopSound();
  emscripten_cancel_main_loop();
  queue.clear();
  pageEnded();
}

// One turn of the display-frame callback: the input, then a start-up step or a frame.
void runStep() {
  const bool quit = deliverInput() && quitPending;
  // Start-up runs to its end whatever came meanwhile: a frame needs what it makes.
  if (!started) {
    started = host.start(host.context);
    frameDue = tickCount();
    return;
  }
  const uint32_t now = tickCount();
  bool due = static_cast<int32_t>(frameDue - now) <= frameSlackMs;
#if defined(QUOBEX_WEB_TEST_HOOKS)
  // The test clock stands still between frames: every callback is a frame.
  due = due || web::testhooks::clockInUse();
#endif
  if (!due && !quit) return;
  const FrameStep step = host.frame(host.context);
  ++framesRun;
#if defined(QUOBEX_WEB_TEST_HOOKS)
  // The test clock moves only by the waits, as the headless platform's sleeps move it.
  if (web::testhooks::clockInUse()) web::testhooks::advance(step.waitMs);
#endif
  frameDue = tickCount() + step.waitMs;
  if (!ready) {
    ready = true;
    pageReady();
  }
  if (quit || step.stop) end();
}

// The browser's display-frame callback (a timer while the page is hidden).
void callback() {
  if (ended) return;
  web::pollPads();
#if defined(QUOBEX_WEB_TEST_HOOKS)
  // A held test page runs the steps the test allowed all at once.
  while (!ended && web::testhooks::mayRun()) {
    runStep();
    if (!web::testhooks::held()) break;
  }
#else
  runStep();
#endif
}

// Hidden pages get no display frames; a timer at the frame loop's own pace keeps the game
// going there (browsers slow such timers down to about one a second). A new timing takes
// effect only when the loop schedules its next turn, and the turn already asked for may be
// a display frame that a hidden page never gets: the loop is started anew on the new timing
// (the turn still asked for does nothing when it comes).
void followVisibility() {
  if (ended) return;
  emscripten_pause_main_loop();
  if (windowMinimised()) {
    emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, 50);
  } else {
    emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
  }
  emscripten_resume_main_loop();
}

// The EM_JS bodies are JavaScript, which clang-format would break (!== into != =).
// clang-format off
EM_JS(void, setPageCursor, (int hand), {
  document.getElementById('screen').style.cursor = hand ? 'pointer' : 'default';
});

EM_JS(void, openPage, (const char* address), {
  window.open(UTF8ToString(address), '_blank', 'noopener');
});

EM_JS(void, leaveFullScreen, (), {
  if (document.fullscreenElement && document.exitFullscreen) document.exitFullscreen();
});

// The page's icon from the window's: a PNG made on a canvas of its own.
EM_JS(void, setPageIcon, (const uint8_t* rgba, int width, int height), {
  var canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  var pixels = new Uint8ClampedArray(HEAPU8.subarray(rgba, rgba + width * height * 4));
  canvas.getContext('2d').putImageData(new ImageData(pixels, width, height), 0, 0);
  var link = document.querySelector('link[rel="icon"]') || document.createElement('link');
  link.rel = 'icon';
  link.href = canvas.toDataURL('image/png');
  document.head.appendChild(link);
});
// clang-format on

}  // namespace

// ---- What the game calls --------------------------------------------------------------

uint32_t tickCount() {
#if defined(QUOBEX_WEB_TEST_HOOKS)
  if (web::testhooks::clockInUse()) return web::testhooks::clock();
#endif
  return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now()));
}

// A page's only thread must never block: the frames' waits are the callback's (runHost).
void sleepMs(uint32_t) {}

void postQuit() { postQuitMessage(0); }

void setCursor(Cursor cursor) { setPageCursor(cursor == Cursor::Hand ? 1 : 0); }

void openUrl(const char* address) { openPage(address); }

// ---- The window ---------------------------------------------------------------------

bool initVideo(std::string&) { return true; }

// The page decides the size: the frame is shown at the largest whole factor that fits.
Rect desktopRect() { return Rect{0, 0, frameWidth, frameHeight}; }
bool createWindow(int, int, int, int, std::string&) { return true; }
void setWindowIcon(const uint8_t* rgba, int width, int height) { setPageIcon(rgba, width, height); }
void showWindow() {}
Rect windowRect() { return Rect{0, 0, frameWidth, frameHeight}; }

bool getMessage(Message& message) {
  if (queue.take(message)) return true;
  message = Message{};
  if (!quitPending) return true;
  message = Message{MessageId::Quit, static_cast<uint32_t>(quitCode), 0};
  return false;
}

void postMessage(const Message& message) { queue.posted.push_back(message); }

void postQuitMessage(int exitCode) {
  if (quitPending) return;
  quitPending = true;
  quitCode = exitCode;
}

// Nothing to drag in a page: the release comes through the pump as always, and the window
// procedure, seeing the page unmoved, hands the press and release on as a click.
bool runMoveLoop() { return false; }

// A page cannot be minimised; in full screen, the minimise button leaves it.
void minimiseWindow() { leaveFullScreen(); }

void destroyWindow() {}

int runHost(const Host& game) {
  host = game;
  web::installInput();
  emscripten_set_main_loop(callback, 0, false);
  loopRunning = true;
  followVisibility();
  // Never returns: the callback runs until the game ends, and the caller's locals (the
  // mailbox among them) stay where they are meanwhile, since leaving this way unwinds
  // nothing.
  emscripten_exit_with_live_runtime();
}

namespace web {

void queueMessage(const Message& message) {
  if (ended) return;
  std::deque<Message>& input = queue.input;
  if (message.id == MessageId::MouseMove && !input.empty() &&
      input.back().id == MessageId::MouseMove) {
    input.back() = message;
    return;
  }
  input.push_back(message);
}

bool gameEnded() { return ended; }

void setMinimised(bool isMinimised) {
  if (windowMinimised() == isMinimised) return;
  setWindowMinimised(isMinimised);
  if (loopRunning) followVisibility();
}

}  // namespace web
}  // namespace platform

#if defined(QUOBEX_WEB_TEST_HOOKS)
// The test page's count of the frames run so far (start-up steps not counted).
extern "C" EMSCRIPTEN_KEEPALIVE uint32_t webTestFramesRun() { return platform::framesRun; }
#endif
