// Quobex 2: a falling-block puzzle game.
#include <cstdio>
#include <string>

#include "app/scale_option.h"
#include "app/shell.h"

int main(int argc, char** argv) {
  int scale = 0;
  std::string error;
  if (!parseScaleOption(argc, argv, scale, error)) {
    std::fprintf(stderr, "quobex2: %s\n", error.c_str());
    return 2;
  }
  return runProgram(scale);
}
