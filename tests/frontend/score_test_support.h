// Helpers shared by the tests of the high-score file and its saves: building a record and
// reading a level's places back in a form a failed expectation prints readably.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "scores/score_file.h"

// A record with the given name and score; the bytes after the name's end are filled with
// `tail`, as the game leaves whatever was there, so a test sees whether they are kept.
inline HighScoreEntry named(const std::string& name, uint32_t score, uint8_t tail) {
  HighScoreEntry e{};
  std::memset(e.name, tail, scoreNameBytes);
  std::memcpy(e.name, name.c_str(), name.size() + 1);
  e.score = score;
  return e;
}

// The name of a record, up to its end byte or the field's end.
inline std::string nameOf(const HighScoreEntry& e) {
  return std::string(reinterpret_cast<const char*>(e.name),
                     strnlen(reinterpret_cast<const char*>(e.name), scoreNameBytes));
}

// A level's five places as "NAME:SCORE".
inline std::vector<std::string> placesOf(const HighScoreEntry* entries, int level) {
  std::vector<std::string> out;
  for (int p = 0; p < 5; ++p) {
    const HighScoreEntry& e = entries[5 * (level - 1) + p];
    out.push_back(nameOf(e) + ":" + std::to_string(e.score));
  }
  return out;
}

// Runs save(child) in `count` forked processes released at one moment (each waits on a pipe
// the parent then closes), so that their saves race for the file; a child exits with what
// save returns, and must exit 0. alarmSeconds ends a child that hangs on a lock.
template <typename Save>
void saveAtOnce(int count, unsigned alarmSeconds, Save save) {
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> children;
  for (int child = 0; child < count; ++child) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::alarm(alarmSeconds);
      ::close(go[1]);
      char byte;
      (void)!::read(go[0], &byte, 1);
      ::_exit(save(child));
    }
    children.push_back(pid);
  }
  ::close(go[0]);
  ::close(go[1]);
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
}
