// Quobex 2: a falling-block puzzle game.
#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "app/program.h"
#include "app/recording.h"
#include "app/user_data.h"
#include "frontend/high_score_table.h"
#include "platform/console.h"
#include "platform/files.h"
#include "scores/score_file.h"

int main(int argc, char* argv[]) {
  const CommandLine line = parseCommandLine(argc, argv);
  if (line.action != CommandLine::Action::Play) {
    platform::attachStartingConsole();
    return answerWithoutPlaying(line);
  }
  // The recording is made where the working directory names it, before the data
  // directory may become the working one.
  Recorder recorder;
  if (!line.recordPath.empty()) {
    std::string problem;
    if (!recorder.open(line.recordPath.c_str(), problem)) {
      std::fprintf(stderr, "quobex2: %s\n", problem.c_str());
      return 1;
    }
  }
  // Before anything else, so that everything after sees the data directory as its own.
  if (line.userData) enterUserDataDirectory();
  // A table file the player hands the browser page joins the game's own table.
  platform::acceptTableFiles([](const uint8_t* bytes, size_t size) {
    const ScoreFileMerge merge = mergeScoreFile(bytes, size, scoreFileName);
    return merge.isTable ? merge.recordsAdded : -1;
  });
  return runProgram(line.scale, line.recordPath.empty() ? nullptr : &recorder);
}
