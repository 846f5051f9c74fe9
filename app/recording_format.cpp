#include "app/recording_format.h"

#include <vector>

namespace recording {

using platform::MessageId;

uint8_t kindOf(MessageId id) {
  for (uint8_t k = 1; k < inputKindCount; ++k) {
    if (inputKinds[k] == id) return k;
  }
  return 0;
}

bool carriesPosition(MessageId id) {
  return id == MessageId::MouseMove || id == MessageId::LButtonDown || id == MessageId::LButtonUp;
}

uint32_t crc32(uint32_t crc, const uint8_t* data, size_t size) {
  static const auto table = [] {
    std::vector<uint32_t> t(256);
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

}  // namespace recording
