#include "platform/sdl/gamepad.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace platform {
namespace {

// Where a key comes from on a pad: a button, or one direction of the left stick.
struct PadBinding {
  bool stick;
  int control;  // SDL_GameControllerButton, or SDL_GameControllerAxis for the stick
  int sign;     // the stick's direction along its axis: -1 or +1
  uint8_t vk;
};

// The pad's whole layout: the D-pad and the left stick steer like the arrow keys, the
// face buttons confirm, go back and rotate, Start pauses.
constexpr PadBinding bindings[] = {
    {false, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0, vk::Left},
    {false, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0, vk::Right},
    {false, SDL_CONTROLLER_BUTTON_DPAD_UP, 0, vk::Up},
    {false, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0, vk::Down},
    {true, SDL_CONTROLLER_AXIS_LEFTX, -1, vk::Left},
    {true, SDL_CONTROLLER_AXIS_LEFTX, +1, vk::Right},
    {true, SDL_CONTROLLER_AXIS_LEFTY, -1, vk::Up},
    {true, SDL_CONTROLLER_AXIS_LEFTY, +1, vk::Down},
    {false, SDL_CONTROLLER_BUTTON_A, 0, vk::Return},
    {false, SDL_CONTROLLER_BUTTON_B, 0, vk::Escape},
    {false, SDL_CONTROLLER_BUTTON_BACK, 0, vk::Escape},
    {false, SDL_CONTROLLER_BUTTON_X, 0, vk::Up},
    {false, SDL_CONTROLLER_BUTTON_Y, 0, vk::Up},
    {false, SDL_CONTROLLER_BUTTON_START, 0, vk::P},
};
constexpr size_t bindingCount = std::size(bindings);
static_assert(bindingCount <= 32, "a pad's held bindings are one 32-bit mask");

// The stick's dead zone with hysteresis: a direction is taken beyond a third of the
// range and let go only below a quarter, so a stick resting near the edge of the dead
// zone does not chatter.
constexpr int stickPress = 32767 / 3;
constexpr int stickRelease = 32767 / 4;

struct Pad {
  SDL_GameController* controller;
  SDL_JoystickID id;
  uint32_t held;  // bit i: bindings[i] is pressed on this pad
};

std::vector<Pad> pads;
// The keys the pads hold together: a key goes down when its first source is pressed on
// any pad and up when its last one is let go, so X and Y (both Up) give one press.
std::array<bool, 256> keyHeld{};

Pad* padById(SDL_JoystickID id) {
  for (Pad& pad : pads)
    if (pad.id == id) return &pad;
  return nullptr;
}

// Brings the key messages in line with what the pads hold now.
void sync(std::deque<Message>& out) {
  std::array<bool, 256> now{};
  for (const Pad& pad : pads)
    for (size_t i = 0; i < bindingCount; ++i)
      if ((pad.held >> i) & 1u) now[bindings[i].vk] = true;
  // Releases first, then presses, each in table order: a stick swung from left to right
  // lets Left go before Right comes down.
  for (const PadBinding& b : bindings) {
    if (keyHeld[b.vk] && !now[b.vk]) {
      keyHeld[b.vk] = false;
      out.push_back(Message{MessageId::KeyUp, b.vk, 0});
    }
  }
  for (const PadBinding& b : bindings) {
    if (!keyHeld[b.vk] && now[b.vk]) {
      keyHeld[b.vk] = true;
      out.push_back(Message{MessageId::KeyDown, b.vk, 0});
      // As on the keyboard, Return and Escape also type their control character.
      if (b.vk == vk::Return || b.vk == vk::Escape)
        out.push_back(Message{MessageId::Char, b.vk, 0});
    }
  }
}

void setHeld(Pad& pad, size_t binding, bool held) {
  if (held)
    pad.held |= 1u << binding;
  else
    pad.held &= ~(1u << binding);
}

void onButton(Pad& pad, int button, bool down) {
  for (size_t i = 0; i < bindingCount; ++i)
    if (!bindings[i].stick && bindings[i].control == button) setHeld(pad, i, down);
}

void onAxis(Pad& pad, int axis, int value) {
  for (size_t i = 0; i < bindingCount; ++i) {
    if (!bindings[i].stick || bindings[i].control != axis) continue;
    const int along = value * bindings[i].sign;  // how far towards this direction
    const bool wasHeld = ((pad.held >> i) & 1u) != 0;
    setHeld(pad, i, wasHeld ? along >= stickRelease : along > stickPress);
  }
}

}  // namespace

void startGamepads() {
  pads.clear();
  keyHeld.fill(false);
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool translateGamepadEvent(const SDL_Event& e, std::deque<Message>& out) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      // A pad present at start-up may be announced twice; open it once.
      SDL_GameController* controller = SDL_GameControllerOpen(e.cdevice.which);
      if (controller == nullptr) return true;
      const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
      if (padById(id) != nullptr) {
        SDL_GameControllerClose(controller);  // drops the extra reference only
        return true;
      }
      pads.push_back(Pad{controller, id, 0});
      return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      // Whatever the pad held is let go, as if its buttons had come up.
      for (size_t i = 0; i < pads.size(); ++i) {
        if (pads[i].id != e.cdevice.which) continue;
        SDL_GameControllerClose(pads[i].controller);
        pads.erase(pads.begin() + static_cast<std::ptrdiff_t>(i));
        sync(out);
        break;
      }
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (Pad* pad = padById(e.cbutton.which)) {
        onButton(*pad, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
        sync(out);
      }
      return true;
    case SDL_CONTROLLERAXISMOTION:
      if (Pad* pad = padById(e.caxis.which)) {
        onAxis(*pad, e.caxis.axis, e.caxis.value);
        sync(out);
      }
      return true;
    case SDL_CONTROLLERDEVICEREMAPPED:
    case SDL_CONTROLLERTOUCHPADDOWN:
    case SDL_CONTROLLERTOUCHPADMOTION:
    case SDL_CONTROLLERTOUCHPADUP:
    case SDL_CONTROLLERSENSORUPDATE:
      return true;
    default:
      return false;
  }
}

void stopGamepads() {
  for (const Pad& pad : pads) SDL_GameControllerClose(pad.controller);
  pads.clear();
  keyHeld.fill(false);
}

}  // namespace platform
