// The input mailbox between the window thread (writers) and the game thread (readers),
// driven with real threads where blocking and concurrency matter.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/messages.h"
#include "screen/input_mailbox.h"

namespace {

using platform::packPosition;

// Copies out what a queue reader hands over, so the test can keep it past the next take.
std::vector<uint8_t> takeKeys(InputMailbox& mailbox) {
  const uint8_t* keys = nullptr;
  const uint32_t n = mailbox.takeKeys(keys);
  return std::vector<uint8_t>(keys, keys + n);
}

// The character counterpart of takeKeys.
std::vector<uint8_t> takeChars(InputMailbox& mailbox) {
  const uint8_t* chars = nullptr;
  const uint32_t n = mailbox.takeChars(chars);
  return std::vector<uint8_t>(chars, chars + n);
}

TEST(InputMailbox, AutoRepeatQueuesOnePressButEveryCharacter) {
  InputMailbox mailbox;
  // A held key: one press and two auto-repeats, each followed by its character.
  for (int i = 0; i < 3; ++i) {
    mailbox.onKeyDown('A');
    mailbox.onChar('a');
    EXPECT_TRUE(mailbox.isKeyDown('A'));
  }
  mailbox.onKeyUp('A');
  EXPECT_FALSE(mailbox.isKeyDown('A'));
  mailbox.onKeyDown('A');  // a new press after the release is fresh again

  EXPECT_EQ(takeKeys(mailbox), (std::vector<uint8_t>{'A', 'A'}));
  EXPECT_EQ(takeChars(mailbox), (std::vector<uint8_t>{'a', 'a', 'a'}));
}

TEST(InputMailbox, KeyReleasedWhileUnfocusedNeedsOnePressBeforeItQueuesAgain) {
  InputMailbox mailbox;
  mailbox.onKeyDown(platform::vk::Left);
  mailbox.onChar('x');
  mailbox.onFocusLost();
  // Only the held table is cleared: what was queued stays queued.
  EXPECT_FALSE(mailbox.isKeyDown(platform::vk::Left));
  EXPECT_EQ(takeKeys(mailbox), (std::vector<uint8_t>{platform::vk::Left}));
  EXPECT_EQ(takeChars(mailbox), (std::vector<uint8_t>{'x'}));

  // The key went up in another window, so no key-up arrived. Its next press looks like an
  // auto-repeat: held again, but not queued. The press after a key-up is queued.
  mailbox.onKeyDown(platform::vk::Left);
  EXPECT_TRUE(mailbox.isKeyDown(platform::vk::Left));
  EXPECT_TRUE(takeKeys(mailbox).empty());
  mailbox.onKeyUp(platform::vk::Left);
  mailbox.onKeyDown(platform::vk::Left);
  EXPECT_EQ(takeKeys(mailbox), (std::vector<uint8_t>{platform::vk::Left}));
}

TEST(InputMailbox, FocusLossLeavesOtherKeysFresh) {
  InputMailbox mailbox;
  mailbox.onKeyDown(platform::vk::Up);
  mailbox.onKeyUp(platform::vk::Up);
  mailbox.onFocusLost();
  // A key that was up when the focus went stays a fresh press.
  mailbox.onKeyDown(platform::vk::Up);
  EXPECT_EQ(takeKeys(mailbox), (std::vector<uint8_t>{platform::vk::Up, platform::vk::Up}));
}

TEST(InputMailbox, SecondTakeWithoutInputIsEmpty) {
  InputMailbox mailbox;
  mailbox.onKeyDown(platform::vk::Return);
  mailbox.onChar(13);
  EXPECT_EQ(takeKeys(mailbox).size(), 1u);
  EXPECT_EQ(takeChars(mailbox).size(), 1u);
  const uint8_t* keys = nullptr;
  const uint8_t* chars = nullptr;
  EXPECT_EQ(mailbox.takeKeys(keys), 0u);
  EXPECT_EQ(mailbox.takeChars(chars), 0u);
}

// One bounded queue of the mailbox, as the blocking test drives it.
struct QueueCase {
  std::string name;
  uint32_t capacity;
  // Writes entry number i (distinct, fresh entries for i = 0..capacity).
  std::function<void(InputMailbox&, uint32_t)> write;
  std::function<std::vector<uint8_t>(InputMailbox&)> take;
  std::function<uint8_t(uint32_t)> entry;
};

TEST(InputMailbox, FullQueueBlocksTheWriterUntilTheReaderDrains) {
  const QueueCase cases[] = {
      {"keys", InputMailbox::keyCapacity,
       [](InputMailbox& m, uint32_t i) { m.onKeyDown(static_cast<uint8_t>(0x30 + i)); }, takeKeys,
       [](uint32_t i) { return static_cast<uint8_t>(0x30 + i); }},
      {"chars", InputMailbox::charCapacity,
       [](InputMailbox& m, uint32_t i) { m.onChar(static_cast<uint8_t>(100 + i)); }, takeChars,
       [](uint32_t i) { return static_cast<uint8_t>(100 + i); }},
  };
  for (const QueueCase& c : cases) {
    SCOPED_TRACE(c.name);
    InputMailbox mailbox;
    std::atomic<bool> filled{false};
    std::atomic<bool> lastReturned{false};
    std::thread writer([&] {
      for (uint32_t i = 0; i < c.capacity; ++i) c.write(mailbox, i);
      filled = true;
      c.write(mailbox, c.capacity);
      lastReturned = true;
    });
    while (!filled) std::this_thread::yield();
    // Sanity check only: the extra entry must still be waiting. The decisive checks are
    // on the contents below, which hold however the threads are scheduled.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(lastReturned);

    std::vector<uint8_t> expected;
    for (uint32_t i = 0; i < c.capacity; ++i) expected.push_back(c.entry(i));
    EXPECT_EQ(c.take(mailbox), expected);
    writer.join();
    EXPECT_EQ(c.take(mailbox), std::vector<uint8_t>{c.entry(c.capacity)});
  }
}

TEST(InputMailbox, AFullQueueRefusesAWriterThatMayNotWaitAndChangesNothing) {
  InputMailbox mailbox;
  for (uint32_t i = 0; i < InputMailbox::keyCapacity; ++i) {
    ASSERT_TRUE(mailbox.tryKeyDown(static_cast<uint8_t>(0x30 + i)));
  }
  for (uint32_t i = 0; i < InputMailbox::charCapacity; ++i) {
    ASSERT_TRUE(mailbox.tryChar(static_cast<uint8_t>(100 + i)));
  }
  EXPECT_FALSE(mailbox.tryKeyDown(platform::vk::Up));
  EXPECT_FALSE(mailbox.isKeyDown(platform::vk::Up)) << "a refused press is not held";
  EXPECT_FALSE(mailbox.tryChar('x'));
  // An auto-repeat of a held key needs no room, so it is taken even now.
  EXPECT_TRUE(mailbox.tryKeyDown(0x30));
  EXPECT_EQ(takeKeys(mailbox).size(), InputMailbox::keyCapacity);
  EXPECT_EQ(takeChars(mailbox).size(), InputMailbox::charCapacity);
  // The refused press was not marked as pressed: handed in again, it is a fresh press.
  EXPECT_TRUE(mailbox.tryKeyDown(platform::vk::Up));
  EXPECT_TRUE(mailbox.tryChar('x'));
  EXPECT_EQ(takeKeys(mailbox), std::vector<uint8_t>{platform::vk::Up});
  EXPECT_EQ(takeChars(mailbox), std::vector<uint8_t>{'x'});
  EXPECT_TRUE(mailbox.isKeyDown(platform::vk::Up));
}

// One step a mouse test takes between two reads.
struct MouseStep {
  enum Kind { Move, Press, Release, DiscardMove, DiscardButtons } kind;
  int x = 0, y = 0;
};

// What takeMouseMove and takeButtonEvents report.
struct MouseReport {
  bool moved;
  int32_t x, y;
  bool pressed;
  int32_t pressX, pressY;
  bool released;
  int32_t releaseX, releaseY;
  bool buttonDown;
  bool operator==(const MouseReport&) const = default;
};

std::ostream& operator<<(std::ostream& out, const MouseReport& r) {
  return out << "moved " << r.moved << " (" << r.x << "," << r.y << ") pressed " << r.pressed
             << " (" << r.pressX << "," << r.pressY << ") released " << r.released << " ("
             << r.releaseX << "," << r.releaseY << ") down " << r.buttonDown;
}

MouseReport readMouse(InputMailbox& mailbox) {
  MouseReport r{};
  r.moved = mailbox.takeMouseMove(r.x, r.y);
  mailbox.takeButtonEvents(r.pressed, r.pressX, r.pressY, r.released, r.releaseX, r.releaseY,
                           r.buttonDown);
  return r;
}

void apply(InputMailbox& mailbox, const MouseStep& step) {
  const uint32_t lParam = packPosition(step.x, step.y);
  switch (step.kind) {
    case MouseStep::Move: mailbox.onMouseMove(lParam); break;
    case MouseStep::Press: mailbox.onButtonDown(lParam); break;
    case MouseStep::Release: mailbox.onButtonUp(lParam); break;
    case MouseStep::DiscardMove: mailbox.discardMouseMove(); break;
    case MouseStep::DiscardButtons: mailbox.discardButtonEvents(); break;
  }
}

TEST(InputMailbox, MouseChannelsReportTheLastPositionAndFlags) {
  using S = MouseStep;
  struct Case {
    std::string name;
    std::vector<MouseStep> steps;
    MouseReport expected;
  };
  const Case cases[] = {
      {"several moves give the last position once",
       {{S::Move, 10, 20}, {S::Move, 30, 40}, {S::Move, 319, 239}},
       {true, 319, 239, false, 0, 0, false, 0, 0, false}},
      {"press then release report both, button up",
       {{S::Press, 5, 6}, {S::Release, 7, 8}},
       {false, 0, 0, true, 5, 6, true, 7, 8, false}},
      {"two presses report the second",
       {{S::Press, 1, 2}, {S::Release, 1, 2}, {S::Press, 3, 4}},
       {false, 0, 0, true, 3, 4, true, 1, 2, true}},
      {"negative coordinates decode as signed 16-bit",
       {{S::Move, -1, -32768}, {S::Press, -20, 5}, {S::Release, 32767, -1}},
       {true, -1, -32768, true, -20, 5, true, 32767, -1, false}},
      {"discards clear the flags, not the positions",
       {{S::Move, 50, 60}, {S::Press, 70, 80}, {S::DiscardMove}, {S::DiscardButtons}},
       {false, 50, 60, false, 70, 80, false, 0, 0, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputMailbox mailbox;
    for (const MouseStep& step : c.steps) apply(mailbox, step);
    EXPECT_EQ(readMouse(mailbox), c.expected);
    // A second read reports no new event; positions and the button state persist (a
    // window drag keeps its release, so the button stays down until the next release).
    MouseReport again = c.expected;
    again.moved = again.pressed = again.released = false;
    EXPECT_EQ(readMouse(mailbox), again);
  }
}

// The window thread's side of the stress test: a reproducible mix of every kind of
// message, and what the game thread must receive from it.
struct Script {
  std::vector<std::function<void(InputMailbox&)>> messages;
  std::vector<uint8_t> keys;
  std::vector<uint8_t> chars;
  int lastMove = -1;
  MouseStep lastRelease{MouseStep::Release, 0, 0};
};

Script makeScript(size_t messageCount) {
  Script s;
  std::mt19937 random(20240611);
  bool held[256] = {};
  bool buttonDown = false;
  int moves = 0;
  while (s.messages.size() < messageCount) {
    const uint32_t kind = random() % 65;
    if (kind == 64) {
      // A burst longer than both queues, so the window thread has to wait for drains.
      for (int i = 0; i < 80; ++i) {
        const uint8_t vk = static_cast<uint8_t>(0x30 + i % 10);
        const uint8_t ch = static_cast<uint8_t>(random());
        if (!held[vk]) s.keys.push_back(vk);
        s.chars.push_back(ch);
        s.messages.push_back([vk, ch](InputMailbox& m) {
          m.onKeyDown(vk);
          m.onChar(ch);
          m.onKeyUp(vk);
        });
      }
    } else if ((kind & 7) < 3) {
      // A key from a small set, so that presses, auto-repeats and releases interleave.
      const uint8_t vk = static_cast<uint8_t>(0x41 + random() % 6);
      if (held[vk] && (kind & 7) == 0) {
        s.messages.push_back([vk](InputMailbox& m) { m.onKeyUp(vk); });
        held[vk] = false;
      } else {
        if (!held[vk]) s.keys.push_back(vk);
        held[vk] = true;
        s.messages.push_back([vk](InputMailbox& m) { m.onKeyDown(vk); });
      }
    } else if ((kind & 7) < 5) {
      const uint8_t ch = static_cast<uint8_t>(random());
      s.chars.push_back(ch);
      s.messages.push_back([ch](InputMailbox& m) { m.onChar(ch); });
    } else if ((kind & 7) < 7) {
      // Positions count up, so the reader can tell that it never sees an older one.
      const int n = moves++;
      s.lastMove = n;
      s.messages.push_back([n](InputMailbox& m) { m.onMouseMove(packPosition(n, -n)); });
    } else {
      const int x = static_cast<int>(random() % 320), y = static_cast<int>(random() % 240);
      if (buttonDown) {
        s.lastRelease = {MouseStep::Release, x, y};
        s.messages.push_back([x, y](InputMailbox& m) { m.onButtonUp(packPosition(x, y)); });
      } else {
        s.messages.push_back([x, y](InputMailbox& m) { m.onButtonDown(packPosition(x, y)); });
      }
      buttonDown = !buttonDown;
    }
  }
  // End with every key and the button up, so the final state is known.
  for (int vk = 0; vk < 256; ++vk) {
    if (held[vk]) s.messages.push_back([vk](InputMailbox& m) { m.onKeyUp(vk); });
  }
  if (buttonDown) {
    s.lastRelease = {MouseStep::Release, 1, 2};
    s.messages.push_back([](InputMailbox& m) { m.onButtonUp(packPosition(1, 2)); });
  }
  return s;
}

TEST(InputMailbox, ConcurrentReaderReceivesEveryKeyAndCharacterInOrder) {
  const Script script = makeScript(120000);
  InputMailbox mailbox;
  std::atomic<bool> writerDone{false};
  std::thread windowThread([&] {
    for (const auto& message : script.messages) message(mailbox);
    writerDone = true;
  });

  std::vector<uint8_t> keys, chars;
  int lastX = -1;
  bool movesInOrder = true;
  MouseReport mouse{};
  auto drain = [&] {
    const std::vector<uint8_t> k = takeKeys(mailbox);
    keys.insert(keys.end(), k.begin(), k.end());
    const std::vector<uint8_t> c = takeChars(mailbox);
    chars.insert(chars.end(), c.begin(), c.end());
    mouse = readMouse(mailbox);
    if (mouse.moved) {
      movesInOrder = movesInOrder && mouse.x > lastX && mouse.y == -mouse.x;
      lastX = mouse.x;
    }
    mailbox.isKeyDown('A');
  };
  while (!writerDone) drain();
  windowThread.join();
  drain();

  EXPECT_EQ(keys.size(), script.keys.size());
  EXPECT_TRUE(keys == script.keys);
  EXPECT_EQ(chars.size(), script.chars.size());
  EXPECT_TRUE(chars == script.chars);
  EXPECT_TRUE(movesInOrder);
  EXPECT_EQ(lastX, script.lastMove);
  EXPECT_EQ(mouse.releaseX, script.lastRelease.x);
  EXPECT_EQ(mouse.releaseY, script.lastRelease.y);
  EXPECT_FALSE(mouse.buttonDown);
  for (int vk = 0; vk < 256; ++vk) EXPECT_FALSE(mailbox.isKeyDown(static_cast<uint8_t>(vk)));
}

}  // namespace
