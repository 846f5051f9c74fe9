// Recording a session and replaying it: a scripted game on the headless platform, recorded
// as the desktop game records one, replays twice to the same frames and the same
// "hiscores" bytes as the session itself; damaged or cut recordings are refused.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/frame_loop.h"
#include "app/recording.h"
#include "app/window_proc.h"
#include "frontend/score_file.h"
#include "platform/common/threaded_host.h"
#include "platform/headless/headless.h"
#include "tests/temp_directory.h"
#include "tools/replayer.h"

namespace {

namespace fs = std::filesystem;
namespace headless = platform::headless;
using platform::Message;
using platform::MessageId;

std::vector<uint8_t> readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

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
    inputRecorder = nullptr;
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
    inputRecorder = &recorder;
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
  // Ends the game and the recording, and reads the recording back.
  void end() {
    host.finish(host.context);
    std::string problem;
    ASSERT_TRUE(recorder.end(0, problem)) << problem;
    inputRecorder = nullptr;
    lastFrame = headless::lastFrame();
    ASSERT_TRUE(readRecording((directory / "session.rec").c_str(), recording, problem)) << problem;
  }

  fs::path previous, directory;
  Recorder recorder;
  GameSession session;
  platform::Host host;
  std::vector<uint64_t> hashes;
  std::vector<uint8_t> lastFrame;
  Recording recording;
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

  EXPECT_EQ(recording.frames.size(), hashes.size());
  EXPECT_EQ(recording.lastFrame, lastFrame);
  for (const char* run : {"first", "second"}) {
    SCOPED_TRACE(run);
    ReplayOutcome outcome;
    std::string problem;
    ASSERT_TRUE(replayRecording(recording, directory / run, outcome, problem)) << problem;
    EXPECT_EQ(outcome.frameHashes, hashes) << "a frame differs";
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
  inputRecorder = nullptr;
  ASSERT_TRUE(readRecording((directory / "session.rec").c_str(), recording, problem)) << problem;
  size_t inputs = 0;
  for (const RecordedFrame& frame : recording.frames) inputs += frame.inputs.size();
  EXPECT_EQ(inputs, 2 + 10 * 40 * 4 + 20 * 4) << "every input, once";

  ReplayOutcome outcome;
  ASSERT_TRUE(replayRecording(recording, directory / "replay", outcome, problem)) << problem;
  EXPECT_EQ(outcome.frames, static_cast<int>(recording.frames.size()));
  EXPECT_EQ(outcome.lastFrame, recording.lastFrame);
}

TEST_F(RecordedSession, AReplayThatGoesElsewhereSaysSo) {
  start();
  ASSERT_TRUE(frames(3));
  end();
  Recording changed = recording;
  changed.frames[1].ticks.push_back(5);
  ReplayOutcome outcome;
  std::string problem;
  EXPECT_FALSE(replayRecording(changed, directory / "replay", outcome, problem));
  EXPECT_EQ(problem, "the game did not follow the recording: frame 2 read the clock differently");
}

TEST_F(RecordedSession, DamagedOrCutRecordingsAreRefusedWithAReason) {
  start();
  press(platform::vk::Down);
  ASSERT_TRUE(frames(4));
  end();
  const std::vector<uint8_t> whole = readAll(directory / "session.rec");
  Recording parsed;
  std::string problem;
  ASSERT_TRUE(parseRecording(whole, parsed, problem)) << problem;
  EXPECT_EQ(parsed.frames.size(), 4u);
  EXPECT_EQ(parsed.frames[0].inputs.size(), 2u);
  // Cut anywhere: every length through the header and the frames, then through the
  // last frame's picture in steps, and just short of the end.
  std::vector<size_t> lengths;
  for (size_t length = 0; length < 400; ++length) lengths.push_back(length);
  for (size_t length = 400; length < whole.size(); length += 4999) lengths.push_back(length);
  for (size_t back = 1; back <= 8; ++back) lengths.push_back(whole.size() - back);
  for (size_t length : lengths) {
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + length);
    problem.clear();
    ASSERT_FALSE(parseRecording(cut, parsed, problem)) << length;
    EXPECT_FALSE(problem.empty());
    EXPECT_EQ(problem.find('\n'), std::string::npos);
  }
  for (size_t at = 0; at < whole.size(); at += at < 400 ? 7 : 4999) {
    std::vector<uint8_t> damaged = whole;
    damaged[at] ^= 0x20;
    ASSERT_FALSE(parseRecording(damaged, parsed, problem)) << at;
  }
  std::vector<uint8_t> longer = whole;
  longer.push_back(0);
  EXPECT_FALSE(parseRecording(longer, parsed, problem));
  std::vector<uint8_t> later = whole;
  later[8] = 2;
  EXPECT_FALSE(parseRecording(later, parsed, problem));
  EXPECT_EQ(problem, "a recording of version 2, not 1");
  EXPECT_FALSE(readRecording((directory / "absent.rec").c_str(), parsed, problem));
  EXPECT_NE(problem.find("cannot open"), std::string::npos) << problem;
}

}  // namespace
