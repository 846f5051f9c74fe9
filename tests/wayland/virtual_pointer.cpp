// A pointer and a keyboard for a headless wlroots compositor (sway): virtual devices
// through the wlr-virtual-pointer and virtual-keyboard protocols. A compositor with no input
// device offers its clients no pointer and no keyboard focus at all (so a window is never
// active), and the compositor's own cursor commands (swaymsg seat - cursor) do not send
// motion while a button is held, so a drag needs a device. KWin has neither protocol but
// takes the same pointer through its fake-input protocol (which it offers only to clients
// it trusts: start it with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1).
// Usage: virtual_pointer WIDTH HEIGHT (the desktop's size, with WAYLAND_DISPLAY set).
// Prints "ready" once the device exists, then reads commands, one a line, and carries each
// out before reading the next: "move X Y" (to desktop point X, Y), "press" and "release"
// (the left button); on the wlroots protocols also "add-keyboard LAYOUT" (a second keyboard
// with that XKB layout, which the seat's clients get as a new keymap), "key CODE" (a press
// and release of the kernel's key CODE on the second keyboard, else the first) and
// "remove-keyboard" (the second keyboard goes). Ends at the end of its input, and with it
// the devices.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// clang-format would set an interface's fields in columns across two lines.
// clang-format off
// The protocol's interfaces, as its generated code would declare them: the requests only
// (neither object sends events).
extern const wl_interface virtualPointerInterface;
const wl_interface* createTypes[] = {&wl_seat_interface, &virtualPointerInterface};
const wl_interface* noTypes[] = {nullptr, nullptr, nullptr, nullptr, nullptr};
const wl_message managerRequests[] = {
    {"create_virtual_pointer", "?on", createTypes},
    {"destroy", "", noTypes},
};
const wl_interface managerInterface = {"zwlr_virtual_pointer_manager_v1", 1, 2, managerRequests,
                                       0, nullptr};
const wl_message pointerRequests[] = {
    {"motion", "uff", noTypes},       {"motion_absolute", "uuuuu", noTypes},
    {"button", "uuu", noTypes},       {"axis", "uuf", noTypes},
    {"frame", "", noTypes},           {"axis_source", "u", noTypes},
    {"axis_stop", "uu", noTypes},     {"axis_discrete", "uufi", noTypes},
    {"destroy", "", noTypes},
};
const wl_interface virtualPointerInterface = {"zwlr_virtual_pointer_v1", 1, 9, pointerRequests,
                                              0, nullptr};

extern const wl_interface virtualKeyboardInterface;
const wl_interface* createKeyboardTypes[] = {&wl_seat_interface, &virtualKeyboardInterface};
const wl_message keyboardManagerRequests[] = {
    {"create_virtual_keyboard", "on", createKeyboardTypes},
};
const wl_interface keyboardManagerInterface = {"zwp_virtual_keyboard_manager_v1", 1, 1,
                                               keyboardManagerRequests, 0, nullptr};
const wl_message keyboardRequests[] = {
    {"keymap", "uhu", noTypes},
    {"key", "uuu", noTypes},
    {"modifiers", "uuuuu", noTypes},
    {"destroy", "", noTypes},
};
const wl_interface virtualKeyboardInterface = {"zwp_virtual_keyboard_v1", 1, 4,
                                               keyboardRequests, 0, nullptr};

// KWin's fake input (org_kde_kwin_fake_input, version 4): one object carries the events.
const wl_message fakeInputRequests[] = {
    {"authenticate", "ss", noTypes},  {"pointer_motion", "ff", noTypes},
    {"button", "uu", noTypes},        {"axis", "uf", noTypes},
    {"touch_down", "2uff", noTypes},  {"touch_motion", "2uff", noTypes},
    {"touch_up", "2u", noTypes},      {"touch_cancel", "2", noTypes},
    {"touch_frame", "2", noTypes},    {"pointer_motion_absolute", "3ff", noTypes},
    {"keyboard_key", "4uu", noTypes},
};
const wl_interface fakeInputInterface = {"org_kde_kwin_fake_input", 4, 11, fakeInputRequests,
                                         0, nullptr};
// clang-format on

wl_proxy* manager = nullptr;
wl_proxy* fakeInput = nullptr;
wl_proxy* keyboardManager = nullptr;
wl_seat* seat = nullptr;

void onGlobal(void*, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t version) {
  if (std::strcmp(interface, managerInterface.name) == 0) {
    manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &managerInterface, 1));
  } else if (std::strcmp(interface, keyboardManagerInterface.name) == 0) {
    keyboardManager =
        static_cast<wl_proxy*>(wl_registry_bind(registry, name, &keyboardManagerInterface, 1));
  } else if (std::strcmp(interface, fakeInputInterface.name) == 0 && version >= 3) {
    fakeInput = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &fakeInputInterface, 3));
  } else if (seat == nullptr && std::strcmp(interface, wl_seat_interface.name) == 0) {
    seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  }
}

// A keyboard device with the keymap of layout (the default keymap when null; a compositor
// refuses keys without one); null when it could not be made.
wl_proxy* addKeyboard(const char* layout) {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  xkb_rule_names names{};
  names.layout = layout;
  xkb_keymap* keymap =
      context != nullptr ? xkb_keymap_new_from_names(context, layout != nullptr ? &names : nullptr,
                                                     XKB_KEYMAP_COMPILE_NO_FLAGS)
                         : nullptr;
  char* text = keymap != nullptr ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1)
                                 : nullptr;
  wl_proxy* added = nullptr;
  if (text != nullptr) {
    const size_t size = std::strlen(text) + 1;
    const int fd = memfd_create("keymap", MFD_CLOEXEC);
    if (fd >= 0 && write(fd, text, size) == static_cast<ssize_t>(size)) {
      wl_proxy* keyboard = wl_proxy_marshal_flags(keyboardManager, 0, &virtualKeyboardInterface, 1,
                                                  0, seat, nullptr);
      constexpr uint32_t xkbV1 = 1;  // wl_keyboard.keymap_format.xkb_v1
      wl_proxy_marshal_flags(keyboard, 0, nullptr, 1, 0, xkbV1, fd, static_cast<uint32_t>(size));
      added = keyboard;
    }
    if (fd >= 0) close(fd);
    std::free(text);
  }
  if (keymap != nullptr) xkb_keymap_unref(keymap);
  if (context != nullptr) xkb_context_unref(context);
  return added;
}
void onGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registryListener = {onGlobal, onGlobalRemove};

constexpr uint32_t motionAbsolute = 1, button = 2, frame = 4, destroy = 8;
constexpr uint32_t keyboardKey = 1, keyboardDestroy = 3;

// The keyboard made at the start, and the one add-keyboard makes.
wl_proxy* firstKeyboard = nullptr;
wl_proxy* secondKeyboard = nullptr;

// Carries out a keyboard's command (add-keyboard, remove-keyboard, key); false for others.
bool keyboardCommand(const char* line, wl_display* display, uint32_t& time) {
  char layout[32];
  int code = 0;
  if (std::sscanf(line, "add-keyboard %31s", layout) == 1 && firstKeyboard != nullptr) {
    if (secondKeyboard == nullptr) secondKeyboard = addKeyboard(layout);
  } else if (std::strncmp(line, "remove-keyboard", 15) == 0 && secondKeyboard != nullptr) {
    wl_proxy_marshal_flags(secondKeyboard, keyboardDestroy, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
    secondKeyboard = nullptr;
  } else if (std::sscanf(line, "key %d", &code) == 1 && firstKeyboard != nullptr) {
    wl_proxy* keyboard = secondKeyboard != nullptr ? secondKeyboard : firstKeyboard;
    for (uint32_t state : {1u, 0u}) {
      wl_proxy_marshal_flags(keyboard, keyboardKey, nullptr, 1, 0, time, code, state);
      wl_display_roundtrip(display);
      time += 10;
    }
  } else {
    return false;
  }
  wl_display_roundtrip(display);
  return true;
}
constexpr uint32_t fakeAuthenticate = 0, fakeButton = 2, fakeMotionAbsolute = 9;
constexpr uint32_t leftButton = 0x110;  // BTN_LEFT of the kernel's input codes

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: virtual_pointer WIDTH HEIGHT\n");
    return 2;
  }
  const uint32_t width = static_cast<uint32_t>(std::atoi(argv[1]));
  const uint32_t height = static_cast<uint32_t>(std::atoi(argv[2]));
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "virtual_pointer: no Wayland display\n");
    return 1;
  }
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registryListener, nullptr);
  wl_display_roundtrip(display);
  wl_proxy* pointer = nullptr;
  if (manager != nullptr && keyboardManager != nullptr && seat != nullptr) {
    firstKeyboard = addKeyboard(nullptr);
    if (firstKeyboard == nullptr) {
      std::fprintf(stderr, "virtual_pointer: no keymap for the keyboard\n");
      return 1;
    }
    // With no seat named the compositor attaches the device to its default seat.
    pointer = wl_proxy_marshal_flags(manager, 0, &virtualPointerInterface, 1, 0, nullptr, nullptr);
  } else if (fakeInput != nullptr) {
    wl_proxy_marshal_flags(fakeInput, fakeAuthenticate, nullptr, 3, 0, "virtual_pointer",
                           "end-to-end tests");
  } else {
    std::fprintf(stderr, "virtual_pointer: the compositor has no virtual pointers or keyboards\n");
    return 1;
  }
  wl_display_roundtrip(display);
  std::printf("ready\n");
  std::fflush(stdout);
  uint32_t time = 0;
  char line[128];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    int x = 0, y = 0;
    time += 10;
    const bool press = std::strncmp(line, "press", 5) == 0;
    if (keyboardCommand(line, display, time)) continue;
    if (std::sscanf(line, "move %d %d", &x, &y) == 2) {
      if (pointer != nullptr) {
        wl_proxy_marshal_flags(pointer, motionAbsolute, nullptr, 1, 0, time,
                               static_cast<uint32_t>(x), static_cast<uint32_t>(y), width, height);
      } else {
        wl_proxy_marshal_flags(fakeInput, fakeMotionAbsolute, nullptr, 3, 0, wl_fixed_from_int(x),
                               wl_fixed_from_int(y));
      }
    } else if (press || std::strncmp(line, "release", 7) == 0) {
      if (pointer != nullptr) {
        wl_proxy_marshal_flags(pointer, button, nullptr, 1, 0, time, leftButton, press ? 1u : 0u);
      } else {
        wl_proxy_marshal_flags(fakeInput, fakeButton, nullptr, 3, 0, leftButton, press ? 1u : 0u);
      }
    } else {
      std::fprintf(stderr, "virtual_pointer: unknown or impossible command %s", line);
      continue;
    }
    if (pointer != nullptr) wl_proxy_marshal_flags(pointer, frame, nullptr, 1, 0);
    wl_display_roundtrip(display);
  }
  if (pointer != nullptr)
    wl_proxy_marshal_flags(pointer, destroy, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
  wl_display_disconnect(display);
  return 0;
}
