// Recording a session for a bug report, and reading a recording back for a replay.
//
// A recording holds everything the game reads from outside while it runs: the score file
// at start-up, every reading of the game's clock (screen/game_clock.h, the seed's
// included), the input the mailbox took and the window's state as each frame read it. The
// recorder notes them at frame boundaries: while it records, the window procedure hands
// input to the mailbox only between frames (the recorder holds its lock around each
// frame), so the input a frame sees is exactly what came in since the frame before.
//
// The file, every number little-endian:
//   magic    8 bytes "QBX2REC\n"
//   version  u32, 1
//   scores   u32 length of the score file's bytes (0xFFFFFFFF: there was none the game
//            would read), the bytes; the recorder writes a whole table, a replay takes
//            anything up to one (an empty file among them)
//   then records, each a tag byte:
//   'S'      start-up: u32 n, n u32 clock readings
//   'F'      a frame: u32 n, n inputs (u8 kind: 1 KeyDown, 2 KeyUp, 3 Char, 4 MouseMove,
//            5 LButtonDown, 6 LButtonUp, 7 FocusLost; u32 its wParam, or lParam for the
//            mouse), u32 n, n u32 clock readings, u8 window (bit 0 minimised, bit 1 active)
//   'E'      the end, once: i32 exit code, u8 1 and the last frame shown (frameBytes, as
//            platform::present takes it) or u8 0 when none was shown
//   crc      u32 CRC-32 (as zlib's) of every byte before it; nothing follows
// Exactly one 'S' comes first and 'E' last.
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

// One frame as the game saw it.
struct RecordedFrame {
  std::vector<platform::Message> inputs;  // handed to the mailbox before the frame, in order
  std::vector<uint32_t> ticks;            // the clock's readings during the frame
  bool minimised = false;
  bool active = true;
};

// What a recording holds besides its frames, which RecordingReader hands out one at a time.
struct Recording {
  bool hadScoreFile = false;
  std::vector<uint8_t> scoreFile;  // at most scoreFileSize bytes; empty is a file of none
  std::vector<uint32_t> startTicks;
  size_t frameCount = 0;
  int exitCode = 0;
  std::vector<uint8_t> lastFrame;  // empty when no frame was shown
};

// The most that one record of a recording may hold: clock readings (a frame takes a few)
// and inputs (what came in between two frames). A session's length is the one thing a
// recording may grow with, and its frames are read one at a time, so that a replay's
// memory stays within a megabyte or so of the game's, whatever a file claims.
constexpr uint32_t maxRecordedTicks = 65536;
constexpr uint32_t maxRecordedInputs = 65536;

// Reads a recording for a replay in bounded memory (the replay tool, the tests and the
// fuzzer own one each). open checks the whole file first (its version, its checksum, then
// every record against the limits above) through a small buffer, keeping the Recording;
// nextFrame then hands out the frames in order. The file stays open until the reader goes.
class RecordingReader {
 public:
  RecordingReader() = default;
  ~RecordingReader();
  RecordingReader(const RecordingReader&) = delete;
  RecordingReader& operator=(const RecordingReader&) = delete;

  // Opens the recording at path; false with a one-line reason when it is not a whole,
  // undamaged recording of this version.
  bool open(const char* path, std::string& problem);
  // The same for a recording's bytes in memory, which must outlive the reader.
  bool open(const uint8_t* bytes, size_t size, std::string& problem);
  // Known once open succeeded.
  const Recording& recording() const { return recording_; }
  // The next frame, reusing frame's storage; false after the last one (problem empty) or
  // when the file no longer reads as it did when opened (problem says so).
  bool nextFrame(RecordedFrame& frame, std::string& problem);
  // Back to the first frame, for another replay; false as nextFrame.
  bool rewind(std::string& problem);

 private:
  bool check(std::string& problem);
  bool readHeader(std::string& problem);
  bool readFrame(RecordedFrame& frame, std::string& problem);
  bool readTicks(std::vector<uint32_t>& ticks, std::string& problem);
  bool seekStart();
  size_t read(void* out, size_t n);
  bool take(void* out, size_t n);
  uint8_t u8();
  uint32_t u32();
  void close();

  std::FILE* file_ = nullptr;
  std::vector<uint8_t> buffer_;  // the file's bytes from bufferAt_ to bufferEnd_ are next
  size_t bufferAt_ = 0;
  size_t bufferEnd_ = 0;
  const uint8_t* bytes_ = nullptr;  // or the recording in memory
  size_t size_ = 0;                 // the file's length, checksum included
  size_t at_ = 0;                   // the next byte read
  bool short_ = false;              // a read ran past the records
  size_t framesLeft_ = 0;
  Recording recording_;
};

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
