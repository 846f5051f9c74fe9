// Recording a session for a bug report (the file: app/recording_format.h; read back by
// app/recording_reader.h).
//
// A recording holds everything the game reads from outside while it runs: the score file
// at start-up, every reading of the game's clock (screen/game_clock.h, the seed's
// included), the input the mailbox took and the window's state as each frame read it. The
// recorder notes them at frame boundaries: while it records, the window procedure hands
// input to the mailbox only between frames (the recorder holds its lock around each
// frame), so the input a frame sees is exactly what came in since the frame before.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "app/window_proc.h"
#include "platform/messages.h"
#include "screen/input_mailbox.h"

// The live side: writes a recording while the program runs. main opens it, runProgram
// starts it and ends it around platform::runHost; the game's host functions and the window
// procedure call it while a GameSession's recorder points at it.
class Recorder {
 public:
  Recorder() = default;
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Creates the file (before main leaves the working directory); false with a reason.
  bool open(const char* path, std::string& problem);
  // Writes the header with the score file in the working directory as start-up will read
  // it (a file that is no table counts as none; the replay then starts without one), and
  // starts noting the game's clock. Called before the game starts.
  void begin();
  // Game thread: start-up is done (its clock readings make the start record).
  void startDone();
  // Game thread: around each frame. beginFrame takes the lock that keeps input out until
  // endFrame, which writes the frame with the window's state as the frame read it and
  // keeps a copy of the frame when it was shown.
  void beginFrame();
  void endFrame(bool minimised, bool active, bool shown, const uint8_t* frame);
  // Window thread: hands input to the mailbox between frames and notes it. With mayWait,
  // waits for a frame to drain a full queue (outside the lock); without, false.
  bool deliver(InputMailbox& mailbox, const platform::Message& input, bool mayWait);
  // The window procedure's way into the mailbox through deliver (runProgram gives it to the
  // recorded session).
  InputRoute inputRoute();
  // After the game ended: writes the end and the checksum, closes the file and stops
  // noting the clock; false with a reason when the file could not be written whole.
  bool end(int exitCode, std::string& problem);

 private:
  void write(const void* data, size_t size);
  void writeU32(uint32_t value);
  void writeTicks();
  static void noteTick(void* recorder, uint32_t ticks);

  std::FILE* file = nullptr;
  std::string path;
  uint32_t crc = 0;
  bool failed = false;
  // Guards pending; held by the game thread through each frame.
  std::mutex lock;
  std::condition_variable frameEnded;
  std::vector<platform::Message> pending;  // input since the last frame began
  std::vector<platform::Message> inputs;   // the running frame's input
  std::vector<uint32_t> ticks;             // clock readings since the last record
  std::vector<uint8_t> lastShown;
};
