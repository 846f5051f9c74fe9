// Dead keys and compose sequences for the SDL platform's own Wayland window: what the keys
// of a keyboard type once xkbcommon's compose table of the user's locale has joined them
// (dead_acute then e types é), as SDL's Wayland driver composed them.
// Implements: the table of the locale LC_ALL, LC_CTYPE or LANG name (with the user's own
//   compose file, which xkbcommon reads itself), else the "C" one; one table for every
//   keyboard, loaded at the first keymap; a sequence under way per keyboard.
// Lacks: an input method's text. Without any compose table the keys type their own text.
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/sdl/sdl.h"

namespace platform {
namespace {

xkb_compose_table* table = nullptr;
bool tableTried = false;  // the table was looked for: a missing one is not looked for again
// The key whose last press completed a sequence, and what it typed: its repeats type that
// again, as a held key repeats its character.
xkb_keycode_t composedKey = XKB_KEYCODE_INVALID;
char composedText[32] = {};

// The locale the user's text is in, as the C library picks it for character types.
const char* userLocale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return "C";
}

// The locale's table, else the "C" one (a locale without compose data still has keyboards
// with dead keys). xkbcommon logs every locale it finds no table for as an error: it is
// kept quiet meanwhile, since a missing table only leaves the keys typing their own text.
xkb_compose_table* loadTable(xkb_context* context) {
  const int level = xkb_context_get_log_level(context);
  xkb_context_set_log_level(context, XKB_LOG_LEVEL_CRITICAL);
  const char* locale = userLocale();
  xkb_compose_table* loaded =
      xkb_compose_table_new_from_locale(context, locale, XKB_COMPOSE_COMPILE_NO_FLAGS);
  if (loaded == nullptr && std::strcmp(locale, "C") != 0) {
    loaded = xkb_compose_table_new_from_locale(context, "C", XKB_COMPOSE_COMPILE_NO_FLAGS);
  }
  xkb_context_set_log_level(context, static_cast<xkb_log_level>(level));
  return loaded;
}

// What a press does to a compose sequence: types its own text, the text that completes the
// sequence (in text), or nothing (it begins one, goes on with one or breaks one off).
enum class Composed { own, text, none };

// Feeds the keysym of a pressed key to state.
Composed feed(xkb_compose_state* state, xkb_keysym_t keysym, char* text, size_t size) {
  if (keysym == XKB_KEY_NoSymbol) return Composed::own;
  // Keys that take no part (modifiers) leave the sequence as it was.
  if (xkb_compose_state_feed(state, keysym) != XKB_COMPOSE_FEED_ACCEPTED) return Composed::own;
  switch (xkb_compose_state_get_status(state)) {
    case XKB_COMPOSE_COMPOSED:
      // A sequence the table gives a keysym alone types that keysym's character.
      if (xkb_compose_state_get_utf8(state, text, size) <= 0) {
        xkb_keysym_to_utf8(xkb_compose_state_get_one_sym(state), text, size);
      }
      return Composed::text;
    case XKB_COMPOSE_COMPOSING:
    case XKB_COMPOSE_CANCELLED: return Composed::none;
    case XKB_COMPOSE_NOTHING: break;
  }
  return Composed::own;
}

// Text SDL would send: a control character (Return, Tab, Backspace) is a key, not text.
bool printable(const char* text) {
  const auto first = static_cast<unsigned char>(text[0]);
  return first >= 0x20 && first != 0x7F;
}

}  // namespace

xkb_compose_state* wlNewComposeState(xkb_context* context) {
  if (!tableTried) {
    tableTried = true;
    table = loadTable(context);
  }
  if (table == nullptr) return nullptr;
  return xkb_compose_state_new(table, XKB_COMPOSE_STATE_NO_FLAGS);
}

bool wlTypedText(xkb_state* state, xkb_compose_state* compose, uint32_t key, bool repeat,
                 char* text, size_t size) {
  text[0] = '\0';
  if (repeat && key == composedKey) {
    std::snprintf(text, size, "%s", composedText);
    return true;
  }
  if (!repeat) {
    const Composed composed = compose != nullptr
                                  ? feed(compose, xkb_state_key_get_one_sym(state, key), text, size)
                                  : Composed::own;
    if (key == composedKey) composedKey = XKB_KEYCODE_INVALID;
    if (composed == Composed::text && printable(text)) {
      composedKey = key;
      std::snprintf(composedText, sizeof composedText, "%s", text);
      return true;
    }
    if (composed != Composed::own) return false;
  }
  xkb_state_key_get_utf8(state, key, text, size);
  return printable(text);
}

void wlFreeCompose() {
  if (table != nullptr) xkb_compose_table_unref(table);
  table = nullptr;
  tableTried = false;
  composedKey = XKB_KEYCODE_INVALID;
}

}  // namespace platform
