// Writes a recording from its parts, as app/recording_format.h lays the file out, with zlib's
// CRC-32 as the checksum: the replay tests make recordings the recorder never writes (an
// empty score file, records beyond what a replay takes, a session of millions of frames)
// and change real ones. Straight to a file, a little at a time, so that a test making a
// recording of tens of megabytes stays small itself.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/recording_reader.h"
#include "platform/platform.h"

// One recording being written; the test calls the parts in the file's order.
class RecordingWriter {
 public:
  explicit RecordingWriter(const std::filesystem::path& path)
      : file_(std::fopen(path.c_str(), "wb")) {}
  ~RecordingWriter() {
    if (file_ != nullptr) std::fclose(file_);
  }
  RecordingWriter(const RecordingWriter&) = delete;
  RecordingWriter& operator=(const RecordingWriter&) = delete;

  void bytes(const void* data, size_t size) {
    const auto* b = static_cast<const uint8_t*>(data);
    buffer_.insert(buffer_.end(), b, b + size);
    if (buffer_.size() >= 1 << 16) flush();
  }
  void u8(uint8_t v) { bytes(&v, 1); }
  void u32(uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    bytes(b, 4);
  }
  // The magic and version; the score file and the start record as recording holds them.
  void header(const Recording& recording) {
    bytes("QBX2REC\n", 8);
    u32(1);
    if (recording.hadScoreFile) {
      u32(static_cast<uint32_t>(recording.scoreFile.size()));
      bytes(recording.scoreFile.data(), recording.scoreFile.size());
    } else {
      u32(0xFFFFFFFFu);
    }
    u8('S');
    ticks(recording.startTicks);
  }
  void ticks(const std::vector<uint32_t>& readings) {
    u32(static_cast<uint32_t>(readings.size()));
    for (uint32_t t : readings) u32(t);
  }
  void frame(const RecordedFrame& frame) {
    u8('F');
    u32(static_cast<uint32_t>(frame.inputs.size()));
    for (const platform::Message& input : frame.inputs) {
      u8(kindOf(input.id));
      const bool position = input.id == platform::MessageId::MouseMove ||
                            input.id == platform::MessageId::LButtonDown ||
                            input.id == platform::MessageId::LButtonUp;
      u32(position ? input.lParam : input.wParam);
    }
    ticks(frame.ticks);
    u8((frame.minimised ? 1 : 0) | (frame.active ? 2 : 0));
  }
  // The same frame count times, encoded once (a frame of less than 64 KiB, which the
  // buffer holds whole).
  void repeatFrame(const RecordedFrame& repeated, size_t count) {
    if (count == 0) return;
    flush();
    frame(repeated);
    const std::vector<uint8_t> encoded = buffer_;
    for (size_t n = 1; n < count; ++n) bytes(encoded.data(), encoded.size());
  }
  // The end record as recording holds it, and the checksum.
  void end(const Recording& recording) {
    u8('E');
    u32(static_cast<uint32_t>(recording.exitCode));
    u8(recording.lastFrame.empty() ? 0 : 1);
    bytes(recording.lastFrame.data(), recording.lastFrame.size());
    flush();
    const uint32_t sum = crc_;
    u32(sum);
    flush();
  }

 private:
  static uint8_t kindOf(platform::MessageId id) {
    using platform::MessageId;
    const MessageId kinds[] = {MessageId::KeyDown,   MessageId::KeyUp,       MessageId::Char,
                               MessageId::MouseMove, MessageId::LButtonDown, MessageId::LButtonUp,
                               MessageId::FocusLost};
    for (uint8_t k = 0; k < std::size(kinds); ++k) {
      if (kinds[k] == id) return k + 1;
    }
    return 0;
  }
  void flush() {
    if (buffer_.empty()) return;
    crc_ = static_cast<uint32_t>(crc32(crc_, buffer_.data(), static_cast<uInt>(buffer_.size())));
    std::fwrite(buffer_.data(), 1, buffer_.size(), file_);
    buffer_.clear();
  }

  std::FILE* file_;
  std::vector<uint8_t> buffer_;
  uint32_t crc_ = 0;
};

// A file's bytes, for the tests that change a recording in memory.
inline std::vector<uint8_t> readFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
