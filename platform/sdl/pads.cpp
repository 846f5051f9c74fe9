// The SDL platform's pads: SDL game controllers (with SDL's mapping database), opened as SDL
// reports them plugged in, whose buttons and left stick become the key messages the keyboard
// gives (platform/common/pad_keys.h). Window thread only.
// Implements: plugging and unplugging while the game runs, every pad at once, the D-pad,
//   the left stick, A, B, X, Y, Back and Start.
// Lacks: rumble, the right stick, triggers and touchpads (the game steers with none).
#include <SDL.h>

#include <deque>
#include <optional>
#include <vector>

#include "platform/common/pad_keys.h"
#include "platform/messages.h"
#include "platform/sdl/sdl.h"

namespace platform {
namespace {

// SDL's names for the controls that steer the game.
std::optional<PadControl> controlOfButton(int button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return PadControl::A;
    case SDL_CONTROLLER_BUTTON_B: return PadControl::B;
    case SDL_CONTROLLER_BUTTON_X: return PadControl::X;
    case SDL_CONTROLLER_BUTTON_Y: return PadControl::Y;
    case SDL_CONTROLLER_BUTTON_BACK: return PadControl::Back;
    case SDL_CONTROLLER_BUTTON_START: return PadControl::Start;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadControl::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadControl::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadControl::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadControl::DpadRight;
    default: return std::nullopt;
  }
}

struct Pad {
  SDL_GameController* controller;
  SDL_JoystickID id;
};

std::vector<Pad> pads;
PadKeys padKeys;

Pad* padById(SDL_JoystickID id) {
  for (Pad& pad : pads)
    if (pad.id == id) return &pad;
  return nullptr;
}

}  // namespace

void openGamepads() {
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool gamepadsOpen() { return !pads.empty(); }

void updateGamepads() {
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0) SDL_GameControllerUpdate();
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
      pads.push_back(Pad{controller, id});
      return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      // Whatever the pad held is let go, as if its buttons had come up.
      for (size_t i = 0; i < pads.size(); ++i) {
        if (pads[i].id != e.cdevice.which) continue;
        SDL_GameControllerClose(pads[i].controller);
        pads.erase(pads.begin() + static_cast<std::ptrdiff_t>(i));
        padKeys.gone(e.cdevice.which, out);
        break;
      }
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (padById(e.cbutton.which) != nullptr) {
        if (const std::optional<PadControl> control = controlOfButton(e.cbutton.button))
          padKeys.button(e.cbutton.which, *control, e.type == SDL_CONTROLLERBUTTONDOWN, out);
      }
      return true;
    case SDL_CONTROLLERAXISMOTION:
      if (padById(e.caxis.which) != nullptr) {
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
          padKeys.axis(e.caxis.which, PadControl::LeftStickX, e.caxis.value, out);
        else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
          padKeys.axis(e.caxis.which, PadControl::LeftStickY, e.caxis.value, out);
      }
      return true;
    case SDL_CONTROLLERDEVICEREMAPPED:
    case SDL_CONTROLLERTOUCHPADDOWN:
    case SDL_CONTROLLERTOUCHPADMOTION:
    case SDL_CONTROLLERTOUCHPADUP:
    case SDL_CONTROLLERSENSORUPDATE: return true;
    default: return false;
  }
}

void stopGamepads() {
  for (const Pad& pad : pads) SDL_GameControllerClose(pad.controller);
  pads.clear();
  padKeys.reset();
}

}  // namespace platform
