#include "screen/input_mailbox.h"

#include <cstring>

#include "platform/messages.h"

void ManualResetEvent::set() {
  {
    std::lock_guard g(lock);
    isSet = true;
  }
  changed.notify_all();
}

void ManualResetEvent::reset() {
  std::lock_guard g(lock);
  isSet = false;
}

void ManualResetEvent::wait() {
  std::unique_lock g(lock);
  changed.wait(g, [this] { return isSet; });
}

InputMailbox::InputMailbox()
    : keyQueue(new uint8_t[keyCapacity]),
      keySnapshot(new uint8_t[keyCapacity]),
      charQueue(new uint8_t[charCapacity]),
      charSnapshot(new uint8_t[charCapacity]) {
  std::memset(keyIsUp, 1, sizeof keyIsUp);
  std::memset(keyHeld, 0, sizeof keyHeld);
}

InputMailbox::~InputMailbox() {
  delete[] keyQueue;
  delete[] keySnapshot;
  delete[] charQueue;
  delete[] charSnapshot;
}

bool InputMailbox::append(uint8_t* queue, uint32_t& count, uint32_t capacity, std::mutex& lock,
                          ManualResetEvent& drained, uint8_t entry, bool mayWait) {
  for (;;) {
    {
      std::lock_guard g(lock);
      if (count < capacity) {
        queue[count++] = entry;
        return true;
      }
      if (!mayWait) return false;
      // Reset under the lock: a drain between this check and the wait sets it again.
      drained.reset();
    }
    drained.wait();
  }
}

uint32_t InputMailbox::take(uint8_t* queue, uint8_t* snapshot, uint32_t& count, uint32_t capacity,
                            std::mutex& lock, ManualResetEvent& drained) {
  std::lock_guard g(lock);
  const uint32_t n = count;
  std::memcpy(snapshot, queue, n);
  if (count == capacity) drained.set();
  count = 0;
  return n;
}

bool InputMailbox::keyDown(uint8_t vk, bool mayWait) {
  if (keyIsUp[vk]) {
    if (!append(keyQueue, keyCount, keyCapacity, keyQueueLock, keyQueueDrained, vk, mayWait)) {
      return false;
    }
    keyIsUp[vk] = 0;
  }
  std::lock_guard g(keyHeldLock);
  keyHeld[vk] = 1;
  return true;
}

void InputMailbox::onKeyDown(uint8_t vk) { keyDown(vk, true); }

bool InputMailbox::tryKeyDown(uint8_t vk) { return keyDown(vk, false); }

void InputMailbox::onKeyUp(uint8_t vk) {
  {
    std::lock_guard g(keyHeldLock);
    keyHeld[vk] = 0;
  }
  keyIsUp[vk] = 1;
}

void InputMailbox::onChar(uint8_t ch) {
  append(charQueue, charCount, charCapacity, charQueueLock, charQueueDrained, ch, true);
}

bool InputMailbox::tryChar(uint8_t ch) {
  return append(charQueue, charCount, charCapacity, charQueueLock, charQueueDrained, ch, false);
}

void InputMailbox::onFocusLost() {
  std::lock_guard g(keyHeldLock);
  std::memset(keyHeld, 0, sizeof keyHeld);
}

void InputMailbox::onMouseMove(uint32_t lParam) {
  const int32_t x = platform::positionX(lParam);
  const int32_t y = platform::positionY(lParam);
  std::lock_guard g(moveLock);
  moveX = x;
  moveY = y;
  moved = true;
}

void InputMailbox::onButtonDown(uint32_t lParam) {
  const int32_t x = platform::positionX(lParam);
  const int32_t y = platform::positionY(lParam);
  std::lock_guard g(pressLock);
  pressX = x;
  pressY = y;
  pressed = true;
  buttonDown = true;
}

void InputMailbox::onButtonUp(uint32_t lParam) {
  const int32_t x = platform::positionX(lParam);
  const int32_t y = platform::positionY(lParam);
  std::lock_guard g(releaseLock);
  releaseX = x;
  releaseY = y;
  released = true;
  buttonDown = false;
}

uint32_t InputMailbox::takeKeys(const uint8_t*& keys) {
  keys = keySnapshot;
  return take(keyQueue, keySnapshot, keyCount, keyCapacity, keyQueueLock, keyQueueDrained);
}

uint32_t InputMailbox::takeChars(const uint8_t*& chars) {
  chars = charSnapshot;
  return take(charQueue, charSnapshot, charCount, charCapacity, charQueueLock, charQueueDrained);
}

bool InputMailbox::takeMouseMove(int32_t& x, int32_t& y) {
  std::lock_guard g(moveLock);
  x = moveX;
  y = moveY;
  const bool result = moved;
  moved = false;
  return result;
}

void InputMailbox::takeButtonEvents(bool& pressedOut, int32_t& pressXOut, int32_t& pressYOut,
                                    bool& releasedOut, int32_t& releaseXOut, int32_t& releaseYOut,
                                    bool& buttonDownOut) {
  std::lock_guard p(pressLock);
  std::lock_guard r(releaseLock);
  pressedOut = pressed;
  pressXOut = pressX;
  pressYOut = pressY;
  releasedOut = released;
  releaseXOut = releaseX;
  releaseYOut = releaseY;
  buttonDownOut = buttonDown;
  pressed = false;
  released = false;
}

void InputMailbox::discardMouseMove() {
  std::lock_guard g(moveLock);
  moved = false;
}

void InputMailbox::discardButtonEvents() {
  std::lock_guard p(pressLock);
  std::lock_guard r(releaseLock);
  pressed = false;
  released = false;
}

bool InputMailbox::isKeyDown(uint8_t vk) {
  std::lock_guard g(keyHeldLock);
  return keyHeld[vk] != 0;
}
