// The cursor over the SDL platform's own Wayland window: the arrow or the hand of the
// desktop's cursor theme (XCURSOR_THEME and XCURSOR_SIZE, as the toolkits read them; the
// library's own cursors where no theme is installed), set whenever a pointer enters.
// Implements: setCursor on that window.
// Lacks: animated cursors (their first image only) and cursors sized for the output's scale.
#include <wayland-client.h>
#include <wayland-cursor.h>

#include <cstdlib>

#include "platform/sdl/sdl.h"

namespace platform {
namespace {

wl_cursor_theme* theme = nullptr;
wl_surface* cursorSurface = nullptr;
Cursor shape = Cursor::Arrow;
// The pointer last on the window, and the serial of its entering, which setting its
// cursor needs; null while no pointer is on the window.
wl_pointer* pointerOn = nullptr;
uint32_t enterSerial = 0;

// The theme's cursor for shape, trying the names themes give it.
wl_cursor* themeCursor() {
  if (theme == nullptr) {
    const char* size = std::getenv("XCURSOR_SIZE");
    const int pixels = size != nullptr && std::atoi(size) > 0 ? std::atoi(size) : 24;
    theme = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), pixels, wlShm());
    if (theme == nullptr) return nullptr;
  }
  const char* const arrowNames[] = {"left_ptr", "default"};
  const char* const handNames[] = {"hand2", "pointer", "hand1", "left_ptr"};
  if (shape == Cursor::Hand) {
    for (const char* name : handNames) {
      if (wl_cursor* cursor = wl_cursor_theme_get_cursor(theme, name)) return cursor;
    }
    return nullptr;
  }
  for (const char* name : arrowNames) {
    if (wl_cursor* cursor = wl_cursor_theme_get_cursor(theme, name)) return cursor;
  }
  return nullptr;
}

void showCursor() {
  if (pointerOn == nullptr) return;
  wl_cursor* cursor = themeCursor();
  if (cursor == nullptr || cursor->image_count == 0) return;
  wl_cursor_image* image = cursor->images[0];
  wl_buffer* buffer = wl_cursor_image_get_buffer(image);
  if (buffer == nullptr) return;
  if (cursorSurface == nullptr) cursorSurface = wl_compositor_create_surface(wlCompositor());
  wl_pointer_set_cursor(pointerOn, enterSerial, cursorSurface,
                        static_cast<int32_t>(image->hotspot_x),
                        static_cast<int32_t>(image->hotspot_y));
  wl_surface_attach(cursorSurface, buffer, 0, 0);
  wl_surface_damage_buffer(cursorSurface, 0, 0, static_cast<int32_t>(image->width),
                           static_cast<int32_t>(image->height));
  wl_surface_commit(cursorSurface);
}

}  // namespace

void wlSetCursor(Cursor cursor) {
  shape = cursor;
  showCursor();
}

void wlPointerEntered(wl_pointer* pointer, uint32_t serial) {
  pointerOn = pointer;
  enterSerial = serial;
  showCursor();
}

void wlPointerLeft(wl_pointer* pointer) {
  if (pointerOn == pointer) pointerOn = nullptr;
}

void wlFreeCursor() {
  if (cursorSurface != nullptr) wl_surface_destroy(cursorSurface);
  if (theme != nullptr) wl_cursor_theme_destroy(theme);
  cursorSurface = nullptr;
  theme = nullptr;
  pointerOn = nullptr;
}

}  // namespace platform
