#include "frontend/score_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/random.h"

const uint8_t scoreFileMask[scoreKeyBytes] = {0x51, 0x75, 0x6F, 0x62, 0x65, 0x78,
                                              0x32, 0xA7, 0x3C, 0xE9, 0x14};

namespace {

constexpr size_t checkOffset = 11;
constexpr size_t fillerOffset = 15;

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

bool writeAllBytes(int fd, const uint8_t* bytes, size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, bytes, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    bytes += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

bool writeScoreFile(const HighScoreEntry entries[scoreEntryCount], const char* path,
                    ScoreFileWriteStep writeStep) {
  // A link named "hiscores" is saved through, as opening it for writing would.
  std::string target = path;
  struct stat old;
  if (::lstat(path, &old) == 0 && S_ISLNK(old.st_mode)) {
    if (char* resolved = ::realpath(path, nullptr)) {
      target = resolved;
      std::free(resolved);
    }
  }
  const bool replacing = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  // A table the user made read-only stays as it is: the save is skipped as if the file
  // could not be opened for writing, with no random draws either.
  if (replacing && ::access(target.c_str(), W_OK) != 0) return false;

  // The temporary must live in the target's directory: rename only replaces atomically
  // within one file system.
  std::string temporary = target + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return false;  // like a file that cannot be opened: no random draws either

  // mkstemp makes the file private; a replaced table keeps the permissions it had, a new
  // one gets the usual permissions of a new file under the process's umask.
  const mode_t umaskBits = ::umask(0);
  ::umask(umaskBits);
  ::fchmod(fd, replacing ? (old.st_mode & 07777) : (0666 & ~umaskBits));

  uint8_t image[scoreFileSize] = {};
  uint8_t key[scoreKeyBytes];
  for (size_t i = 0; i < scoreKeyBytes; ++i) {
    key[i] = static_cast<uint8_t>(randomBelow(256));
    image[i] = key[i] ^ scoreFileMask[i];
  }
  for (size_t i = fillerOffset; i < scoreRecordOffset; ++i)
    image[i] = static_cast<uint8_t>(randomBelow(256));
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

  bool written = writeStep(fd, image, scoreFileSize) && ::fsync(fd) == 0;
  written = (::close(fd) == 0) && written;
  if (written && ::rename(temporary.c_str(), target.c_str()) == 0) return true;
  ::unlink(temporary.c_str());
  return false;
}

bool readScoreFile(HighScoreEntry entries[scoreEntryCount], const char* path) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  uint8_t image[scoreFileSize];
  const bool whole = std::fseek(file, 0, SEEK_END) == 0 &&
                     std::ftell(file) == static_cast<long>(scoreFileSize) &&
                     std::fseek(file, 0, SEEK_SET) == 0 &&
                     std::fread(image, 1, scoreFileSize, file) == scoreFileSize;
  std::fclose(file);
  if (!whole) return false;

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
    for (int b = 0; b < 4; ++b) score |= static_cast<uint32_t>(record[scoreNameBytes + b]) << (8 * b);
    entries[e].score = score;
  }
  return true;
}
