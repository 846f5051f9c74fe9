// The browser platform's pads: the Gamepad API (through html5.h), read at every turn of the
// display-frame callback, whose buttons and left stick become the key messages the keyboard
// gives (platform/common/pad_keys.h), as on the desktop.
// Implements: every pad the browser lays out in its standard layout, plugged in and pulled
//   out while the game runs: the D-pad, the left stick, A, B, X, Y, Back and Start.
// Lacks: pads without the standard layout (their buttons have no fixed places), rumble, the
//   right stick and triggers (the game steers with none). Browsers show a page a pad only
//   once one of its buttons was pressed while the page was in front, and the pads are read
//   only from then on.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <iterator>
#include <vector>

#include "platform/common/pad_keys.h"
#include "platform/web/web.h"

namespace platform::web {
namespace {

// Where the standard layout puts the buttons that steer the game.
struct ButtonPlace {
  int index;
  PadControl control;
};
constexpr ButtonPlace buttonPlaces[] = {
    {0, PadControl::A},          {1, PadControl::B},         {2, PadControl::X},
    {3, PadControl::Y},          {8, PadControl::Back},      {9, PadControl::Start},
    {12, PadControl::DpadUp},    {13, PadControl::DpadDown}, {14, PadControl::DpadLeft},
    {15, PadControl::DpadRight},
};

// What a pad showed at the last reading: which of buttonPlaces were down, and its left stick.
struct PadSeen {
  bool present = false;
  uint32_t buttons = 0;
  int stickX = 0;
  int stickY = 0;
};

std::vector<PadSeen> seen;  // by the browser's index of the pad
PadKeys padKeys;
std::deque<Message> changes;  // one reading's messages, kept between readings for its storage
bool listening = false;       // the page listens for the browser's news of a pad
int readable = -1;            // whether the page may read pads at all: -1 not known yet

// The EM_JS bodies are JavaScript, which clang-format would break (!== into != =).
// clang-format off
// The browser tells the page of a pad (gamepadconnected) once one of its buttons is pressed
// while the page is in front; until then there is nothing to read, and a player without a
// pad pays nothing at each display frame.
EM_JS(void, listenForPads, (), {
  Module.quobexPadSeen = false;
  window.addEventListener('gamepadconnected', function() { Module.quobexPadSeen = true; });
});

EM_JS(int, padSeen, (), {
  return Module.quobexPadSeen ? 1 : 0;
});

// A page in a frame the site keeps from the pads gets an exception for every reading, and
// a browser without the Gamepad API has nothing to read.
EM_JS(int, padsAllowed, (), {
  try {
    navigator.getGamepads();
    return 1;
  } catch (e) {
    return 0;
  }
});
// clang-format on

// The browser's axis (-1 .. 1) as the pad layer's (-32768 .. 32767).
int axisValue(double value) {
  return static_cast<int>(std::clamp(std::lround(value * 32767.0), -32768L, 32767L));
}

// Hands the pad layer the buttons of buttonPlaces that went down since the last reading
// (pressed) or came up (not pressed).
void readButtons(int index, const EmscriptenGamepadEvent& state, PadSeen& pad, bool pressed,
                 std::deque<Message>& out) {
  for (size_t b = 0; b < std::size(buttonPlaces); ++b) {
    const int at = buttonPlaces[b].index;
    const bool down = at < state.numButtons && state.digitalButton[at] != 0;
    if (down != pressed || down == (((pad.buttons >> b) & 1u) != 0)) continue;
    pad.buttons ^= 1u << b;
    padKeys.button(index, buttonPlaces[b].control, down, out);
  }
}

// A reading tells what changed since the last, not in which order: what was let go goes
// first, so that a key one control lets go as another takes it comes up before it goes down
// again.
void readPad(int index, const EmscriptenGamepadEvent& state, PadSeen& pad,
             std::deque<Message>& out) {
  pad.present = true;
  readButtons(index, state, pad, false, out);
  const int x = state.numAxes > 0 ? axisValue(state.axis[0]) : 0;
  const int y = state.numAxes > 1 ? axisValue(state.axis[1]) : 0;
  if (x != pad.stickX) {
    pad.stickX = x;
    padKeys.axis(index, PadControl::LeftStickX, x, out);
  }
  if (y != pad.stickY) {
    pad.stickY = y;
    padKeys.axis(index, PadControl::LeftStickY, y, out);
  }
  readButtons(index, state, pad, true, out);
}

}  // namespace

void pollPads() {
  if (!listening) {
    listenForPads();
    listening = true;
  }
  if (padSeen() == 0) return;
  if (readable < 0) readable = padsAllowed();
  if (readable == 0 || emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
  const int count = std::max(0, emscripten_get_num_gamepads());
  if (seen.size() < static_cast<size_t>(count)) seen.resize(static_cast<size_t>(count));
  for (int index = 0; index < static_cast<int>(seen.size()); ++index) {
    PadSeen& pad = seen[static_cast<size_t>(index)];
    EmscriptenGamepadEvent state{};
    const bool present = index < count &&
                         emscripten_get_gamepad_status(index, &state) ==
                             EMSCRIPTEN_RESULT_SUCCESS &&
                         state.connected != 0 && std::strcmp(state.mapping, "standard") == 0;
    if (present) {
      readPad(index, state, pad, changes);
    } else if (pad.present) {
      // Pulled out: whatever it held is let go.
      padKeys.gone(index, changes);
      pad = PadSeen{};
    }
  }
  for (const Message& message : changes) queueMessage(message);
  changes.clear();
}

}  // namespace platform::web
