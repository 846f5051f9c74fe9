// libFuzzer target for the "hiscores" reader, writer and merge. Every input is used twice:
// - as the file's contents, as they are: an accepted file must decode to a table that
//   writes and reads back to the same entries, a refused one must leave the entries
//   untouched;
// - as the plain table behind a file (its first 1500 bytes, zero-padded): the harness
//   computes the check value over it and scrambles it as the writer does, so that the
//   reader must accept it and decode exactly its entries, however the fuzzer changed them
//   (without this, mutated inputs almost never carry a valid check value and the fuzzer
//   never gets past it). The bytes after the first 1500 are records of 30 bytes (a level
//   byte, 25 name bytes, a 32-bit score) merged into that file by the game's save: the
//   merge must write what it reports and, in levels kept best first as the game keeps them,
//   keep each record that beats the fifth place and change nothing when merged again.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "scores/score_file.h"
#include "tests/score_saves.h"

namespace {

// One private directory per fuzzing process, removed at exit, below $TMPDIR (or /tmp):
// never a system folder of its own choosing. Put TMPDIR on a tmpfs to spare the disk the
// fsync of every accepted input's save.
struct Scratch {
  Scratch() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/quobex-fuzz-scores-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    dir = pattern;
  }
  ~Scratch() {
    for (const char* name : {"/input", "/again", "/table"}) std::remove((dir + name).c_str());
    ::rmdir(dir.c_str());
  }
  std::string dir;
};

const std::string& scratchDir() {
  static const Scratch scratch;
  return scratch.dir;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
}

bool sameEntry(const HighScoreEntry& a, const HighScoreEntry& b) {
  return a.score == b.score && std::memcmp(a.name, b.name, scoreNameBytes) == 0;
}

bool sameTable(const HighScoreEntry* a, const HighScoreEntry* b) {
  for (int e = 0; e < scoreEntryCount; ++e)
    if (!sameEntry(a[e], b[e])) return false;
  return true;
}

// The input as it is: the reader's refusals and what an accepted file writes back.
void readAsItIs(const uint8_t* data, size_t size) {
  const std::string input = scratchDir() + "/input";
  writeFile(input, data, size);
  HighScoreEntry entries[scoreEntryCount];
  std::memset(entries, 0xC5, sizeof entries);
  HighScoreEntry untouched[scoreEntryCount];
  std::memcpy(untouched, entries, sizeof entries);
  if (!readScoreFile(entries, input.c_str())) {
    if (std::memcmp(entries, untouched, sizeof entries) != 0) std::abort();
    return;
  }
  if (size != scoreFileSize) std::abort();
  const std::string again = scratchDir() + "/again";
  if (!writeScoreFile(entries, again.c_str())) std::abort();
  HighScoreEntry reread[scoreEntryCount];
  if (!readScoreFile(reread, again.c_str()) || !sameTable(reread, entries)) std::abort();
}

// The input as a plain table made into a valid file, then records merged into it.
void mergeIntoValidFile(const uint8_t* data, size_t size) {
  uint8_t image[scoreFileSize] = {};
  std::memcpy(image, data, size < scoreFileSize ? size : scoreFileSize);
  HighScoreEntry plain[scoreEntryCount];
  for (int e = 0; e < scoreEntryCount; ++e) {
    const uint8_t* record = image + scoreRecordOffset + scoreRecordBytes * e;
    std::memcpy(plain[e].name, record, scoreNameBytes);
    std::memcpy(&plain[e].score, record + scoreNameBytes, 4);  // little-endian machines
  }
  std::memset(image + 11, 0, 4);
  uint8_t check[4];
  scoreCheckValue(image, check);
  std::memcpy(image + 11, check, 4);
  for (size_t i = scoreRecordOffset; i < scoreFileSize; ++i)
    image[i] ^= image[(i - scoreRecordOffset) % scoreKeyBytes] ^
                scoreFileMask[(i - scoreRecordOffset) % scoreKeyBytes];
  const std::string table = scratchDir() + "/table";
  writeFile(table, image, scoreFileSize);
  HighScoreEntry read[scoreEntryCount];
  if (!readScoreFile(read, table.c_str()) || !sameTable(read, plain)) std::abort();

  std::vector<ScoreRecord> records;
  for (size_t at = scoreFileSize; at + 30 <= size && records.size() < 64; at += 30) {
    ScoreRecord r;
    r.level = data[at] % 12;  // 0 and 11 too: a level outside 1..10 counts as the nearest
    std::memcpy(r.entry.name, data + at + 1, scoreNameBytes);
    std::memcpy(&r.entry.score, data + at + 1 + scoreNameBytes, 4);
    records.push_back(r);
  }
  ScoreSaveBytes bytes;
  std::memcpy(&bytes, data, size < sizeof bytes ? size : sizeof bytes);
  HighScoreEntry merged[scoreEntryCount];
  std::memset(merged, 0x3C, sizeof merged);  // what a file that is no table would get
  if (!saveScoreRecords(merged, records.data(), records.size(), table.c_str(), bytes)) std::abort();
  HighScoreEntry stored[scoreEntryCount];
  if (!readScoreFile(stored, table.c_str()) || !sameTable(stored, merged)) std::abort();
  // The game only ever writes levels best first. Where the file's level was so, every
  // record is in it now, or the fifth place there beats it, and merging the records again
  // changes nothing. (A level out of order, which only an edited file holds, loses its
  // fifth place to a better record like any other; what stays then need not beat the rest.)
  bool allOrdered = true;
  for (const ScoreRecord& r : records) {
    const int level = r.level < 1 ? 1 : (r.level > 10 ? 10 : r.level);
    const HighScoreEntry* before = read + 5 * (level - 1);
    bool ordered = true;
    for (int p = 0; p + 1 < 5; ++p) ordered = ordered && before[p].score >= before[p + 1].score;
    allOrdered = allOrdered && ordered;
    if (!ordered) continue;
    const HighScoreEntry* places = merged + 5 * (level - 1);
    bool present = false;
    for (int p = 0; p < 5; ++p) present = present || sameEntry(places[p], r.entry);
    if (!present && places[4].score < r.entry.score) std::abort();
  }
  if (!allOrdered) return;
  HighScoreEntry twice[scoreEntryCount];
  std::memcpy(twice, merged, sizeof twice);
  mergeScoreRecords(twice, records.data(), records.size());
  if (!sameTable(twice, merged)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  readAsItIs(data, size);
  mergeIntoValidFile(data, size);
  return 0;
}
