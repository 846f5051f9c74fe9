#include "app/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/console.h"
#include "platform/scale.h"

namespace {

bool applyUserData(CommandLine& line, const char*, std::string&) {
  line.userData = true;
  return true;
}

// One digit 1..8 and nothing else: leading zeros, signs and spaces are mistakes too.
bool applyScale(CommandLine& line, const char* value, std::string& problem) {
  if (value[0] < '0' + platform::minScale || value[0] > '0' + platform::maxScale ||
      value[1] != '\0') {
    problem = std::string("'") + value + "' is not a whole number from 1 to 8";
    return false;
  }
  line.scale = value[0] - '0';
  return true;
}

bool applyRecord(CommandLine& line, const char* value, std::string& problem) {
  if (value[0] == '\0') {
    problem = "the file name is empty";
    return false;
  }
  line.recordPath = value;
  return true;
}

bool applyHelp(CommandLine& line, const char*, std::string&) {
  line.action = CommandLine::Action::Help;
  return true;
}

bool applyVersion(CommandLine& line, const char*, std::string&) {
  // --help wins over --version whichever comes first.
  if (line.action != CommandLine::Action::Help) line.action = CommandLine::Action::Version;
  return true;
}

constexpr CommandLineOption ownOptions[] = {
    {"--user-data", nullptr,
     "keep the high scores in\n"
     "{data} (made when missing),\n"
     "not in the working directory; the desktop entry starts the\n"
     "game this way",
     applyUserData},
    {"--scale", "N",
     "show every pixel as an N x N block (1 to 8), lowered to\n"
     "what fits the desktop; without it, the largest window within\n"
     "45% of the desktop's height",
     applyScale},
    {"--record", "FILE",
     "write the session (its input, clock and window states) to\n"
     "FILE, from which tools/replay plays the same game again, for\n"
     "bug reports",
     applyRecord},
    {"--help", nullptr, "print this help and exit", applyHelp},
    {"--version", nullptr, "print the version and exit", applyVersion},
};

CommandLine refuse(std::string problem) {
  CommandLine line;
  line.action = CommandLine::Action::BadUsage;
  line.problem = std::move(problem);
  return line;
}

// "--name" or "--name VALUE" for the usage line and the help.
std::string optionSynopsis(const CommandLineOption& option) {
  std::string text = option.name;
  if (option.valueName != nullptr) text += std::string(" ") + option.valueName;
  return text;
}

}  // namespace

std::span<const CommandLineOption> programOptions() { return ownOptions; }

CommandLine parseCommandLine(int argc, const char* const argv[],
                             std::span<const CommandLineOption> options) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strncmp(arg, "--", 2) != 0 || arg[2] == '\0') {
      return refuse(std::string(arg[0] == '-' ? "unknown option '" : "unexpected argument '") +
                    arg + "'");
    }
    const char* equals = std::strchr(arg, '=');
    const size_t nameLength = equals != nullptr ? static_cast<size_t>(equals - arg)
                                                : std::strlen(arg);
    const CommandLineOption* found = nullptr;
    for (const CommandLineOption& option : options) {
      if (std::strlen(option.name) == nameLength &&
          std::strncmp(option.name, arg, nameLength) == 0) {
        found = &option;
        break;
      }
    }
    const std::string name(arg, nameLength);
    if (found == nullptr) return refuse("unknown option '" + name + "'");
    const char* value = nullptr;
    if (found->valueName == nullptr) {
      if (equals != nullptr) return refuse("option '" + name + "' takes no value");
    } else if (equals != nullptr) {
      value = equals + 1;
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      return refuse("option '" + name + "' needs a value " + found->valueName);
    }
    std::string problem;
    if (!found->apply(line, value, problem)) return refuse("option '" + name + "': " + problem);
  }
  return line;
}

std::string versionText() { return "quobex2 " QUOBEX_VERSION; }

std::string helpText(std::span<const CommandLineOption> options) {
  std::string text =
      "Usage: quobex2 [OPTION]...\n"
      "Quobex 2, a falling-block puzzle game.\n"
      "\n"
      "Options:\n";
  size_t width = 0;
  for (const CommandLineOption& option : options)
    width = std::max(width, optionSynopsis(option).size());
  for (const CommandLineOption& option : options) {
    std::string synopsis = optionSynopsis(option);
    synopsis.resize(width + 2, ' ');
    text += "  " + synopsis;
    // Continuation lines of a help entry line up under its first line.
    for (const char* p = option.help; *p != '\0'; ++p) {
      text += *p;
      if (*p == '\n') text += std::string(width + 4, ' ');
    }
    text += '\n';
  }
  text +=
      "\n"
      "Keys:\n"
      "  menus       Up/Down choose, Left/Right change the level, Return selects\n"
      "  game        Left/Right move, Up rotates, Down drops, P, Pause or Esc pause\n"
      "  high scores type a name, Backspace, Left or Delete erase, Right adds a space,\n"
      "              Return or Esc saves it\n"
      "  gamepad     D-pad or left stick are the arrows, A is Return, B and Back Esc,\n"
      "              X and Y Up, Start P\n"
      "\n"
      "The high scores are kept in the file \"hiscores\" in the working directory,\n"
      "or with --user-data in {data}.\n";
  // The data directory as the system's own users write it.
  const std::string data = platform::dataDirectoryForHelp();
  for (size_t at; (at = text.find("{data}")) != std::string::npos;) text.replace(at, 6, data);
  return text;
}

std::string usageLine(const CommandLine& line, std::span<const CommandLineOption> options) {
  std::string text = "quobex2: ";
  if (!line.problem.empty()) text += line.problem + "; ";
  text += "usage: quobex2";
  for (const CommandLineOption& option : options) text += " [" + optionSynopsis(option) + "]";
  return text;
}

namespace {

// Puts an answer on stdout and closes it, so that a closed or full output (a pipe whose
// reader left, a full disk) is noticed: then a line on stderr and status 1, for a script
// must not take a lost answer for one given.
int printAnswer(const std::string& text) {
  int error = 0;
  if (std::fputs(text.c_str(), stdout) < 0) error = errno;
  if (std::fflush(stdout) != 0 && error == 0) error = errno;
  if (std::fclose(stdout) != 0 && error == 0) error = errno;
  if (error == 0) return 0;
  std::fprintf(stderr, "quobex2: cannot write the answer: %s\n", std::strerror(error));
  return 1;
}

}  // namespace

int answerWithoutPlaying(const CommandLine& line) {
  switch (line.action) {
    case CommandLine::Action::Help: return printAnswer(helpText());
    case CommandLine::Action::Version: return printAnswer(versionText() + "\n");
    case CommandLine::Action::BadUsage:
    case CommandLine::Action::Play: break;
  }
  std::fprintf(stderr, "%s\n", usageLine(line).c_str());
  return 2;
}
