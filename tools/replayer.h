// Plays a recording (app/recording.h) on the headless platform: the same score file, the
// same clock readings, the same input between the same frames and the same window states,
// so the game draws the same frames and writes the same "hiscores". Used by the replay
// tool and the tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/recording.h"

// What the game left behind in a replay.
struct ReplayOutcome {
  int frames = 0;                     // frames run after start-up
  std::vector<uint64_t> frameHashes;  // frameHash of the game's frame after each of them
  std::vector<uint8_t> lastFrame;     // the last frame shown (empty when none was)
  bool hasScoreFile = false;          // "hiscores" after the game, and its bytes
  std::vector<uint8_t> scoreFile;
};

// A 64-bit FNV-1a hash of a frame's frameBytes, to compare runs frame by frame.
uint64_t frameHash(const uint8_t* frame);

// Runs the recorded game in directory (made the working directory for the run, then
// given back). False with a one-line reason when the game did not follow the recording
// (it read the clock more or fewer times, or the mailbox refused recorded input): then
// the recording came from another build of the game.
bool replayRecording(const Recording& recording, const std::filesystem::path& directory,
                     ReplayOutcome& outcome, std::string& problem);
