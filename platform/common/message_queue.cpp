#include "platform/common/message_queue.h"

namespace platform {

bool MessageQueue::take(Message& message) {
  std::deque<Message>& queue = !posted.empty() ? posted : input;
  if (queue.empty()) return false;
  message = queue.front();
  queue.pop_front();
  return true;
}

void MessageQueue::clear() {
  input.clear();
  posted.clear();
}

}  // namespace platform
