// The file service in the browser (placeholder until browser storage lands): nothing is
// read and no save is made, so the score table lives in memory only.
#include "platform/files.h"

namespace platform {

bool writeAll(FileHandle, const uint8_t*, size_t) { return false; }

bool readWholeFile(const char*, uint8_t*, size_t) { return false; }

FileReplacement::FileReplacement(const char*) {}
FileReplacement::~FileReplacement() = default;
bool FileReplacement::readCurrent(uint8_t*, size_t) const { return false; }
bool FileReplacement::commit(const uint8_t*, size_t, WriteStep) { return false; }

DataDirectory userDataDirectory() { return {}; }

bool enterDataDirectory(const DataDirectory&, std::string& why) {
  why = "the browser keeps no data directory";
  return false;
}

}  // namespace platform
