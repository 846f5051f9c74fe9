// Key messages as comparable text ("down 37", "up 37", "char 13"), for the tests of the
// pads' keys here and of the SDL pump's pads (tests/sdl/).
#pragma once

#include <string>
#include <vector>

#include "platform/messages.h"

namespace keytext {

// Each message as text; other kinds than the key messages read "other".
template <typename Messages>
std::vector<std::string> describe(const Messages& messages) {
  using platform::MessageId;
  std::vector<std::string> out;
  for (const platform::Message& m : messages) {
    const char* kind = m.id == MessageId::KeyDown ? "down "
                       : m.id == MessageId::KeyUp ? "up "
                       : m.id == MessageId::Char  ? "char "
                                                  : "other ";
    out.push_back(kind + std::to_string(m.wParam));
  }
  return out;
}

// The text of one key going down or up, or of a typed character.
inline std::string down(int key) { return "down " + std::to_string(key); }
inline std::string up(int key) { return "up " + std::to_string(key); }
inline std::string typed(int ch) { return "char " + std::to_string(ch); }

}  // namespace keytext
