// Writes one frame of the ripple background as a PNG, so the refraction can be judged
// by eye: a checkerboard with a fine grid seen through a few drops of different ages,
// two of them on edges to show the folding. Usage: ripple_preview <output.png>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "effects/ripple.h"
#include "imaging/image.h"
#include "platform/platform.h"

namespace {

// B,G,R, bottom row first, like the frame: 20-pixel checks tinted by position, with a
// light line every 10 pixels so that every bend of the sampling shows.
std::vector<uint8_t> makePattern() {
  std::vector<uint8_t> picture(platform::frameBytes);
  for (int y = 0; y < platform::frameHeight; ++y) {
    for (int x = 0; x < platform::frameWidth; ++x) {
      uint8_t* pixel = &picture[(y * platform::frameWidth + x) * 3];
      const bool light = ((x / 20) + (y / 20)) % 2 == 0;
      const bool line = x % 10 == 0 || y % 10 == 0;
      const int base = light ? 150 : 40;
      pixel[0] = static_cast<uint8_t>(line ? 240 : base + y / 4);  // blue grows upward
      pixel[1] = static_cast<uint8_t>(line ? 240 : base);
      pixel[2] = static_cast<uint8_t>(line ? 240 : base + x / 4);  // red grows rightward
    }
  }
  return picture;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
    return 2;
  }
  RippleBackground ripples(100, 30, 6, platform::frameWidth, platform::frameHeight);
  // A commented drop keeps its line: clang-format would pack it beside others.
  // clang-format off
  const RippleBackground::Drop drops[] = {
      {70, 170, 12},   // young: a small dimple
      {200, 150, 30},  // a full ring
      {120, 60, 55},   // wide and fading
      {260, 60, 40},
      {0, 200, 35},    // on the left edge: folded onto itself
      {320, 10, 45},   // in the bottom-right corner: folded twice
  };
  // clang-format on
  for (int i = 0; i < 6; ++i) ripples.mutableDrops()[i] = drops[i];
  ripples.buildMap();

  const std::vector<uint8_t> picture = makePattern();
  std::vector<uint8_t> frame(platform::frameBytes);
  ripples.paint(frame.data(), picture.data());

  // The frame is B,G,R and an Image is R,G,B; both keep the bottom row first.
  Image image(platform::frameWidth, platform::frameHeight, 3, nullptr);
  for (int i = 0; i < platform::frameWidth * platform::frameHeight; ++i) {
    image.samples()[i * 3 + 0] = frame[i * 3 + 2];
    image.samples()[i * 3 + 1] = frame[i * 3 + 1];
    image.samples()[i * 3 + 2] = frame[i * 3 + 0];
  }
  if (!image.save(argv[1])) {
    std::fprintf(stderr, "could not write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
