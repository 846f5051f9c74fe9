#include "app/recording.h"

#include <cerrno>
#include <cstring>

#include "app/window_proc.h"
#include "frontend/high_score_table.h"
#include "frontend/score_file.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "screen/game_clock.h"

namespace {

using platform::Message;
using platform::MessageId;

constexpr char magic[8] = {'Q', 'B', 'X', '2', 'R', 'E', 'C', '\n'};
constexpr uint32_t version = 1;
constexpr uint32_t noScoreFile = 0xFFFFFFFFu;

// The input kinds of the file, apart from MessageId's numbers so that the file stays
// readable whatever becomes of the enumeration.
constexpr MessageId inputKinds[] = {
    MessageId::None,      MessageId::KeyDown,     MessageId::KeyUp,     MessageId::Char,
    MessageId::MouseMove, MessageId::LButtonDown, MessageId::LButtonUp, MessageId::FocusLost};

uint8_t kindOf(MessageId id) {
  for (uint8_t k = 1; k < std::size(inputKinds); ++k) {
    if (inputKinds[k] == id) return k;
  }
  return 0;
}

// The value an input carries: the mouse's position or the key's or character's code.
bool carriesPosition(MessageId id) {
  return id == MessageId::MouseMove || id == MessageId::LButtonDown || id == MessageId::LButtonUp;
}

// CRC-32 with the polynomial of zlib and PNG, so that a damaged byte anywhere shows.
uint32_t crc32(uint32_t crc, const uint8_t* data, size_t size) {
  static const auto table = [] {
    std::vector<uint32_t> t(256);
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Reads the file's fields in order; a read past the end marks the whole read as failed.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data(data), size(size) {}
  bool take(void* out, size_t n) {
    if (size - at < n) {
      short_ = true;
      return false;
    }
    std::memcpy(out, data + at, n);
    at += n;
    return true;
  }
  uint8_t u8() {
    uint8_t v = 0;
    take(&v, 1);
    return v;
  }
  uint32_t u32() {
    uint8_t b[4] = {};
    take(b, 4);
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
  }
  // A count of items of itemSize bytes each that the rest of the file can hold.
  bool count(uint32_t& n, size_t itemSize) {
    n = u32();
    if (short_ || n > (size - at) / itemSize) short_ = true;
    return !short_;
  }
  bool ticks(std::vector<uint32_t>& out) {
    uint32_t n = 0;
    if (!count(n, 4)) return false;
    out.resize(n);
    for (uint32_t& t : out) t = u32();
    return !short_;
  }
  bool shortRead() const { return short_; }
  size_t left() const { return size - at; }

 private:
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool short_ = false;
};

}  // namespace

bool parseRecording(const std::vector<uint8_t>& bytes, Recording& recording, std::string& problem) {
  recording = Recording{};
  if (bytes.size() < sizeof magic || std::memcmp(bytes.data(), magic, sizeof magic) != 0) {
    problem = "not a recording of this game";
    return false;
  }
  const auto stored = [&] {
    const uint8_t* b = bytes.data() + bytes.size() - 4;
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
  };
  if (bytes.size() < sizeof magic + 4 + 4) {
    problem = "the recording is cut short";
    return false;
  }
  Reader in(bytes.data(), bytes.size() - 4);
  uint8_t m[sizeof magic];
  in.take(m, sizeof magic);
  const uint32_t fileVersion = in.u32();
  if (fileVersion != version) {
    problem = "a recording of version " + std::to_string(fileVersion) + ", not " +
              std::to_string(version);
    return false;
  }
  if (crc32(0, bytes.data(), bytes.size() - 4) != stored()) {
    problem = "the recording is damaged or cut short (its checksum does not match)";
    return false;
  }
  const uint32_t scoreSize = in.u32();
  if (scoreSize != noScoreFile) {
    if (scoreSize > in.left()) {
      problem = "the recording's score file runs past its end";
      return false;
    }
    recording.hadScoreFile = true;
    recording.scoreFile.resize(scoreSize);
    in.take(recording.scoreFile.data(), scoreSize);
  }
  bool started = false, ended = false;
  while (!in.shortRead() && in.left() > 0 && !ended) {
    const uint8_t tag = in.u8();
    if (tag == 'S' && !started) {
      started = true;
      in.ticks(recording.startTicks);
    } else if (tag == 'F' && started) {
      RecordedFrame frame;
      uint32_t n = 0;
      if (!in.count(n, 5)) break;
      for (uint32_t i = 0; i < n; ++i) {
        const uint8_t kind = in.u8();
        const uint32_t value = in.u32();
        if (kind == 0 || kind >= std::size(inputKinds)) {
          problem = "an input of unknown kind " + std::to_string(kind);
          return false;
        }
        const MessageId id = inputKinds[kind];
        frame.inputs.push_back(carriesPosition(id) ? Message{id, 0, value} : Message{id, value, 0});
      }
      in.ticks(frame.ticks);
      const uint8_t window = in.u8();
      frame.minimised = (window & 1) != 0;
      frame.active = (window & 2) != 0;
      recording.frames.push_back(std::move(frame));
    } else if (tag == 'E' && started) {
      recording.exitCode = static_cast<int32_t>(in.u32());
      if (in.u8() != 0) {
        recording.lastFrame.resize(platform::frameBytes);
        in.take(recording.lastFrame.data(), recording.lastFrame.size());
      }
      ended = true;
    } else {
      problem = std::string("a record out of place (tag ") + std::to_string(tag) + ")";
      return false;
    }
  }
  if (in.shortRead() || !ended) {
    problem = "the recording is cut short";
    return false;
  }
  if (in.left() != 0) {
    problem = "the recording goes on after its end";
    return false;
  }
  return true;
}

bool readRecording(const char* path, Recording& recording, std::string& problem) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) {
    problem = std::string("cannot open ") + path + ": " + std::strerror(errno);
    return false;
  }
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + n);
  const bool readError = std::ferror(f) != 0;
  std::fclose(f);
  if (readError) {
    problem = std::string("cannot read ") + path;
    return false;
  }
  return parseRecording(bytes, recording, problem);
}

Recorder::~Recorder() {
  if (file != nullptr) std::fclose(file);
  observeGameTicks(nullptr, nullptr);
}

bool Recorder::open(const char* where, std::string& problem) {
  file = std::fopen(where, "wb");
  if (file == nullptr) {
    problem = std::string("cannot record to ") + where + ": " + std::strerror(errno);
    return false;
  }
  path = where;
  return true;
}

void Recorder::write(const void* data, size_t size) {
  crc = crc32(crc, static_cast<const uint8_t*>(data), size);
  if (std::fwrite(data, 1, size, file) != size) failed = true;
}

void Recorder::writeU32(uint32_t value) {
  const uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  write(b, 4);
}

void Recorder::writeTicks() {
  writeU32(static_cast<uint32_t>(ticks.size()));
  for (uint32_t t : ticks) writeU32(t);
  ticks.clear();
}

void Recorder::noteTick(void* recorder, uint32_t value) {
  static_cast<Recorder*>(recorder)->ticks.push_back(value);
}

void Recorder::begin() {
  write(magic, sizeof magic);
  writeU32(version);
  // Read as start-up reads it, never blocking on a FIFO: a file the game would not take
  // as a table is recorded as none, which the game reads the same way.
  uint8_t scores[scoreFileSize];
  if (platform::readWholeFile(scoreFileName, scores, sizeof scores)) {
    writeU32(static_cast<uint32_t>(sizeof scores));
    write(scores, sizeof scores);
  } else {
    writeU32(noScoreFile);
  }
  observeGameTicks(noteTick, this);
}

void Recorder::startDone() {
  const uint8_t tag = 'S';
  write(&tag, 1);
  writeTicks();
}

void Recorder::beginFrame() {
  lock.lock();
  inputs.swap(pending);
  pending.clear();
}

void Recorder::endFrame(bool minimised, bool active, bool shown, const uint8_t* frame) {
  const uint8_t tag = 'F';
  write(&tag, 1);
  writeU32(static_cast<uint32_t>(inputs.size()));
  for (const Message& input : inputs) {
    const uint8_t kind = kindOf(input.id);
    write(&kind, 1);
    writeU32(carriesPosition(input.id) ? input.lParam : input.wParam);
  }
  writeTicks();
  const uint8_t window = (minimised ? 1 : 0) | (active ? 2 : 0);
  write(&window, 1);
  if (shown) lastShown.assign(frame, frame + platform::frameBytes);
  lock.unlock();
  frameEnded.notify_all();
}

bool Recorder::deliver(InputMailbox& mailbox, const Message& input, bool mayWait) {
  std::unique_lock g(lock);
  for (;;) {
    if (deliverInput(mailbox, input, false)) {
      if (kindOf(input.id) != 0) pending.push_back(input);
      return true;
    }
    if (!mayWait) return false;
    // The queue is full: the next frame drains it.
    frameEnded.wait(g);
  }
}

bool Recorder::end(int exitCode, std::string& problem) {
  observeGameTicks(nullptr, nullptr);
  const uint8_t tag = 'E';
  write(&tag, 1);
  writeU32(static_cast<uint32_t>(exitCode));
  const uint8_t hasFrame = lastShown.empty() ? 0 : 1;
  write(&hasFrame, 1);
  write(lastShown.data(), lastShown.size());
  writeU32(crc);
  const bool closed = std::fclose(file) == 0;
  file = nullptr;
  if (failed || !closed) {
    problem = "cannot write the recording " + path;
    return false;
  }
  return true;
}
