#include "imaging/shade.h"

#include <cstring>

void buildShadeTable(ShadeTable& table, float factor) {
  // A float times an 8-bit integer is exact in double precision, so the truncation sees
  // the true product: this is what puts entry 20 of the 0.65 table at 12.
  for (unsigned i = 0; i < 256; ++i) {
    table.entry[i] = static_cast<uint8_t>(static_cast<double>(factor) * i);
  }
}

namespace {

// The float with these bits (std::bit_cast, which not every C++20 library has yet).
float floatFromBits(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace

float shadeFactor35() { return floatFromBits(0x3EB33334u); }

float shadeFactor65() { return floatFromBits(0x3F266666u); }
