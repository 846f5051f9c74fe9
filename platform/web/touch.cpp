// The page's touch screen and the controls a phone needs beside it, as the game's messages:
// touches on the canvas read as the keys and clicks they stand for (platform/common/
// gestures.h: keys in play, the left button elsewhere), the page's pause button, and a name
// typed on a device's keyboard through the invisible field #name-field over the canvas.
// Implements: setTouchUse, the touch, pause-button and name-field handlers.
// Lacks: a second touch screen.
#include <emscripten/emscripten.h>

#include <cstdint>

#include "platform/common/gestures.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/web/web.h"

namespace platform::web {
namespace {

// The touch screen's gestures, read by what the game is doing (setTouchUse).
GestureReader gestures;

// The EM_JS bodies are JavaScript, which clang-format would break (!== into != =).
// clang-format off
// Touches on the canvas, the page's pause button and the name's field. Every touch goes to
// the gesture reader (the browser's own use of it, scrolling, zooming and the mouse events
// it would make up, is cancelled); positions in frame pixels with their fractions. The pause
// button shows in play once the page was touched. While a name is typed, a tap focuses the
// field (a device's keyboard comes up only for a focus within the touch's own handler); its
// text reaches the game as typed characters as it changes, an input method's word while it
// is being composed too (what changed in it is rubbed out and typed again), and the field is
// emptied after each change that is not part of a composition. While the field has the
// focus and the device's keyboard covers part of the page (visualViewport), the page lays
// the game out in the part left, so the canvas stays in view.
EM_JS(void, installTouchHandlers, (), {
  var canvas = document.getElementById('screen');
  var stage = document.getElementById('stage');
  var field = document.getElementById('name-field');
  var pause = document.getElementById('pause');
  var touch = Module.quobexTouch = { mode: 0, touched: false };
  var framePoint = function(t) {
    var r = canvas.getBoundingClientRect();
    return [(t.clientX - r.left) * 320 / r.width, (t.clientY - r.top) * 240 / r.height];
  };
  touch.update = function() {
    if (pause) pause.hidden = !(touch.touched && touch.mode === 1);
    if (touch.mode !== 2 && field && document.activeElement === field) {
      field.blur();
      canvas.focus({ preventScroll: true });
    }
  };
  ['touchstart', 'touchmove', 'touchend', 'touchcancel'].forEach(function(name, kind) {
    canvas.addEventListener(name, function(e) {
      e.preventDefault();
      if (!touch.touched) {
        touch.touched = true;
        touch.update();
      }
      for (var i = 0; i < e.changedTouches.length; ++i) {
        var t = e.changedTouches[i], p = framePoint(t);
        _webTouch(kind, t.identifier, p[0], p[1], e.timeStamp);
      }
      if (kind === 2 && touch.mode === 2 && field) {
        var r = canvas.getBoundingClientRect(), s = stage.getBoundingClientRect();
        field.style.left = (r.left - s.left) + 'px';
        field.style.top = (r.top - s.top) + 'px';
        field.style.width = r.width + 'px';
        field.style.height = r.height + 'px';
        field.focus({ preventScroll: true });
      }
    }, { passive: false });
  });
  if (pause) {
    pause.addEventListener('click', function() {
      _webKeyPress(27);
      canvas.focus({ preventScroll: true });
    });
  }
  if (!field) return;
  var given = "";  // the field's text as the game has it
  var composing = false;
  var give = function() {
    var now = Array.from(field.value), had = Array.from(given), same = 0;
    while (same < had.length && same < now.length && had[same] === now[same]) ++same;
    for (var i = had.length; i > same; --i) _webKeyPress(8);
    for (var j = same; j < now.length; ++j) _webTyped(now[j].codePointAt(0));
    given = field.value;
  };
  var empty = function() {
    field.value = "";
    given = "";
  };
  field.addEventListener('beforeinput', function(e) {
    // Enter and a Backspace with nothing left to rub out change no text: their keys.
    if (e.inputType === 'insertLineBreak' || e.inputType === 'insertParagraph') {
      e.preventDefault();
      _webKeyPress(13);
    } else if (e.inputType === 'deleteContentBackward' && field.value === "") {
      e.preventDefault();
      _webKeyPress(8);
    }
  });
  field.addEventListener('compositionstart', function() { composing = true; });
  field.addEventListener('compositionend', function() {
    composing = false;
    give();
    empty();
  });
  field.addEventListener('input', function(e) {
    give();
    if (!composing && !e.isComposing) empty();
  });
  var view = window.visualViewport, shrunk = false;
  var followView = function() {
    var typing = document.activeElement === field;
    var covered = typing && view && view.height < window.innerHeight - 1;
    if (!covered && !shrunk) return;
    shrunk = covered;
    // The page lays the game out again, within what the keyboard leaves of the screen.
    window.dispatchEvent(new Event('resize'));
  };
  if (view) {
    view.addEventListener('resize', followView);
    view.addEventListener('scroll', followView);
  }
  field.addEventListener('focus', followView);
  field.addEventListener('blur', function() {
    empty();
    followView();
  });
});

// What touches stand for now (TouchMode: 0 a pointer, 1 play, 2 a name), for the page's
// handlers.
EM_JS(void, pageTouchMode, (int mode), {
  var touch = Module.quobexTouch;
  if (!touch) return;
  touch.mode = mode;
  touch.update();
});
// clang-format on

}  // namespace

void installTouch() { installTouchHandlers(); }

}  // namespace platform::web

namespace platform {

void setTouchUse(const TouchUse& use) {
  web::gestures.setUse(use);
  web::pageTouchMode(static_cast<int>(use.mode));
}

}  // namespace platform

// Called by the page's handlers above (exported, so JavaScript reaches them by name).
extern "C" {

// kind 0: a finger came down, 1: moved, 2: lifted, 3: taken away by the system; at (x, y)
// in frame pixels, at the event's time in ms.
EMSCRIPTEN_KEEPALIVE void webTouch(int kind, int id, double x, double y, double ms) {
  using platform::web::gestures;
  const auto at = static_cast<uint32_t>(static_cast<uint64_t>(ms));
  platform::TouchOutput out;
  switch (kind) {
    case 0: out = gestures.start(id, x, y, at); break;
    case 1: out = gestures.move(id, x, y, at); break;
    case 2: out = gestures.end(id, x, y, at); break;
    default: out = gestures.cancel(id, at); break;
  }
  for (size_t i = 0; i < out.count; ++i) platform::web::queueMessage(out.messages[i]);
}

// A character of the name's field (a Unicode code point), typed as a key would type it.
EMSCRIPTEN_KEEPALIVE void webTyped(uint32_t character) {
  using namespace platform;
  if (const uint8_t byte = web::characterByte(character); byte != 0) {
    web::queueMessage(Message{MessageId::Char, byte, 0});
  }
}

// A key pressed and let go on the page's behalf (the pause button's Escape, the field's
// Backspace and Enter): its messages as the keyboard's key gives them.
EMSCRIPTEN_KEEPALIVE void webKeyPress(int key) {
  using namespace platform;
  const auto code = static_cast<uint32_t>(key);
  web::queueMessage(Message{MessageId::KeyDown, code, 0});
  if (key == vk::Back || key == vk::Return || key == vk::Escape) {
    web::queueMessage(Message{MessageId::Char, code, 0});
  }
  web::queueMessage(Message{MessageId::KeyUp, code, 0});
}
}
