// The command line's "--scale N": accepted values, the automatic default, and the
// mistakes that must stop the program before it opens its window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/scale_option.h"

namespace {

struct Case {
  std::vector<const char*> arguments;  // after the program's name
  bool ok;
  int scale;
};

TEST(ScaleOption, ReadsTheFactorOrRefusesTheArguments) {
  const Case cases[] = {
      {{}, true, 0},
      {{"--scale", "1"}, true, 1},
      {{"--scale", "2"}, true, 2},
      {{"--scale", "8"}, true, 8},
      {{"--scale=3"}, true, 3},
      {{"--other", "--scale", "4"}, true, 4},  // the rest of the line is not this option's
      {{"--scale", "2", "--scale", "5"}, true, 5},
      {{"--scale", "0"}, false, 0},
      {{"--scale", "9"}, false, 0},
      {{"--scale", "x"}, false, 0},
      {{"--scale", ""}, false, 0},
      {{"--scale="}, false, 0},
      {{"--scale"}, false, 0},
      {{"--scale", "02"}, false, 0},
      {{"--scale", "2x"}, false, 0},
      {{"--scale", "-1"}, false, 0},
      {{"--scale", " 2"}, false, 0},
      {{"--scale", "10"}, false, 0},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"quobex2"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    std::string line;
    for (const char* a : c.arguments) line += std::string(" [") + a + "]";
    int scale = -1;
    std::string error;
    EXPECT_EQ(parseScaleOption(static_cast<int>(argv.size()), argv.data(), scale, error), c.ok)
        << line;
    if (c.ok) {
      EXPECT_EQ(scale, c.scale) << line;
      EXPECT_TRUE(error.empty()) << line;
    } else {
      EXPECT_FALSE(error.empty()) << line;
      EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    }
  }
}

}  // namespace
