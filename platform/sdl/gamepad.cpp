#include "platform/sdl/gamepad.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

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

// The watch for a pad: an inotify descriptor on the device node directory, or on its
// parent while the directory does not exist (a system that has had no input device yet).
int watchFd = -1;
PadWatchPaths watched;
bool watchingParent = false;

void stopWatching() {
  if (watchFd >= 0) close(watchFd);
  watchFd = -1;
}

std::string readSmallFile(const std::string& path) {
  std::string text;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[512];
  ssize_t got;
  while (text.size() < 4096 && (got = read(fd, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return text;
}

// A sysfs bitmap: words of an unsigned long each, in hexadecimal, the most significant
// first; kept least significant first.
std::vector<unsigned long> parseBitmap(const std::string& words) {
  std::vector<unsigned long> list;
  const char* at = words.c_str();
  for (;;) {
    char* end = nullptr;
    const unsigned long word = std::strtoul(at, &end, 16);
    if (end == at) break;
    list.insert(list.begin(), word);
    at = end;
  }
  return list;
}

bool hasBit(const std::vector<unsigned long>& bitmap, unsigned bit) {
  constexpr unsigned wordBits = sizeof(unsigned long) * 8;
  return bit / wordBits < bitmap.size() && ((bitmap[bit / wordBits] >> (bit % wordBits)) & 1u) != 0;
}

enum class Scan { NoPad, Pad, Unknown };

// Whether the kernel lists a pad among its input devices; Unknown when it cannot be asked.
Scan scanForPads() {
  DIR* dir = opendir(watched.sysClassInput.c_str());
  if (dir == nullptr) return Scan::Unknown;
  Scan found = Scan::NoPad;
  while (const dirent* entry = readdir(dir)) {
    if (std::strncmp(entry->d_name, "input", 5) != 0) continue;
    const std::string capabilities = watched.sysClassInput + "/" + entry->d_name + "/capabilities/";
    if (looksLikePad(readSmallFile(capabilities + "key"), readSmallFile(capabilities + "abs"))) {
      found = Scan::Pad;
      break;
    }
  }
  closedir(dir);
  return found;
}

// Points the watch at the device node directory, or at its parent while it is missing;
// false when neither can be watched.
bool aimWatch() {
  // A new device's node appears once the kernel lists its capabilities.
  if (inotify_add_watch(watchFd, watched.devInput.c_str(), IN_CREATE | IN_MOVED_TO) >= 0) {
    watchingParent = false;
    return true;
  }
  const size_t slash = watched.devInput.find_last_of('/');
  const std::string parent = slash == std::string::npos || slash == 0
                                 ? std::string("/")
                                 : watched.devInput.substr(0, slash);
  watchingParent = true;
  return inotify_add_watch(watchFd, parent.c_str(), IN_CREATE | IN_MOVED_TO) >= 0;
}

// Starts the watch afresh; false when it cannot be set up.
bool restartWatch() {
  stopWatching();
  watchFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  return watchFd >= 0 && aimWatch();
}

// Opens the pads if the kernel now lists one, or if it can no longer be asked.
void openIfPadPlugged() {
  if (scanForPads() != Scan::NoPad) openGamepads();
}

}  // namespace

bool looksLikePad(const std::string& keyBits, const std::string& absBits) {
  const std::vector<unsigned long> keys = parseBitmap(keyBits);
  const std::vector<unsigned long> axes = parseBitmap(absBits);
  // Buttons only joysticks and pads have: BTN_JOYSTICK to the end of BTN_GAMEPAD, and the
  // extra BTN_TRIGGER_HAPPY ones.
  for (unsigned button = 0x120; button < 0x140; ++button)
    if (hasBit(keys, button)) return true;
  for (unsigned button = 0x2c0; button < 0x2e8; ++button)
    if (hasBit(keys, button)) return true;
  // A stick (ABS_X and ABS_Y) with numbered buttons, a second stick, a throttle, rudder,
  // wheel or pedals: what SDL itself takes for a joystick.
  if (!hasBit(axes, 0) || !hasBit(axes, 1)) return false;
  if (hasBit(keys, 0x101)) return true;
  for (unsigned axis = 3; axis <= 10; ++axis)
    if (hasBit(axes, axis)) return true;
  return false;
}

void openGamepads() {
  stopWatching();
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void watchForGamepads(const PadWatchPaths& paths) {
  watched = paths;
  if (!restartWatch()) {
    openGamepads();
    return;
  }
  // Watching first, then looking: a pad plugged in between is seen by one or the other.
  openIfPadPlugged();
}

int gamepadWatchFd() { return watchFd; }

void checkGamepadWatch() {
  if (watchFd < 0) return;
  alignas(inotify_event) char buffer[4096];
  while (read(watchFd, buffer, sizeof buffer) > 0) {
  }
  // The node directory may have appeared: watch it instead, or keep waiting for it.
  if (watchingParent && !restartWatch()) {
    openGamepads();
    return;
  }
  openIfPadPlugged();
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
    case SDL_CONTROLLERSENSORUPDATE:
      return true;
    default:
      return false;
  }
}

void stopGamepads() {
  stopWatching();
  for (const Pad& pad : pads) SDL_GameControllerClose(pad.controller);
  pads.clear();
  padKeys.reset();
}

}  // namespace platform
