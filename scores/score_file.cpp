#include "scores/score_file.h"

#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/random.h"

const uint8_t scoreFileMask[scoreKeyBytes] = {0x51, 0x75, 0x6F, 0x62, 0x65, 0x78,
                                              0x32, 0xA7, 0x3C, 0xE9, 0x14};

namespace {

constexpr size_t checkOffset = 11;
constexpr size_t fillerOffset = 15;
constexpr int places = 5;

// The same XOR hides and reveals the records.
void scramble(uint8_t* image, const uint8_t key[scoreKeyBytes]) {
  for (size_t i = scoreRecordOffset; i < scoreFileSize; ++i)
    image[i] ^= key[(i - scoreRecordOffset) % scoreKeyBytes];
}

}  // namespace

void scoreCheckValue(const uint8_t* image, uint8_t check[4]) {
  uint8_t all = 0;
  for (int k = 0; k < 4; ++k) check[k] = 0;
  for (size_t i = 0; i < scoreFileSize; ++i) {
    check[i % 4] ^= image[i];
    all ^= image[i];
  }
  check[0] ^= all;
}

static_assert(sizeof(ScoreSaveBytes::filler) == scoreRecordOffset - fillerOffset);

void encodeScoreFile(const HighScoreEntry entries[scoreEntryCount], const ScoreSaveBytes& bytes,
                     uint8_t image[scoreFileSize]) {
  std::memset(image, 0, scoreFileSize);
  for (size_t i = 0; i < scoreKeyBytes; ++i) image[i] = bytes.key[i] ^ scoreFileMask[i];
  std::memcpy(image + fillerOffset, bytes.filler, sizeof bytes.filler);
  const uint8_t* key = bytes.key;
  for (int e = 0; e < scoreEntryCount; ++e) {
    uint8_t* record = image + scoreRecordOffset + scoreRecordBytes * e;
    std::memcpy(record, entries[e].name, scoreNameBytes);
    const uint32_t score = entries[e].score;
    for (int b = 0; b < 4; ++b) record[scoreNameBytes + b] = static_cast<uint8_t>(score >> (8 * b));
  }
  uint8_t check[4];
  scoreCheckValue(image, check);  // over bytes 11..14 still zero, so not in place
  std::memcpy(image + checkOffset, check, 4);
  scramble(image, key);
}

bool decodeScoreFile(const uint8_t file[scoreFileSize], HighScoreEntry entries[scoreEntryCount]) {
  uint8_t image[scoreFileSize];
  std::memcpy(image, file, scoreFileSize);
  uint8_t key[scoreKeyBytes];
  for (size_t i = 0; i < scoreKeyBytes; ++i) key[i] = image[i] ^ scoreFileMask[i];
  scramble(image, key);
  uint8_t stored[4];
  std::memcpy(stored, image + checkOffset, 4);
  std::memset(image + checkOffset, 0, 4);
  uint8_t computed[4];
  scoreCheckValue(image, computed);
  if (std::memcmp(stored, computed, 4) != 0) return false;

  for (int e = 0; e < scoreEntryCount; ++e) {
    const uint8_t* record = image + scoreRecordOffset + scoreRecordBytes * e;
    std::memcpy(entries[e].name, record, scoreNameBytes);
    uint32_t score = 0;
    for (int b = 0; b < 4; ++b)
      score |= static_cast<uint32_t>(record[scoreNameBytes + b]) << (8 * b);
    entries[e].score = score;
  }
  return true;
}

ScoreSaveBytes drawScoreSaveBytes() {
  ScoreSaveBytes bytes;
  for (uint8_t& b : bytes.key) b = static_cast<uint8_t>(randomBelow(256));
  for (uint8_t& b : bytes.filler) b = static_cast<uint8_t>(randomBelow(256));
  return bytes;
}

int makeRoomForScore(HighScoreEntry levelEntries[places], uint32_t score) {
  if (levelEntries[places - 1].score >= score) return -1;
  // Move the weaker places down one by one; equal scores stay above the new one.
  int p = places - 1;
  do {
    if (p <= places - 2) levelEntries[p + 1] = levelEntries[p];
    --p;
  } while (p >= 0 && levelEntries[p].score < score);
  return p + 1;
}

bool mergeScoreRecords(HighScoreEntry entries[scoreEntryCount], const ScoreRecord* records,
                       size_t count) {
  bool changed = false;
  for (size_t r = 0; r < count; ++r) {
    const int level = records[r].level < 1 ? 1 : (records[r].level > 10 ? 10 : records[r].level);
    HighScoreEntry* levelEntries = entries + places * (level - 1);
    const HighScoreEntry& added = records[r].entry;
    bool present = false;
    for (int p = 0; p < places && !present; ++p)
      present = levelEntries[p].score == added.score &&
                std::memcmp(levelEntries[p].name, added.name, scoreNameBytes) == 0;
    if (present) continue;
    const int place = makeRoomForScore(levelEntries, added.score);
    if (place < 0) continue;
    levelEntries[place] = added;
    changed = true;
  }
  return changed;
}

namespace {

// The table a save finds in current; false when there is none, a damaged one then kept
// apart where the system keeps such copies.
bool tableFound(const std::vector<uint8_t>* current, const char* path,
                HighScoreEntry entries[scoreEntryCount]) {
  if (current == nullptr || current->size() != scoreFileSize) return false;
  if (decodeScoreFile(current->data(), entries)) return true;
  platform::keepDamagedCopy(path);
  return false;
}

// The bytes of a table as a save writes them.
std::vector<uint8_t> tableBytes(const HighScoreEntry entries[scoreEntryCount],
                                const ScoreSaveBytes& bytes) {
  std::vector<uint8_t> image(scoreFileSize);
  encodeScoreFile(entries, bytes, image.data());
  return image;
}

}  // namespace

bool saveScoreRecords(HighScoreEntry entries[scoreEntryCount], const ScoreRecord* records,
                      size_t count, const char* path, const ScoreSaveBytes& bytes,
                      platform::WriteStep writeStep, const platform::SaveDeadline* deadline) {
  const platform::SaveDeadline ownDeadline;
  HighScoreEntry table[scoreEntryCount];
  const auto merge = [&](const std::vector<uint8_t>* current, std::vector<uint8_t>& out) {
    if (!tableFound(current, path, table)) std::memcpy(table, entries, sizeof table);
    mergeScoreRecords(table, records, count);
    out = tableBytes(table, bytes);
    return platform::SaveChoice::Write;
  };
  if (!platform::replaceFile(path, scoreFileSize, deadline ? *deadline : ownDeadline, merge,
                             writeStep))
    return false;
  std::memcpy(entries, table, sizeof table);
  return true;
}

ScoreFileMerge mergeScoreFile(const uint8_t* bytes, size_t size, const char* path,
                              platform::WriteStep writeStep) {
  ScoreFileMerge result;
  HighScoreEntry incoming[scoreEntryCount];
  if (size != scoreFileSize || !decodeScoreFile(bytes, incoming)) return result;
  result.isTable = true;
  const auto merge = [&](const std::vector<uint8_t>* current, std::vector<uint8_t>& out) {
    result.recordsAdded = 0;
    HighScoreEntry stored[scoreEntryCount];
    if (!tableFound(current, path, stored)) {
      for (const HighScoreEntry& entry : incoming) result.recordsAdded += entry.score > 0 ? 1 : 0;
      out.assign(bytes, bytes + scoreFileSize);
      return platform::SaveChoice::Write;
    }
    // Level by level, best first: each record lands below the stored ones of its score and
    // the file's own order stays.
    for (int e = 0; e < scoreEntryCount; ++e) {
      if (incoming[e].score == 0) continue;
      const ScoreRecord record{e / places + 1, incoming[e]};
      if (mergeScoreRecords(stored, &record, 1)) ++result.recordsAdded;
    }
    if (result.recordsAdded == 0) return platform::SaveChoice::Keep;
    // The stored file's own key and filler: they stand before the scrambled records as written.
    ScoreSaveBytes kept;
    for (size_t i = 0; i < scoreKeyBytes; ++i) kept.key[i] = (*current)[i] ^ scoreFileMask[i];
    std::memcpy(kept.filler, current->data() + fillerOffset, sizeof kept.filler);
    out = tableBytes(stored, kept);
    return platform::SaveChoice::Write;
  };
  result.saved =
      platform::replaceFile(path, scoreFileSize, platform::SaveDeadline(), merge, writeStep);
  return result;
}

bool readScoreFile(HighScoreEntry entries[scoreEntryCount], const char* path) {
  uint8_t image[scoreFileSize];
  if (!platform::readWholeFile(path, image, scoreFileSize)) return false;
  if (decodeScoreFile(image, entries)) return true;
  platform::keepDamagedCopy(path);
  return false;
}
