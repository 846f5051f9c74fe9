#include "tools/replayer.h"

#include <fstream>
#include <iterator>

#include "app/frame_loop.h"
#include "app/window_proc.h"
#include "platform/headless/headless.h"
#include "screen/game_clock.h"

namespace {

namespace fs = std::filesystem;
namespace headless = platform::headless;

// The clock readings of one step, handed out in order; reading past them is noted.
struct TickScript {
  const std::vector<uint32_t>* ticks = nullptr;
  size_t next = 0;
  bool overrun = false;

  void load(const std::vector<uint32_t>& step) {
    ticks = &step;
    next = 0;
  }
  bool usedUp() const { return !overrun && next == ticks->size(); }
  static uint32_t read(void* context) {
    TickScript& s = *static_cast<TickScript*>(context);
    if (s.next < s.ticks->size()) return (*s.ticks)[s.next++];
    s.overrun = true;
    return s.ticks->empty() ? 0 : s.ticks->back();
  }
};

std::vector<uint8_t> readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Restores the working directory, the clock and the mailbox however the replay ends.
struct ReplayScope {
  fs::path previous = fs::current_path();
  ~ReplayScope() {
    replayGameTicks(nullptr, nullptr);
    inputMailbox = nullptr;
    fs::current_path(previous);
  }
};

}  // namespace

uint64_t frameHash(const uint8_t* frame) {
  uint64_t hash = 14695981039346656037ull;
  for (int i = 0; i < platform::frameBytes; ++i) hash = (hash ^ frame[i]) * 1099511628211ull;
  return hash;
}

bool replayRecording(const Recording& recording, const NextRecordedFrame& nextFrame,
                     const fs::path& directory, ReplayOutcome& outcome, std::string& problem,
                     std::vector<uint64_t>* frameHashes) {
  outcome = ReplayOutcome{};
  if (frameHashes != nullptr) frameHashes->clear();
  ReplayScope scope;
  fs::create_directories(directory);
  fs::current_path(directory);
  fs::remove("hiscores");
  if (recording.hadScoreFile) {
    std::ofstream out("hiscores", std::ios::binary);
    if (!recording.scoreFile.empty()) {
      out.write(reinterpret_cast<const char*>(recording.scoreFile.data()),
                static_cast<std::streamsize>(recording.scoreFile.size()));
    }
  }

  headless::reset();
  GameSession session;
  inputMailbox = &session.mailbox;
  TickScript script;
  replayGameTicks(TickScript::read, &script);
  const platform::Host host = gameHost(session);

  script.load(recording.startTicks);
  headless::startHost(host);
  bool followed = script.usedUp();
  if (!followed) problem = "start-up read the clock differently";
  // One frame's storage for the whole replay.
  RecordedFrame frame;
  std::string unreadable;
  for (size_t f = 0; followed && nextFrame(frame, unreadable); ++f) {
    for (const platform::Message& input : frame.inputs) {
      if (!deliverInput(session.mailbox, input, false)) {
        problem = "frame " + std::to_string(f + 1) + ": the mailbox had no room for the input";
        followed = false;
        break;
      }
    }
    if (!followed) break;
    headless::setMinimised(frame.minimised);
    headless::setActive(frame.active);
    script.load(frame.ticks);
    // The frame alone, without the headless platform's sleep: the recording is the clock,
    // and the platform's list of sleeps would grow with every frame.
    host.frame(host.context);
    ++outcome.frames;
    if (frameHashes != nullptr) frameHashes->push_back(frameHash(session.frame.get()));
    if (!script.usedUp()) {
      problem = "frame " + std::to_string(f + 1) + " read the clock differently";
      followed = false;
    }
  }
  host.finish(host.context);

  outcome.lastFrame = headless::lastFrame();
  outcome.hasScoreFile = fs::exists("hiscores");
  if (outcome.hasScoreFile) outcome.scoreFile = readAll("hiscores");
  if (!unreadable.empty()) {
    outcome.unreadable = true;
    problem = unreadable;
    return false;
  }
  if (!followed) problem = "the game did not follow the recording: " + problem;
  return followed;
}

bool replayRecording(RecordingReader& reader, const fs::path& directory, ReplayOutcome& outcome,
                     std::string& problem, std::vector<uint64_t>* frameHashes) {
  if (!reader.rewind(problem)) {
    outcome = ReplayOutcome{};
    outcome.unreadable = true;
    return false;
  }
  return replayRecording(
      reader.recording(),
      [&reader](RecordedFrame& frame, std::string& why) { return reader.nextFrame(frame, why); },
      directory, outcome, problem, frameHashes);
}
