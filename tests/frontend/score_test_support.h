// Helpers shared by the tests of the high-score file and its saves: building a record and
// reading a level's places back in a form a failed expectation prints readably.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/score_file.h"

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
