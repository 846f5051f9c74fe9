#include "app/recording_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/recording_format.h"
#include "platform/platform.h"
#include "scores/score_file.h"

namespace {

using platform::Message;
using platform::MessageId;
using namespace recording;

// How much of a file the reader holds at a time.
constexpr size_t bufferBytes = 65536;

std::string number(size_t n) { return std::to_string(n); }

}  // namespace

RecordingReader::~RecordingReader() { close(); }

void RecordingReader::close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  bytes_ = nullptr;
  size_ = 0;
}

bool RecordingReader::open(const char* path, std::string& problem) {
  close();
  file_ = std::fopen(path, "rb");
  if (file_ == nullptr) {
    problem = std::string("cannot open ") + path + ": " + std::strerror(errno);
    return false;
  }
  if (check(problem)) return true;
  close();
  return false;
}

bool RecordingReader::open(const uint8_t* bytes, size_t size, std::string& problem) {
  close();
  bytes_ = bytes;
  size_ = size;
  if (check(problem)) return true;
  close();
  return false;
}

// A file is read through the reader's own buffer: the records' fields are a few bytes
// each, and a call into the C library for each would cost more than the replay itself.
size_t RecordingReader::read(void* out, size_t n) {
  auto* to = static_cast<uint8_t*>(out);
  size_t got = 0;
  if (file_ == nullptr) {
    got = std::min(n, size_ - at_);
    if (got > 0) std::memcpy(to, bytes_ + at_, got);
  }
  while (file_ != nullptr && got < n) {
    if (bufferAt_ == bufferEnd_) {
      buffer_.resize(bufferBytes);
      bufferAt_ = 0;
      bufferEnd_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
      if (bufferEnd_ == 0) break;
    }
    const size_t part = std::min(n - got, bufferEnd_ - bufferAt_);
    std::memcpy(to + got, buffer_.data() + bufferAt_, part);
    bufferAt_ += part;
    got += part;
  }
  at_ += got;
  return got;
}

bool RecordingReader::seekStart() {
  at_ = 0;
  short_ = false;
  bufferAt_ = bufferEnd_ = 0;
  return file_ == nullptr || std::fseek(file_, 0, SEEK_SET) == 0;
}

// A field of the records: a read into the checksum or past the end marks the whole read
// as failed.
bool RecordingReader::take(void* out, size_t n) {
  if (short_ || size_ - checksumBytes - at_ < n) {
    short_ = true;
    return false;
  }
  if (n == 0) return true;
  if (read(out, n) != n) short_ = true;
  return !short_;
}

uint8_t RecordingReader::u8() {
  uint8_t v = 0;
  take(&v, 1);
  return v;
}

uint32_t RecordingReader::u32() {
  uint8_t b[4] = {};
  take(b, 4);
  return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
}

bool RecordingReader::readTicks(std::vector<uint32_t>& ticks, std::string& problem) {
  const uint32_t n = u32();
  if (!short_ && n > maxRecordedTicks) {
    problem = "a record of " + number(n) + " clock readings, more than the " +
              number(maxRecordedTicks) + " a replay takes";
    return false;
  }
  if (short_ || n > (size_ - checksumBytes - at_) / 4) {
    short_ = true;
    return false;
  }
  ticks.resize(n);
  for (uint32_t& t : ticks) t = u32();
  return !short_;
}

bool RecordingReader::readFrame(RecordedFrame& frame, std::string& problem) {
  frame.inputs.clear();
  const uint32_t n = u32();
  if (!short_ && n > maxRecordedInputs) {
    problem = "a frame of " + number(n) + " inputs, more than the " + number(maxRecordedInputs) +
              " a replay takes";
    return false;
  }
  if (short_ || n > (size_ - checksumBytes - at_) / 5) {
    short_ = true;
    return false;
  }
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t kind = u8();
    const uint32_t value = u32();
    if (short_) return false;
    if (kind == 0 || kind >= inputKindCount) {
      problem = "an input of unknown kind " + number(kind);
      return false;
    }
    const MessageId id = inputKinds[kind];
    frame.inputs.push_back(carriesPosition(id) ? Message{id, 0, value} : Message{id, value, 0});
  }
  if (!readTicks(frame.ticks, problem)) return false;
  const uint8_t window = u8();
  frame.minimised = (window & 1) != 0;
  frame.active = (window & 2) != 0;
  return !short_;
}

// From the file's start to its first frame: the version, the score file and the start.
bool RecordingReader::readHeader(std::string& problem) {
  if (!seekStart()) {
    problem = "cannot read the recording again";
    return false;
  }
  uint8_t m[sizeof magic];
  take(m, sizeof magic);
  u32();
  Recording& r = recording_;
  const uint32_t scoreSize = u32();
  r.hadScoreFile = scoreSize != noScoreFile;
  r.scoreFile.clear();
  if (!short_ && r.hadScoreFile) {
    if (scoreSize > scoreFileSize) {
      problem = "the recording's score file has " + number(scoreSize) + " bytes, more than a " +
                "table's " + number(scoreFileSize);
      return false;
    }
    if (scoreSize > size_ - checksumBytes - at_) {
      problem = "the recording's score file runs past its end";
      return false;
    }
    r.scoreFile.resize(scoreSize);
    take(r.scoreFile.data(), scoreSize);
  }
  const uint8_t tag = u8();
  if (!short_ && tag != 'S') {
    problem = std::string("a record out of place (tag ") + number(tag) + ")";
    return false;
  }
  if (!readTicks(r.startTicks, problem) && !problem.empty()) return false;
  if (short_) {
    problem = "the recording is cut short";
    return false;
  }
  return true;
}

// Reads the file three times through: its version, its checksum over every byte, then
// every record, keeping only what comes before and after the frames.
bool RecordingReader::check(std::string& problem) {
  recording_ = Recording{};
  framesLeft_ = 0;
  return checkVersion(problem) && checkSum(problem) && readHeader(problem) &&
         checkRecords(problem) && rewind(problem);
}

bool RecordingReader::checkVersion(std::string& problem) {
  seekStart();
  uint8_t head[sizeof magic + 4] = {};
  const size_t headBytes = read(head, sizeof head);
  if (headBytes < sizeof magic || std::memcmp(head, magic, sizeof magic) != 0) {
    problem = "not a recording of this game";
    return false;
  }
  const uint32_t fileVersion = headBytes < sizeof head ? 0
                                                       : head[8] | head[9] << 8 | head[10] << 16 |
                                                             static_cast<uint32_t>(head[11]) << 24;
  if (headBytes == sizeof head && fileVersion != version) {
    problem = "a recording of version " + number(fileVersion) + ", not " + number(version);
    return false;
  }
  return true;
}

// The checksum is the last four bytes: every byte is summed once the four after it came.
bool RecordingReader::checkSum(std::string& problem) {
  seekStart();
  uint8_t buffer[4096 + checksumBytes];
  size_t held = 0;
  uint32_t crc = 0;
  for (;;) {
    const size_t got = read(buffer + held, sizeof buffer - held);
    if (got == 0) break;
    held += got;
    if (held > checksumBytes) {
      crc = crc32(crc, buffer, held - checksumBytes);
      std::memmove(buffer, buffer + held - checksumBytes, checksumBytes);
      held = checksumBytes;
    }
  }
  if (file_ != nullptr && std::ferror(file_) != 0) {
    problem = "cannot read the recording";
    return false;
  }
  size_ = at_;
  if (size_ < sizeof magic + 4 + 4 + checksumBytes) {
    problem = "the recording is cut short";
    return false;
  }
  const uint32_t stored = buffer[0] | buffer[1] << 8 | buffer[2] << 16 |
                          static_cast<uint32_t>(buffer[3]) << 24;
  if (crc != stored) {
    problem = "the recording is damaged or cut short (its checksum does not match)";
    return false;
  }
  return true;
}

// After the header: every frame against the limits, then the end and nothing after it.
bool RecordingReader::checkRecords(std::string& problem) {
  RecordedFrame frame;
  bool ended = false;
  while (!ended) {
    const uint8_t tag = u8();
    if (short_) break;
    if (tag == 'F') {
      if (!readFrame(frame, problem)) break;
      ++recording_.frameCount;
    } else if (tag == 'E') {
      recording_.exitCode = static_cast<int32_t>(u32());
      if (u8() != 0) {
        recording_.lastFrame.resize(platform::frameBytes);
        take(recording_.lastFrame.data(), recording_.lastFrame.size());
      }
      ended = !short_;
    } else {
      problem = std::string("a record out of place (tag ") + number(tag) + ")";
      return false;
    }
  }
  if (!problem.empty()) return false;
  if (short_ || !ended) {
    problem = "the recording is cut short";
    return false;
  }
  if (at_ != size_ - checksumBytes) {
    problem = "the recording goes on after its end";
    return false;
  }
  return true;
}

bool RecordingReader::rewind(std::string& problem) {
  framesLeft_ = 0;
  const bool hadScoreFile = recording_.hadScoreFile;
  const std::vector<uint8_t> scoreFile = recording_.scoreFile;
  const std::vector<uint32_t> startTicks = recording_.startTicks;
  if (!readHeader(problem)) return false;
  if (recording_.hadScoreFile != hadScoreFile || recording_.scoreFile != scoreFile ||
      recording_.startTicks != startTicks) {
    problem = "the recording changed while it was read";
    return false;
  }
  framesLeft_ = recording_.frameCount;
  return true;
}

bool RecordingReader::nextFrame(RecordedFrame& frame, std::string& problem) {
  if (framesLeft_ == 0) return false;
  --framesLeft_;
  if (u8() == 'F' && readFrame(frame, problem)) return true;
  framesLeft_ = 0;
  problem = "the recording changed while it was read";
  return false;
}
