// The one channel of user input from the window thread to the game thread.
// The window procedure calls the writers (one per message); the screens' updates call
// the readers once per frame. Each channel has one writer thread and one reader thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

// A manual-reset event: stays set until reset, wakes every waiter when set.
class ManualResetEvent {
 public:
  explicit ManualResetEvent(bool initiallySet) : isSet(initiallySet) {}
  void set();
  void reset();
  void wait();

 private:
  std::mutex lock;
  std::condition_variable changed;
  bool isSet;
};

class InputMailbox {
 public:
  InputMailbox();
  ~InputMailbox();
  InputMailbox(const InputMailbox&) = delete;
  InputMailbox& operator=(const InputMailbox&) = delete;

  // Writers (window thread only).
  // Queues vk if it is a fresh press (not an auto-repeat); waits while the queue is full.
  void onKeyDown(uint8_t vk);
  void onKeyUp(uint8_t vk);
  // Queues a typed character, auto-repeats included; waits while the queue is full.
  void onChar(uint8_t ch);
  // As onKeyDown and onChar, but never waiting, for a host that runs the reader on the
  // same thread: false, with nothing changed, when the message needs room the queue
  // does not have now.
  bool tryKeyDown(uint8_t vk);
  bool tryChar(uint8_t ch);
  // The window lost the focus: no key is held any more (fresh-press state is kept).
  void onFocusLost();
  // Mouse writers take the message's packed position (x low 16 bits, y high, both signed).
  void onMouseMove(uint32_t lParam);
  void onButtonDown(uint32_t lParam);
  void onButtonUp(uint32_t lParam);

  // Readers (game thread only). The arrays handed out stay valid until the next call
  // of the same reader.
  uint32_t takeKeys(const uint8_t*& keys);
  uint32_t takeChars(const uint8_t*& chars);
  // The last pointer position; true when it moved since the last take.
  bool takeMouseMove(int32_t& x, int32_t& y);
  void takeButtonEvents(bool& pressed, int32_t& pressX, int32_t& pressY, bool& released,
                        int32_t& releaseX, int32_t& releaseY, bool& buttonDown);
  void discardMouseMove();
  void discardButtonEvents();
  bool isKeyDown(uint8_t vk);

  static constexpr uint32_t keyCapacity = 32;
  static constexpr uint32_t charCapacity = 64;

 private:
  // Adds entry to a queue; when it is full, waits for the reader to drain it (mayWait)
  // or returns false at once.
  bool append(uint8_t* queue, uint32_t& count, uint32_t capacity, std::mutex& lock,
              ManualResetEvent& drained, uint8_t entry, bool mayWait);
  bool keyDown(uint8_t vk, bool mayWait);
  uint32_t take(uint8_t* queue, uint8_t* snapshot, uint32_t& count, uint32_t capacity,
                std::mutex& lock, ManualResetEvent& drained);

  uint8_t* keyQueue;
  uint8_t* keySnapshot;
  uint32_t keyCount = 0;
  uint8_t keyIsUp[256];
  uint8_t keyHeld[256];
  uint8_t* charQueue;
  uint8_t* charSnapshot;
  uint32_t charCount = 0;
  int32_t moveX = 0, moveY = 0;
  bool moved = false;
  int32_t pressX = 0, pressY = 0;
  bool pressed = false;
  int32_t releaseX = 0, releaseY = 0;
  bool released = false;
  bool buttonDown = false;
  std::mutex keyQueueLock, keyHeldLock, charQueueLock, moveLock, pressLock, releaseLock;
  ManualResetEvent keyQueueDrained{true};
  ManualResetEvent charQueueDrained{true};
};
