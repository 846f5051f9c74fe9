// The command line: what each argument list asks for, what is refused and why, and the
// texts the program prints for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "platform/console.h"

namespace {

using Action = CommandLine::Action;

CommandLine parse(std::vector<const char*> args,
                  std::span<const CommandLineOption> options = programOptions()) {
  args.insert(args.begin(), "quobex2");
  return parseCommandLine(static_cast<int>(args.size()), args.data(), options);
}

struct Case {
  std::vector<const char*> args;
  Action action;
  bool userData;
  const char* problem;
};

TEST(CommandLine, ProgramOptions) {
  const Case cases[] = {
      {{}, Action::Play, false, ""},
      {{"--user-data"}, Action::Play, true, ""},
      {{"--help"}, Action::Help, false, ""},
      {{"--version"}, Action::Version, false, ""},
      {{"--version", "--help"}, Action::Help, false, ""},
      {{"--help", "--version"}, Action::Help, false, ""},
      {{"--user-data", "--version"}, Action::Version, true, ""},
      {{"--fullscreen"}, Action::BadUsage, false, "unknown option '--fullscreen'"},
      {{"-h"}, Action::BadUsage, false, "unknown option '-h'"},
      {{"--"}, Action::BadUsage, false, "unknown option '--'"},
      {{"--user"}, Action::BadUsage, false, "unknown option '--user'"},
      {{"--help=yes"}, Action::BadUsage, false, "option '--help' takes no value"},
      {{"hiscores"}, Action::BadUsage, false, "unexpected argument 'hiscores'"},
      // A refusal wins over a --help before it: the user typed something wrong.
      {{"--help", "--bogus"}, Action::BadUsage, false, "unknown option '--bogus'"},
  };
  for (const Case& c : cases) {
    const std::string shown = ::testing::PrintToString(c.args);
    const CommandLine line = parse(c.args);
    EXPECT_EQ(line.action, c.action) << shown;
    EXPECT_EQ(line.userData, c.userData) << shown;
    EXPECT_EQ(line.problem, c.problem) << shown;
  }
}

// An option with a value, as the next ones will be: both spellings, a missing value, a
// refused value, and the value not swallowed by a flag before it.
// The last value applySize accepted.
std::string acceptedSize;

bool applySize(CommandLine&, const char* value, std::string& problem) {
  const std::string text = value;
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
      text.size() > 2) {
    problem = "'" + text + "' is not a size from 1 to 99";
    return false;
  }
  acceptedSize = text;
  return true;
}

constexpr CommandLineOption sizedOptions[] = {
    {"--size", "N", "the size", applySize},
    {"--user-data", nullptr, "data",
     [](CommandLine& line, const char*, std::string&) {
       line.userData = true;
       return true;
     }},
};

TEST(CommandLine, OptionWithAValue) {
  struct ValueCase {
    std::vector<const char*> args;
    Action action;
    const char* problem;  // for Play: the value applySize accepted
  };
  const ValueCase cases[] = {
      {{"--size", "3"}, Action::Play, "3"},
      {{"--size=12"}, Action::Play, "12"},
      {{"--user-data", "--size", "7"}, Action::Play, "7"},
      {{"--size", "--user-data"},
       Action::BadUsage,
       "option '--size': '--user-data' is not a size from 1 to 99"},
      {{"--size"}, Action::BadUsage, "option '--size' needs a value N"},
      {{"--size="}, Action::BadUsage, "option '--size': '' is not a size from 1 to 99"},
      {{"--size", "x"}, Action::BadUsage, "option '--size': 'x' is not a size from 1 to 99"},
      {{"--sizes=3"}, Action::BadUsage, "unknown option '--sizes'"},
  };
  for (const ValueCase& c : cases) {
    const std::string shown = ::testing::PrintToString(c.args);
    acceptedSize.clear();
    const CommandLine line = parse(c.args, sizedOptions);
    EXPECT_EQ(line.action, c.action) << shown;
    EXPECT_EQ(c.action == Action::Play ? acceptedSize : line.problem, c.problem) << shown;
  }
  EXPECT_EQ(usageLine(parse({"--size"}, sizedOptions), sizedOptions),
            "quobex2: option '--size' needs a value N; usage: quobex2 [--size N] [--user-data]");
}

// The window's magnification: one digit 1..8, else the line is refused before any window.
TEST(CommandLine, ScaleTakesAWholeNumberFromOneToEight) {
  struct ScaleCase {
    std::vector<const char*> args;
    int scale;            // when accepted
    const char* problem;  // empty when accepted
  };
  const ScaleCase cases[] = {
      {{}, 0, ""},
      {{"--scale", "1"}, 1, ""},
      {{"--scale", "2"}, 2, ""},
      {{"--scale", "8"}, 8, ""},
      {{"--scale=3"}, 3, ""},
      {{"--user-data", "--scale", "4"}, 4, ""},
      {{"--scale", "2", "--scale", "5"}, 5, ""},
      {{"--scale", "0"}, 0, "option '--scale': '0' is not a whole number from 1 to 8"},
      {{"--scale", "9"}, 0, "option '--scale': '9' is not a whole number from 1 to 8"},
      {{"--scale", "x"}, 0, "option '--scale': 'x' is not a whole number from 1 to 8"},
      {{"--scale", ""}, 0, "option '--scale': '' is not a whole number from 1 to 8"},
      {{"--scale="}, 0, "option '--scale': '' is not a whole number from 1 to 8"},
      {{"--scale"}, 0, "option '--scale' needs a value N"},
      {{"--scale", "02"}, 0, "option '--scale': '02' is not a whole number from 1 to 8"},
      {{"--scale", "2x"}, 0, "option '--scale': '2x' is not a whole number from 1 to 8"},
      {{"--scale", "-1"}, 0, "option '--scale': '-1' is not a whole number from 1 to 8"},
      {{"--scale", " 2"}, 0, "option '--scale': ' 2' is not a whole number from 1 to 8"},
      {{"--scale", "10"}, 0, "option '--scale': '10' is not a whole number from 1 to 8"},
  };
  for (const ScaleCase& c : cases) {
    const std::string shown = ::testing::PrintToString(c.args);
    const CommandLine line = parse(c.args);
    EXPECT_EQ(line.action, c.problem[0] == '\0' ? Action::Play : Action::BadUsage) << shown;
    EXPECT_EQ(line.scale, c.scale) << shown;
    EXPECT_EQ(line.problem, c.problem) << shown;
  }
}

// The file a session is recorded to: any non-empty name, the last one given.
TEST(CommandLine, RecordTakesAFileName) {
  struct RecordCase {
    std::vector<const char*> args;
    const char* path;     // when accepted
    const char* problem;  // empty when accepted
  };
  const RecordCase cases[] = {
      {{}, "", ""},
      {{"--record", "session.rec"}, "session.rec", ""},
      {{"--record=/tmp/a b.rec", "--scale", "2"}, "/tmp/a b.rec", ""},
      {{"--record", "--scale"}, "--scale", ""},
      {{"--record", "a", "--record", "b"}, "b", ""},
      {{"--record"}, "", "option '--record' needs a value FILE"},
      {{"--record="}, "", "option '--record': the file name is empty"},
      {{"--record", ""}, "", "option '--record': the file name is empty"},
  };
  for (const RecordCase& c : cases) {
    const std::string shown = ::testing::PrintToString(c.args);
    const CommandLine line = parse(c.args);
    EXPECT_EQ(line.action, c.problem[0] == '\0' ? Action::Play : Action::BadUsage) << shown;
    EXPECT_EQ(line.recordPath, c.path) << shown;
    EXPECT_EQ(line.problem, c.problem) << shown;
  }
}

TEST(CommandLine, Texts) {
  EXPECT_EQ(versionText(), "quobex2 2.0.3");
  const std::string usage = usageLine(parse({"--x"}));
  EXPECT_EQ(usage,
            "quobex2: unknown option '--x'; usage: quobex2 [--user-data] [--scale N] "
            "[--record FILE] [--help] [--version]");
  const std::string help = helpText();
  // Every option, the keys and where the scores are kept; continuation lines indented.
  for (const char* part :
       {"Usage: quobex2 [OPTION]...\n", "\n  --user-data    keep the high scores",
        "\n  --record FILE  write the session", "\n  --help         print",
        "\n  --version      print", "Left/Right move, Up rotates",
        "Backspace, Left or Delete erase, Right adds a space",
        "\"hiscores\" in the working directory", "--user-data in "}) {
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }
  // The data directory as the platform names it, in both places.
  const std::string data = platform::dataDirectoryForHelp();
  EXPECT_NE(help.find("\n                 " + data + " (made when missing),\n"), std::string::npos);
  EXPECT_NE(help.find("--user-data in " + data + ".\n"), std::string::npos);
  EXPECT_EQ(help.find("{data}"), std::string::npos);
  size_t start = 0;
  for (size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
  }
  EXPECT_EQ(help.back(), '\n');
}

}  // namespace
