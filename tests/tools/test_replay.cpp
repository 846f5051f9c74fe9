// Recording a session and replaying it: a scripted game on the headless platform, recorded
// as the desktop game records one, replays twice to the same frames and the same
// "hiscores" bytes as the session itself; damaged or cut recordings are refused, every
// score file a recording may hold replays, and the replay tool reads recordings of tens of
// megabytes in the memory of a short one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/frame_loop.h"
#include "app/recording.h"
#include "app/recording_reader.h"
#include "app/window_proc.h"
#include "platform/common/threaded_host.h"
#include "platform/headless/headless.h"
#include "recording_writer.h"
#include "scores/score_file.h"
#include "tests/score_saves.h"
#include "tests/temp_directory.h"
#include "tools/replayer.h"

namespace {

namespace fs = std::filesystem;
namespace headless = platform::headless;
using platform::Message;
using platform::MessageId;

std::vector<uint8_t> readAll(const fs::path& path) { return readFileBytes(path); }

// A session played through the headless platform's steps with a recorder attached, as
// runProgram attaches one: what it showed and saved, and its recording.
class RecordedSession : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = fs::current_path();
    directory = makeTempDirectory("quobex2-replay.");
    fs::create_directories(directory / "game");
    fs::current_path(directory / "game");
    headless::reset();
    headless::setTicks(987654);
  }
  void TearDown() override {
    inputMailbox = nullptr;
    fs::current_path(previous);
    fs::remove_all(directory);
  }

  // Opens session.rec and hands the game's input to the recorder, as the platform does
  // when recording is asked for.
  void beginRecording() {
    std::string problem;
    ASSERT_TRUE(recorder.open((directory / "session.rec").c_str(), problem)) << problem;
    recorder.begin();
    inputMailbox = &session.mailbox;
    session.recorder = &recorder;
    session.input = recorder.inputRoute();
  }
  // Starts the recorded game; the score file in the working directory is as the test
  // left it.
  void start() {
    ASSERT_NO_FATAL_FAILURE(beginRecording());
    host = gameHost(session);
    headless::startHost(host);
  }
  void press(uint8_t vk) {
    headless::injectMessage(Message{MessageId::KeyDown, vk, 0});
    headless::injectMessage(Message{MessageId::KeyUp, vk, 0});
  }
  // Runs frames with the queued messages handed in before each; false once Quit came.
  bool frames(int count) {
    for (int i = 0; i < count; ++i) {
      int exitCode = 0;
      const bool going = headless::deliverMessages(host, exitCode);
      headless::stepFrame(host);
      hashes.push_back(frameHash(session.frame.get()));
      if (!going) return false;
    }
    return true;
  }
  // Ends the game and the recording, and opens the recording.
  void end() {
    host.finish(host.context);
    std::string problem;
    ASSERT_TRUE(recorder.end(0, problem)) << problem;
    lastFrame = headless::lastFrame();
    ASSERT_TRUE(reader.open((directory / "session.rec").c_str(), problem)) << problem;
  }
  // Every frame of the open recording, in order.
  std::vector<RecordedFrame> readFrames() {
    std::vector<RecordedFrame> frames;
    std::string problem;
    EXPECT_TRUE(reader.rewind(problem)) << problem;
    RecordedFrame frame;
    while (reader.nextFrame(frame, problem)) frames.push_back(frame);
    EXPECT_EQ(problem, "");
    return frames;
  }

  fs::path previous, directory;
  Recorder recorder;
  GameSession session;
  platform::Host host;
  std::vector<uint64_t> hashes;
  std::vector<uint8_t> lastFrame;
  RecordingReader reader;
};

TEST_F(RecordedSession, AGameToAHighScoreReplaysTwiceToTheSameFramesAndScores) {
  // A table whose level 5 the game will enter: low scores in every place.
  HighScoreEntry entries[scoreEntryCount] = {};
  for (int place = 0; place < 5; ++place) entries[4 * 5 + place].score = 50 - 10 * place;
  ASSERT_TRUE(writeScoreFile(entries, "hiscores"));
  const std::vector<uint8_t> before = readAll("hiscores");
  start();
  ASSERT_TRUE(frames(5));
  headless::injectMessage(Message{MessageId::MouseMove, 0, platform::packPosition(200, 220)});
  ASSERT_TRUE(frames(3));
  press(platform::vk::Return);
  ASSERT_TRUE(frames(3));
  // Drops, with a while in another window's shadow and a minimised one in between.
  for (int drop = 0; drop < 200 && !session.world.game->gameOver; ++drop) {
    if (drop == 3) headless::setActive(false);
    if (drop == 5) headless::setActive(true);
    if (drop == 7) headless::setMinimised(true);
    if (drop == 8) headless::setMinimised(false);
    press(drop % 5 == 2 ? platform::vk::Up : platform::vk::Down);
    ASSERT_TRUE(frames(25));
  }
  ASSERT_TRUE(session.world.game->gameOver);
  press(platform::vk::Return);
  ASSERT_TRUE(frames(10));
  for (char c : std::string("Rec")) {
    headless::injectMessage(Message{MessageId::Char, static_cast<uint8_t>(c), 0});
  }
  ASSERT_TRUE(frames(5));
  press(platform::vk::Return);
  ASSERT_TRUE(frames(10));
  press(platform::vk::Space);
  ASSERT_TRUE(frames(10));
  press(platform::vk::Up);
  press(platform::vk::Return);
  EXPECT_FALSE(frames(10)) << "Quit from the menu ends the session";
  end();
  const std::vector<uint8_t> saved = readAll("hiscores");
  ASSERT_NE(saved, before) << "the name was saved";

  EXPECT_EQ(reader.recording().frameCount, hashes.size());
  EXPECT_EQ(reader.recording().lastFrame, lastFrame);
  for (const char* run : {"first", "second"}) {
    SCOPED_TRACE(run);
    ReplayOutcome outcome;
    std::string problem;
    std::vector<uint64_t> replayed;
    ASSERT_TRUE(replayRecording(reader, directory / run, outcome, problem, &replayed)) << problem;
    EXPECT_EQ(replayed, hashes) << "a frame differs";
    EXPECT_EQ(outcome.lastFrame, lastFrame);
    EXPECT_TRUE(outcome.hasScoreFile);
    EXPECT_EQ(outcome.scoreFile, saved);
  }
}

// The desktop platforms' two threads, recorded while input keeps coming in the middle
// of the game: the recorder keeps it out of the frames, so the replay ends the same.
TEST_F(RecordedSession, TwoThreadsAreRecordedExactly) {
  ASSERT_NO_FATAL_FAILURE(beginRecording());
  press(platform::vk::Return);
  int exitCode = -1;
  std::thread window([&] { exitCode = platform::common::runThreadedHost(gameHost(session)); });
  // Input in bursts larger than the mailbox holds, and singly, while frames run.
  const uint8_t keys[] = {platform::vk::Left, platform::vk::Up, platform::vk::Right,
                          platform::vk::Down};
  for (int burst = 0; burst < 30; ++burst) {
    for (int i = 0; i < (burst % 3 == 0 ? 40 : 1); ++i) {
      press(keys[(burst + i) % 4]);
      headless::injectMessage(Message{MessageId::Char, static_cast<uint32_t>('a' + i % 26), 0});
      headless::injectMessage(
          Message{MessageId::MouseMove, 0, platform::packPosition(burst * 7 + i, 100)});
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  // Input that comes after the last frame reaches no frame and is not recorded: let the
  // frames take it all before the close.
  while (headless::queuedMessages() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const size_t framesNow = headless::sleeps().size();
  while (headless::sleeps().size() < framesNow + 20) std::this_thread::yield();
  headless::injectMessage(Message{MessageId::Close, 0, 0});
  window.join();
  EXPECT_EQ(exitCode, 0);
  std::string problem;
  ASSERT_TRUE(recorder.end(exitCode, problem)) << problem;
  ASSERT_TRUE(reader.open((directory / "session.rec").c_str(), problem)) << problem;
  size_t inputs = 0;
  for (const RecordedFrame& frame : readFrames()) inputs += frame.inputs.size();
  EXPECT_EQ(inputs, 2 + 10 * 40 * 4 + 20 * 4) << "every input, once";

  ReplayOutcome outcome;
  ASSERT_TRUE(replayRecording(reader, directory / "replay", outcome, problem)) << problem;
  EXPECT_EQ(outcome.frames, static_cast<int>(reader.recording().frameCount));
  EXPECT_EQ(outcome.lastFrame, reader.recording().lastFrame);
}

TEST_F(RecordedSession, AReplayThatGoesElsewhereSaysSo) {
  start();
  ASSERT_TRUE(frames(3));
  end();
  // The recorded frames with one more clock reading in the second.
  std::string problem;
  ASSERT_TRUE(reader.rewind(problem)) << problem;
  size_t index = 0;
  const NextRecordedFrame changed = [&](RecordedFrame& frame, std::string& why) {
    if (!reader.nextFrame(frame, why)) return false;
    if (index++ == 1) frame.ticks.push_back(5);
    return true;
  };
  ReplayOutcome outcome;
  EXPECT_FALSE(
      replayRecording(reader.recording(), changed, directory / "replay", outcome, problem));
  EXPECT_EQ(problem, "the game did not follow the recording: frame 2 read the clock differently");
}

TEST_F(RecordedSession, DamagedOrCutRecordingsAreRefusedWithAReason) {
  start();
  press(platform::vk::Down);
  ASSERT_TRUE(frames(4));
  end();
  const std::vector<uint8_t> whole = readAll(directory / "session.rec");
  RecordingReader parsed;
  std::string problem;
  ASSERT_TRUE(parsed.open(whole.data(), whole.size(), problem)) << problem;
  EXPECT_EQ(parsed.recording().frameCount, 4u);
  EXPECT_EQ(readFrames().at(0).inputs.size(), 2u);
  // Cut anywhere: every length through the header and the frames, then through the
  // last frame's picture in steps, and just short of the end.
  std::vector<size_t> lengths;
  for (size_t length = 0; length < 400; ++length) lengths.push_back(length);
  for (size_t length = 400; length < whole.size(); length += 4999) lengths.push_back(length);
  for (size_t back = 1; back <= 8; ++back) lengths.push_back(whole.size() - back);
  for (size_t length : lengths) {
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + length);
    problem.clear();
    ASSERT_FALSE(parsed.open(cut.data(), cut.size(), problem)) << length;
    EXPECT_FALSE(problem.empty());
    EXPECT_EQ(problem.find('\n'), std::string::npos);
  }
  for (size_t at = 0; at < whole.size(); at += at < 400 ? 7 : 4999) {
    std::vector<uint8_t> damaged = whole;
    damaged[at] ^= 0x20;
    ASSERT_FALSE(parsed.open(damaged.data(), damaged.size(), problem)) << at;
  }
  std::vector<uint8_t> longer = whole;
  longer.push_back(0);
  EXPECT_FALSE(parsed.open(longer.data(), longer.size(), problem));
  std::vector<uint8_t> later = whole;
  later[8] = 2;
  EXPECT_FALSE(parsed.open(later.data(), later.size(), problem));
  EXPECT_EQ(problem, "a recording of version 2, not 1");
  EXPECT_FALSE(parsed.open((directory / "absent.rec").c_str(), problem));
  EXPECT_NE(problem.find("cannot open"), std::string::npos) << problem;
}

// Every score file a recording may hold replays as the game reads it: none, an empty one
// (the recorder never writes it, but a replay must take it), one cut short, a whole table.
// One longer than a table is refused.
TEST_F(RecordedSession, EveryScoreFileARecordingMayHoldReplays) {
  start();
  ASSERT_TRUE(frames(3));
  end();
  const Recording session = reader.recording();
  const std::vector<RecordedFrame> recorded = readFrames();
  HighScoreEntry entries[scoreEntryCount] = {};
  entries[7].score = 1234;
  ASSERT_TRUE(writeScoreFile(entries, (directory / "table").c_str()));
  const std::vector<uint8_t> table = readAll(directory / "table");
  ASSERT_EQ(table.size(), scoreFileSize);
  struct Case {
    const char* name;
    bool hadScoreFile;
    std::vector<uint8_t> scoreFile;
    const char* refusal;  // nullptr: replays
  };
  std::vector<uint8_t> longer = table;
  longer.push_back(0);
  const Case cases[] = {
      {"none", false, {}, nullptr},
      {"empty", true, {}, nullptr},
      {"cut short", true, std::vector<uint8_t>(table.begin(), table.begin() + 700), nullptr},
      {"a table", true, table, nullptr},
      {"longer than a table", true, longer,
       "the recording's score file has 1501 bytes, more than a table's 1500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recording changed = session;
    changed.hadScoreFile = c.hadScoreFile;
    changed.scoreFile = c.scoreFile;
    const fs::path path = directory / (std::string(c.name) + ".rec");
    {
      RecordingWriter out(path);
      out.header(changed);
      for (const RecordedFrame& frame : recorded) out.frame(frame);
      out.end(changed);
    }
    RecordingReader changedReader;
    std::string problem;
    if (c.refusal != nullptr) {
      EXPECT_FALSE(changedReader.open(path.c_str(), problem));
      EXPECT_EQ(problem, c.refusal);
      continue;
    }
    ASSERT_TRUE(changedReader.open(path.c_str(), problem)) << problem;
    EXPECT_EQ(changedReader.recording().hadScoreFile, c.hadScoreFile);
    EXPECT_EQ(changedReader.recording().scoreFile, c.scoreFile);
    // The same from memory, as the fuzzer reads it.
    const std::vector<uint8_t> bytes = readAll(path);
    RecordingReader fromMemory;
    ASSERT_TRUE(fromMemory.open(bytes.data(), bytes.size(), problem)) << problem;
    EXPECT_EQ(fromMemory.recording().scoreFile, c.scoreFile);
    ReplayOutcome outcome;
    ASSERT_TRUE(replayRecording(changedReader, directory / "replay", outcome, problem)) << problem;
    EXPECT_EQ(outcome.frames, 3);
    // Nothing was entered: the game leaves the file as it found it.
    EXPECT_EQ(outcome.hasScoreFile, c.hadScoreFile);
    EXPECT_EQ(outcome.scoreFile, c.scoreFile);
  }
}

// A record holding more than a replay takes is refused with its reason when the recording
// is opened, before any frame runs; one holding just the most is taken.
TEST_F(RecordedSession, RecordsBeyondWhatAReplayTakesAreRefused) {
  start();
  ASSERT_TRUE(frames(2));
  end();
  const Recording session = reader.recording();
  const std::vector<RecordedFrame> recorded = readFrames();
  RecordedFrame inputs = recorded[0];
  inputs.inputs.assign(maxRecordedInputs, Message{MessageId::MouseMove, 0, 0});
  RecordedFrame ticks = recorded[0];
  ticks.ticks.assign(maxRecordedTicks, 1);
  struct Case {
    const char* name;
    size_t moreStartTicks;  // readings added to the start's
    RecordedFrame frame;    // put before the recorded frames
    size_t moreFrameTicks;  // readings added to that frame
    size_t moreInputs;      // inputs added to that frame
    const char* refusal;    // nullptr: taken
  };
  const Case cases[] = {
      {"the most inputs", 0, inputs, 0, 0, nullptr},
      {"one input more", 0, inputs, 0, 1,
       "a frame of 65537 inputs, more than the 65536 a replay takes"},
      {"the most readings", 0, ticks, 0, 0, nullptr},
      {"one reading more", 0, ticks, 1, 0,
       "a record of 65537 clock readings, more than the 65536 a replay takes"},
      {"a start of one reading more", maxRecordedTicks + 1 - session.startTicks.size(), recorded[0],
       0, 0, "a record of 65537 clock readings, more than the 65536 a replay takes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recording changed = session;
    changed.startTicks.resize(changed.startTicks.size() + c.moreStartTicks, 1);
    RecordedFrame first = c.frame;
    first.ticks.resize(first.ticks.size() + c.moreFrameTicks, 1);
    first.inputs.resize(first.inputs.size() + c.moreInputs, Message{MessageId::MouseMove, 0, 0});
    const fs::path path = directory / "changed.rec";
    {
      RecordingWriter out(path);
      out.header(changed);
      out.frame(first);
      for (const RecordedFrame& frame : recorded) out.frame(frame);
      out.end(changed);
    }
    RecordingReader changedReader;
    std::string problem;
    EXPECT_EQ(changedReader.open(path.c_str(), problem), c.refusal == nullptr) << problem;
    EXPECT_EQ(problem, c.refusal != nullptr ? c.refusal : "");
  }
}

// The replay tool run as a player runs it, in a process of its own: its status, its
// stderr and its peak resident memory (the kernel's high-water mark, from wait4).
struct ToolRun {
  int status = -1;
  long peakKb = 0;
  std::string errors;
};

ToolRun runReplayTool(const fs::path& recording, const fs::path& out) {
  ToolRun run;
  fs::create_directories(out);
  const std::string tool = QUOBEX_REPLAY_TOOL;
  const std::string recordingPath = recording.string(), outPath = out.string();
  const std::string errorsPath = (out / "stderr").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  char* argv[] = {const_cast<char*>(tool.c_str()), const_cast<char*>(recordingPath.c_str()),
                  const_cast<char*>(outPath.c_str()), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.peakKb = usage.ru_maxrss;
  const std::vector<uint8_t> errors = readAll(errorsPath);
  run.errors.assign(errors.begin(), errors.end());
  return run;
}

// Recordings of 40 MB, replayed or refused by the replay tool in no more than 24 MB above
// its peak for the short session they were made from (reading a recording whole once took
// 14 times its size). The kernel counts a process's peak from before its exec, when it
// still shared this test's memory: the test writes its recordings a little at a time so
// that its own peak stays below the tool's, and a count that includes it can only be
// larger, never hide the tool's.
TEST_F(RecordedSession, FortyMegabyteRecordingsTakeTheMemoryOfAShortOne) {
  start();
  ASSERT_TRUE(frames(3));
  headless::setMinimised(true);
  ASSERT_TRUE(frames(3));
  end();
  const Recording session = reader.recording();
  const std::vector<RecordedFrame> recorded = readFrames();
  const ToolRun shortRun = runReplayTool(directory / "session.rec", directory / "short");
  ASSERT_EQ(shortRun.status, 0) << shortRun.errors;
  ASSERT_GT(shortRun.peakKb, 0);

  constexpr size_t size = 40 << 20;
  constexpr long boundKb = 24 << 10;
  // A session left minimised for hours with the pointer going to and fro over it: the last
  // frame, with the clock standing still and the pointer's moves to one corner, again until
  // the file is 40 MB; the game takes each the same way.
  const fs::path longSession = directory / "long.rec";
  {
    RecordingWriter out(longSession);
    out.header(session);
    for (const RecordedFrame& frame : recorded) out.frame(frame);
    RecordedFrame idle = recorded.back();
    idle.inputs.assign(64, Message{MessageId::MouseMove, 0, platform::packPosition(2, 2)});
    const size_t frameBytes = 10 + 4 * idle.ticks.size() + 5 * idle.inputs.size();
    out.repeatFrame(idle, size / frameBytes);
    out.end(session);
  }
  // A score file of 40 MB.
  const fs::path bigScores = directory / "scores.rec";
  {
    RecordingWriter out(bigScores);
    out.bytes("QBX2REC\n", 8);
    out.u32(1);
    out.u32(size);
    const std::vector<uint8_t> chunk(1 << 16, 0x5A);
    for (size_t n = 0; n < size; n += chunk.size()) out.bytes(chunk.data(), chunk.size());
    out.u8('S');
    out.ticks(session.startTicks);
    out.end(session);
  }
  // A frame that claims 8 million inputs and holds them.
  const fs::path bigFrame = directory / "inputs.rec";
  {
    RecordingWriter out(bigFrame);
    out.header(session);
    out.u8('F');
    out.u32(size / 5);
    std::vector<uint8_t> moves;  // pointer moves to (0, 0), 8192 at a time
    for (int n = 0; n < 8192; ++n) moves.insert(moves.end(), {4, 0, 0, 0, 0});
    for (size_t n = 0; n < size / 5; n += 8192) out.bytes(moves.data(), moves.size());
    out.ticks(recorded[0].ticks);
    out.u8(2);
    out.end(session);
  }
  struct Case {
    const char* name;
    fs::path recording;
    int status;
    const char* errors;
  };
  const Case cases[] = {
      {"a long session", longSession, 0, ""},
      {"a score file of 40 MB", bigScores, 1,
       "the recording's score file has 41943040 bytes, more than a table's 1500"},
      {"a frame of 8 million inputs", bigFrame, 1,
       "a frame of 8388608 inputs, more than the 65536 a replay takes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GE(fs::file_size(c.recording), size);
    const ToolRun run = runReplayTool(c.recording, directory / "out");
    EXPECT_EQ(run.status, c.status) << run.errors;
    EXPECT_NE(run.errors.find(c.errors), std::string::npos) << run.errors;
    EXPECT_LE(run.peakKb, shortRun.peakKb + boundKb)
        << "the tool's peak: " << run.peakKb << " KiB, for the short session " << shortRun.peakKb
        << " KiB";
    fs::remove(c.recording);
  }
}

}  // namespace
