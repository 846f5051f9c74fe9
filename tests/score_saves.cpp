#include "tests/score_saves.h"

#include <cstring>
#include <vector>

namespace {

constexpr int places = 5;

// A save of entries to path. With a merged place (level 1..10, place 0..4) the table on
// disk, when there is one, takes that entry and becomes entries.
bool save(HighScoreEntry entries[scoreEntryCount], const char* path, platform::WriteStep writeStep,
          int mergedLevel, int mergedPlace) {
  const auto merge = [&](const std::vector<uint8_t>* current, std::vector<uint8_t>& out) {
    HighScoreEntry onDisk[scoreEntryCount];
    if (mergedLevel > 0 && current != nullptr && current->size() == scoreFileSize) {
      if (decodeScoreFile(current->data(), onDisk)) {
        const int first = places * (mergedLevel - 1);
        const HighScoreEntry added = entries[first + mergedPlace];
        const int place = makeRoomForScore(onDisk + first, added.score);
        if (place >= 0) onDisk[first + place] = added;
        std::memcpy(entries, onDisk, sizeof onDisk);
      } else {
        platform::keepDamagedCopy(path);
      }
    }
    out.resize(scoreFileSize);
    encodeScoreFile(entries, drawScoreSaveBytes(), out.data());
    return platform::SaveChoice::Write;
  };
  return platform::replaceFile(path, scoreFileSize, platform::SaveDeadline(), merge, writeStep);
}

}  // namespace

bool writeScoreFile(const HighScoreEntry entries[scoreEntryCount], const char* path,
                    platform::WriteStep writeStep) {
  HighScoreEntry copy[scoreEntryCount];
  std::memcpy(copy, entries, sizeof copy);
  return save(copy, path, writeStep, 0, 0);
}

bool saveScoreEntry(HighScoreEntry entries[scoreEntryCount], int level, int place, const char* path,
                    platform::WriteStep writeStep) {
  const int clampedLevel = level < 1 ? 1 : (level > 10 ? 10 : level);
  const int clampedPlace = place < 0 ? 0 : (place >= places ? places - 1 : place);
  return save(entries, path, writeStep, clampedLevel, clampedPlace);
}
