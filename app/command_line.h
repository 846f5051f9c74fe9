// The program's command line: what main is asked to do before (or instead of) opening the
// window. Options are long ("--name"); one that takes a value accepts "--name VALUE" and
// "--name=VALUE". The table of options lives in command_line.cpp: a new option is one row
// there and one field here.
#pragma once

#include <span>
#include <string>

// What the command line asks for. Made by parseCommandLine; main keeps it.
struct CommandLine {
  enum class Action { Play, Help, Version, BadUsage };
  Action action = Action::Play;
  // --user-data: keep "hiscores" in the per-user data directory, not the working one.
  // The installed desktop entry passes it.
  bool userData = false;
  // --scale N: the window's magnification, 1..8; 0 lets the program choose from the
  // desktop's size.
  int scale = 0;
  // --record FILE: write the session to FILE for a replay (app/recording.h); empty when
  // not recording.
  std::string recordPath;
  // Why the command line was refused (Action::BadUsage), for the one line on stderr.
  std::string problem;
};

// One option the parser knows. apply gets the value (null for an option without one) and
// returns false, with problem set, when it cannot accept it.
struct CommandLineOption {
  const char* name;       // "--user-data"
  const char* valueName;  // null when the option takes no value, else its name in the usage ("N")
  const char* help;       // its line in the --help text
  bool (*apply)(CommandLine& line, const char* value, std::string& problem);
};

// The program's own options, in the order --help lists them.
std::span<const CommandLineOption> programOptions();

// Reads argv[1..argc-1] against options (tests pass a table of their own). The first
// unknown option, stray argument or refused value makes the result BadUsage.
CommandLine parseCommandLine(int argc, const char* const argv[],
                             std::span<const CommandLineOption> options = programOptions());

// "quobex2 2.0.3": what --version prints.
std::string versionText();
// The whole --help text: usage, options, keys and where the scores are kept.
std::string helpText(std::span<const CommandLineOption> options = programOptions());
// The one line a refused command line prints on stderr: the problem and the usage.
std::string usageLine(const CommandLine& line,
                      std::span<const CommandLineOption> options = programOptions());

// Answers Help, Version or BadUsage on stdout or stderr without touching anything else;
// returns the exit status (0, 1 when the answer could not be written out, 2 for BadUsage).
// Called by main for anything but Play; it closes stdout after an answer.
int answerWithoutPlaying(const CommandLine& line);
