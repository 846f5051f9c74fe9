// What the SDL platform's pump shows beyond window.h, for its own tests and benchmarks.
#pragma once

#include "platform/messages.h"

namespace platform {

// Hands out the next message without waiting, drawing frames and carrying out requests as
// their events come: false when nothing is queued and SDL has no event left. getMessage
// waits with it; the pump's tests drain it after each input they make.
bool pollMessage(Message& message);

}  // namespace platform
