#include "app/scale_option.h"

#include <cstring>

#include "platform/scale.h"

namespace {

// One digit 1..8 and nothing else: leading zeros, signs and spaces are mistakes too.
bool scaleValue(const char* text, int& scale) {
  if (text[0] < '0' + platform::minScale || text[0] > '0' + platform::maxScale || text[1] != 0)
    return false;
  scale = text[0] - '0';
  return true;
}

}  // namespace

bool parseScaleOption(int argc, const char* const* argv, int& scale, std::string& error) {
  scale = 0;
  for (int i = 1; i < argc; ++i) {
    const char* value = nullptr;
    if (std::strcmp(argv[i], "--scale") == 0) {
      if (i + 1 == argc) {
        error = "--scale needs a value from 1 to 8";
        return false;
      }
      value = argv[++i];
    } else if (std::strncmp(argv[i], "--scale=", 8) == 0) {
      value = argv[i] + 8;
    } else {
      continue;
    }
    if (!scaleValue(value, scale)) {
      error = std::string("--scale must be a whole number from 1 to 8, not \"") + value + "\"";
      return false;
    }
  }
  return true;
}
