// Draining the SDL platform's pump from a test, through its public interface only.
#pragma once

#include <vector>

#include "platform/messages.h"
#include "platform/window.h"

namespace sdltest {

// Hands out every message the pump has queued or SDL still holds, drawing frames and
// carrying out requests as their events come: a quit posted behind them ends the loop,
// since the pump hands a quit out only once nothing else is waiting.
inline std::vector<platform::Message> pumpQueued() {
  platform::postQuitMessage(0);
  std::vector<platform::Message> messages;
  platform::Message m;
  while (platform::getMessage(m)) messages.push_back(m);
  return messages;
}

}  // namespace sdltest
