// libFuzzer target for the reader of recordings (app/recording_reader.h), as the replay tool opens
// them. Every input is read twice:
// - as it is, from memory and from a file, which must agree on taking it (and on the
//   reason when they refuse it);
// - with its last four bytes made the checksum of the rest, so that the reader must judge
//   the records themselves (without this, mutated inputs almost never carry a valid
//   checksum and the fuzzer never gets past it).
// An accepted recording must hand out exactly the frames it counted, each within the
// limits of one record, and the same again after a rewind.
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/recording_reader.h"
#include "platform/platform.h"
#include "scores/score_file.h"

namespace {

// One private directory per fuzzing process, removed at exit, below $TMPDIR (or /tmp).
struct Scratch {
  Scratch() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") +
                          "/quobex-fuzz-recording-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    dir = pattern;
  }
  ~Scratch() {
    std::remove((dir + "/input").c_str());
    ::rmdir(dir.c_str());
  }
  std::string dir;
};

const std::string& scratchDir() {
  static const Scratch scratch;
  return scratch.dir;
}

// Every frame of an accepted recording, twice: their number as counted, each within the
// limits, the same frames both times.
void readFrames(RecordingReader& reader) {
  const Recording& recording = reader.recording();
  if (recording.scoreFile.size() > scoreFileSize) std::abort();
  if (!recording.hadScoreFile && !recording.scoreFile.empty()) std::abort();
  if (recording.startTicks.size() > maxRecordedTicks) std::abort();
  if (!recording.lastFrame.empty() && recording.lastFrame.size() != platform::frameBytes) {
    std::abort();
  }
  std::vector<size_t> firstSizes;
  for (int pass = 0; pass < 2; ++pass) {
    std::string problem;
    if (pass == 1 && !reader.rewind(problem)) std::abort();
    RecordedFrame frame;
    size_t frames = 0;
    while (reader.nextFrame(frame, problem)) {
      if (frame.inputs.size() > maxRecordedInputs || frame.ticks.size() > maxRecordedTicks) {
        std::abort();
      }
      const size_t sizes = frame.inputs.size() << 20 | frame.ticks.size();
      if (pass == 0) {
        firstSizes.push_back(sizes);
      } else if (frames >= firstSizes.size() || firstSizes[frames] != sizes) {
        std::abort();
      }
      ++frames;
    }
    if (!problem.empty() || frames != recording.frameCount) std::abort();
  }
}

// Opens the bytes from memory and from a file: the same verdict, the same reason.
void readBoth(const uint8_t* data, size_t size) {
  RecordingReader fromMemory;
  std::string memoryProblem;
  const bool memoryTook = fromMemory.open(data, size, memoryProblem);

  const std::string path = scratchDir() + "/input";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
  RecordingReader fromFile;
  std::string fileProblem;
  const bool fileTook = fromFile.open(path.c_str(), fileProblem);

  if (memoryTook != fileTook || memoryProblem != fileProblem) std::abort();
  if (!memoryTook) {
    if (memoryProblem.empty() || memoryProblem.find('\n') != std::string::npos) std::abort();
    return;
  }
  if (fromFile.recording().frameCount != fromMemory.recording().frameCount) std::abort();
  readFrames(fromMemory);
  readFrames(fromFile);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  readBoth(data, size);
  if (size < 4) return 0;
  std::vector<uint8_t> mended(data, data + size);
  const uLong crc = crc32(0, mended.data(), static_cast<uInt>(size - 4));
  for (int i = 0; i < 4; ++i) mended[size - 4 + i] = static_cast<uint8_t>(crc >> (8 * i));
  readBoth(mended.data(), mended.size());
  return 0;
}
