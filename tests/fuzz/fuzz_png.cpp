// libFuzzer target: Image::load from arbitrary bytes must fail cleanly or give a whole image.
#include <cstddef>
#include <cstdint>

#include "imaging/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Image image;
  if (image.load(data, size)) {
    const size_t count = size_t{image.width()} * image.height() * image.channels();
    // A successful load never gives an empty image.
    if (count == 0 || image.samples() == nullptr) __builtin_trap();
    // Read every sample so the sanitizers see an image smaller than it claims.
    unsigned sum = 0;
    for (size_t i = 0; i < count; ++i) sum += image.sample(i);
    asm volatile("" : : "r"(sum));
  }
  return 0;
}
