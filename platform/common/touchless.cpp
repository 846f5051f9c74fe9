// setTouchUse for the platforms that read no touches (SDL, Windows, headless): the game
// tells them what touches stand for, and they have none to read.
#include "platform/platform.h"

namespace platform {

void setTouchUse(const TouchUse&) {}

}  // namespace platform
