// libFuzzer target for the "hiscores" reader: every input becomes the file's contents.
// An accepted file must decode to a table that writes and reads back to the same entries,
// and a refused one must leave the entries untouched.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/score_file.h"

namespace {

// One private directory per fuzzing process, removed at exit, below $TMPDIR (or /tmp):
// never a system folder of its own choosing. Put TMPDIR on a tmpfs to spare the disk the
// fsync of every accepted input's save.
struct Scratch {
  Scratch() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") +
                          "/quobex-fuzz-scores-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    dir = pattern;
  }
  ~Scratch() {
    std::remove((dir + "/input").c_str());
    std::remove((dir + "/again").c_str());
    ::rmdir(dir.c_str());
  }
  std::string dir;
};

const std::string& scratchDir() {
  static const Scratch scratch;
  return scratch.dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input = scratchDir() + "/input";
  FILE* file = std::fopen(input.c_str(), "wb");
  if (!file) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);

  HighScoreEntry entries[scoreEntryCount];
  std::memset(entries, 0xC5, sizeof entries);
  HighScoreEntry untouched[scoreEntryCount];
  std::memcpy(untouched, entries, sizeof entries);

  if (!readScoreFile(entries, input.c_str())) {
    if (std::memcmp(entries, untouched, sizeof entries) != 0) std::abort();
    return 0;
  }
  if (size != scoreFileSize) std::abort();

  const std::string again = scratchDir() + "/again";
  if (!writeScoreFile(entries, again.c_str())) std::abort();
  HighScoreEntry reread[scoreEntryCount];
  if (!readScoreFile(reread, again.c_str())) std::abort();
  for (int e = 0; e < scoreEntryCount; ++e) {
    if (std::memcmp(reread[e].name, entries[e].name, scoreNameBytes) != 0) std::abort();
    if (reread[e].score != entries[e].score) std::abort();
  }
  return 0;
}
