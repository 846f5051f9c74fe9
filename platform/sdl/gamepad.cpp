#include "platform/sdl/gamepad.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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
  stopWatching();
  for (const Pad& pad : pads) SDL_GameControllerClose(pad.controller);
  pads.clear();
  keyHeld.fill(false);
}

}  // namespace platform
