// The messages a pump has made and not yet handed out: the window's own posts, handed out
// first, then the input translated from the system's events.
#pragma once

#include <deque>

#include "platform/messages.h"

namespace platform {

// Owned by each platform's pump, window thread only (the headless one guards it with its
// lock).
struct MessageQueue {
  // Translated from the system's events, in the order they came; pads append here too.
  std::deque<Message> input;
  // Posted by the window to itself (postMessage): handed out before any input, so the
  // repost of a double-click's second press comes before the release that followed it.
  std::deque<Message> posted;

  // Hands out the next posted message, else the next input; false when neither is waiting.
  bool take(Message& message);
  // Forgets both, for a pump that starts over.
  void clear();
  bool empty() const { return posted.empty() && input.empty(); }
};

}  // namespace platform
