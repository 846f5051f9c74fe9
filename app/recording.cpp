#include "app/recording.h"

#include <cerrno>
#include <cstring>

#include "app/recording_format.h"
#include "app/window_proc.h"
#include "frontend/high_score_table.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "scores/score_file.h"
#include "screen/game_clock.h"

using platform::Message;
using namespace recording;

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
  if (size == 0) return;  // an empty vector's data() may be null, which fwrite must not get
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

InputRoute Recorder::inputRoute() {
  InputRoute route;
  route.deliver = [](void* via, InputMailbox& mailbox, const platform::Message& input,
                     bool mayWait) {
    return static_cast<Recorder*>(via)->deliver(mailbox, input, mayWait);
  };
  route.via = this;
  return route;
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
