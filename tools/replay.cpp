// Replays a session recorded with "quobex2 --record FILE" on the headless platform, for a
// bug report: the game runs again with the recorded score file, clock, input and window
// states, and leaves in OUTPUT_DIRECTORY
//   last-frame.png      the last frame the replay showed (320x240)
//   recorded-frame.png  the last frame the recorded game showed, kept in the recording
//   hiscores            the score file the replay left, when it left one
// Exit status: 0 when the replay followed the recording and ended on the recorded frame,
// 1 when the recording is refused (one line on stderr; also a record larger than a replay
// takes, see app/recording_reader.h), 3 when the replay went elsewhere.
// Usage: replay RECORDING OUTPUT_DIRECTORY
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/recording_reader.h"
#include "imaging/image.h"
#include "platform/platform.h"
#include "tools/replayer.h"

namespace {

namespace fs = std::filesystem;

// The frame is B, G, R with its bottom row first; a saved picture is R, G, B bottom-up,
// which is also the Image layout, so only the channels swap.
bool saveFrame(const std::vector<uint8_t>& frame, const fs::path& path) {
  Image picture(platform::frameWidth, platform::frameHeight, 3, nullptr);
  for (size_t i = 0; i < static_cast<size_t>(platform::frameBytes); i += 3) {
    picture.samples()[i] = frame[i + 2];
    picture.samples()[i + 1] = frame[i + 1];
    picture.samples()[i + 2] = frame[i];
  }
  return picture.save(path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s RECORDING OUTPUT_DIRECTORY\n", argv[0]);
    return 2;
  }
  // The recording is checked whole before the game starts, then read a frame at a time.
  RecordingReader reader;
  std::string problem;
  if (!reader.open(argv[1], problem)) {
    std::fprintf(stderr, "replay: %s: %s\n", argv[1], problem.c_str());
    return 1;
  }
  const fs::path out = fs::absolute(argv[2]);
  fs::create_directories(out);
  // The game reads and writes "hiscores" in its working directory: a fresh one.
  char pattern[] = "/tmp/quobex2-replay.XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::perror("replay: mkdtemp");
    return 1;
  }
  ReplayOutcome outcome;
  const bool followed = replayRecording(reader, pattern, outcome, problem);
  const Recording& recording = reader.recording();
  fs::remove(out / "hiscores");
  if (outcome.hasScoreFile) fs::copy_file(fs::path(pattern) / "hiscores", out / "hiscores");
  fs::remove_all(pattern);
  bool written = true;
  if (!outcome.lastFrame.empty()) written = saveFrame(outcome.lastFrame, out / "last-frame.png");
  if (!recording.lastFrame.empty()) {
    written = saveFrame(recording.lastFrame, out / "recorded-frame.png") && written;
  }
  if (!written) {
    std::fprintf(stderr, "replay: cannot write the pictures to %s\n", out.c_str());
    return 1;
  }
  if (!followed) {
    std::fprintf(stderr, "replay: %s\n", problem.c_str());
    return outcome.unreadable ? 1 : 3;
  }
  const bool same = outcome.lastFrame == recording.lastFrame;
  std::printf("replayed %d frames (exit code %d); the last frame %s the recorded one\n",
              outcome.frames, recording.exitCode, same ? "matches" : "DIFFERS from");
  return same ? 0 : 3;
}
