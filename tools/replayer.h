// Plays a recording (app/recording_reader.h) on the headless platform: the same score file, the
// same clock readings, the same input between the same frames and the same window states,
// so the game draws the same frames and writes the same "hiscores". Used by the replay
// tool and the tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/recording_reader.h"

// What the game left behind in a replay.
struct ReplayOutcome {
  int frames = 0;                  // frames run after start-up
  bool unreadable = false;         // the recording could not be read to its end
  std::vector<uint8_t> lastFrame;  // the last frame shown (empty when none was)
  bool hasScoreFile = false;       // "hiscores" after the game, and its bytes
  std::vector<uint8_t> scoreFile;
};

// The frames of a recording in order, as replayRecording asks for them: true with the
// next frame in frame, false after the last (problem empty) or when it cannot be had
// (problem says why). A reader's nextFrame, or a test's changed copy of one.
using NextRecordedFrame = std::function<bool(RecordedFrame& frame, std::string& problem)>;

// A 64-bit FNV-1a hash of a frame's frameBytes, to compare runs frame by frame.
uint64_t frameHash(const uint8_t* frame);

// Runs the recorded game in directory (made the working directory for the run, then
// given back), taking one frame at a time from nextFrame so that nothing grows with the
// session's length; frameHashes, when given, gets frameHash of the game's frame after each.
// False with a one-line reason when a frame could not be had (outcome.unreadable) or the
// game did not follow the recording (it read the clock more or fewer times, or the mailbox
// refused recorded input): then the recording came from another build of the game.
bool replayRecording(const Recording& recording, const NextRecordedFrame& nextFrame,
                     const std::filesystem::path& directory, ReplayOutcome& outcome,
                     std::string& problem, std::vector<uint64_t>* frameHashes = nullptr);
// The same with the frames of an open reader, from its first.
bool replayRecording(RecordingReader& reader, const std::filesystem::path& directory,
                     ReplayOutcome& outcome, std::string& problem,
                     std::vector<uint64_t>* frameHashes = nullptr);
