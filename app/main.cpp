// Quobex 2: a falling-block puzzle game.
#include "app/command_line.h"
#include "app/program.h"
#include "app/user_data.h"
#include "platform/console.h"

int main(int argc, char* argv[]) {
  const CommandLine line = parseCommandLine(argc, argv);
  if (line.action != CommandLine::Action::Play) {
    platform::attachStartingConsole();
    return answerWithoutPlaying(line);
  }
  // Before anything else, so that everything after sees the data directory as its own.
  if (line.userData) enterUserDataDirectory();
  return runProgram(line.scale);
}
