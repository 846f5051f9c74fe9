// Reading a recorded session back for a replay (the file: app/recording_format.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/messages.h"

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
  bool checkVersion(std::string& problem);
  bool checkSum(std::string& problem);
  bool checkRecords(std::string& problem);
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
