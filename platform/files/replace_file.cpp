#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/files.h"
#include "platform/files/file_replacement.h"

namespace platform {

namespace {

// How many times a first save of a file starts again after another save made the file
// first (FileReplacement::lostRace): each round merges into the newer file, and a file
// appears only once.
constexpr int firstSaveRounds = 8;

}  // namespace

bool replaceFile(const char* path, size_t maxSize, const SaveDeadline& deadline,
                 const SaveMerge& merge, WriteStep step) {
  for (int round = 0; round < firstSaveRounds; ++round) {
    FileReplacement replacement(path, &deadline);
    if (!replacement.ready()) return false;
    std::vector<uint8_t> current;
    const bool found = replacement.readCurrent(current, maxSize);
    std::vector<uint8_t> bytes;
    switch (merge(found ? &current : nullptr, bytes)) {
      case SaveChoice::Keep: return true;
      case SaveChoice::Remove: removeFile(path); return true;
      case SaveChoice::Write: break;
    }
    if (replacement.commit(bytes.data(), bytes.size(), step)) return true;
    if (!replacement.lostRace()) return false;
  }
  return false;
}

}  // namespace platform
