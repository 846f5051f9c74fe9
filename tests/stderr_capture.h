// Sends stderr to a temporary file while it lives, for tests that show what a player would
// see on the terminal (nothing of libpng's; the game's own one-line messages).
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

class StderrCapture {
 public:
  StderrCapture() {
    std::fflush(stderr);
    saved_ = dup(2);
    dup2(fileno(capture_), 2);
  }
  ~StderrCapture() {
    restore();
    std::fclose(capture_);
  }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  // Puts stderr back and returns what was written to it meanwhile.
  std::string text() {
    restore();
    std::rewind(capture_);
    std::string out;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, capture_)) > 0) out.append(buffer, got);
    return out;
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
  }
  FILE* capture_ = std::tmpfile();
  int saved_ = -1;
};
