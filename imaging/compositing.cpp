// Compositing into raw pixel buffers: blend operations, masks, tiling, shade tables, icons.
#include "imaging/compositing.h"

#include <bit>
#include <cstddef>
#include <cstring>

ShadeTable shade35{};
ShadeTable shade65{};

namespace {

// One half of an anti-aliased arrow head, 10 rows of 6; the makers mirror it into a whole head.
constexpr uint8_t arrowShape[60] = {
    48, 128, 128, 128, 128, 128,  //
    16, 239, 255, 255, 255, 255,  //
    0,  128, 255, 255, 255, 255,  //
    0,  16,  223, 255, 255, 255,  //
    0,  0,   96,  255, 255, 255,  //
    0,  0,   0,   223, 255, 255,  //
    0,  0,   0,   80,  255, 255,  //
    0,  0,   0,   0,   191, 255,  //
    0,  0,   0,   0,   64,  255,  //
    0,  0,   0,   0,   0,   96,   //
};

// The minimise and close boxes, 22x10, bottom row first.
constexpr uint8_t windowButtonsShape[220] = {
    128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 0, 0,
    128, 128, 128, 128, 128, 128, 128, 128, 128, 128,  //
    128, 0,   0,   0,   0,   0,   0,   0,   0,   128, 0, 0,
    128, 0,   0,   0,   0,   0,   0,   0,   0,   128,  //
    128, 0,   255, 255, 255, 255, 255, 255, 0,   128, 0, 0,
    128, 0,   255, 255, 0,   0,   255, 255, 0,   128,  //
    128, 0,   255, 255, 255, 255, 255, 255, 0,   128, 0, 0,
    128, 0,   255, 255, 255, 255, 255, 255, 0,   128,  //
    128, 0,   0,   0,   0,   0,   0,   0,   0,   128, 0, 0,
    128, 0,   0,   255, 255, 255, 255, 0,   0,   128,  //
    128, 0,   0,   0,   0,   0,   0,   0,   0,   128, 0, 0,
    128, 0,   0,   255, 255, 255, 255, 0,   0,   128,  //
    128, 0,   0,   0,   0,   0,   0,   0,   0,   128, 0, 0,
    128, 0,   255, 255, 255, 255, 255, 255, 0,   128,  //
    128, 0,   0,   0,   0,   0,   0,   0,   0,   128, 0, 0,
    128, 0,   255, 255, 0,   0,   255, 255, 0,   128,  //
    128, 0,   0,   0,   0,   0,   0,   0,   0,   128, 0, 0,
    128, 0,   0,   0,   0,   0,   0,   0,   0,   128,  //
    128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 0, 0,
    128, 128, 128, 128, 128, 128, 128, 128, 128, 128,  //
};

// Folds 0..10 onto the six columns of arrowShape: 0,1,2,3,4,5,5,4,3,2,1.
unsigned mirror(unsigned i) { return i <= 5 ? i : 11 - i; }

// The shared walk of blendImage and blendImageOnce; coverage may be null.
void blendMask(const Image& mask, int x, int y, uint8_t* pixels, int width, int height,
               int channels, BlendOp op, uint8_t* coverage) {
  const uint8_t* samples = mask.samples();
  if (samples == nullptr || mask.channels() == 0) return;
  const long long maskWidth = mask.width();
  const long long maskHeight = mask.height();
  for (long long sx = 0; sx < maskWidth; ++sx) {
    const long long dx = x + sx;
    if (dx < 0 || dx >= width) continue;
    for (long long sy = 0; sy < maskHeight; ++sy) {
      const long long dy = y + sy;
      if (dy < 0 || dy >= height) continue;
      const unsigned m = samples[sy * maskWidth + sx];
      const size_t pixel = static_cast<size_t>(dy * width + dx);
      if (coverage != nullptr) {
        if (coverage[pixel] != 0 || m == 0) continue;
        coverage[pixel] = 1;
      }
      uint8_t* destination = pixels + pixel * channels;
      for (int k = 0; k < channels; ++k) {
        destination[k] = static_cast<uint8_t>(op(m, destination[k]));
      }
    }
  }
}

// A one-channel icon of the given size; sample(x, y) fills each pixel.
template <typename Sample>
Image makeIcon(uint32_t width, uint32_t height, Sample sample) {
  Image icon(width, height, 1, nullptr);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) icon.samples()[y * width + x] = sample(x, y);
  }
  return icon;
}

}  // namespace

unsigned blendAdd(unsigned m, unsigned d) {
  const unsigned sum = (m & 0xFF) + (d & 0xFF);
  return sum > 255 ? 255 : sum;
}

unsigned blendScreen(unsigned m, unsigned d) {
  m &= 0xFF;
  d &= 0xFF;
  return m + d * (255 - m) / 255;
}

unsigned blendAddHalf(unsigned m, unsigned d) {
  m &= 0xFF;
  d &= 0xFF;
  if (m == 0) return d;
  const unsigned sum = d + m / 2;
  return sum > 255 ? 255 : sum;
}

void blendImage(const Image& mask, int x, int y, uint8_t* pixels, int width, int height,
                int channels, BlendOp op) {
  blendMask(mask, x, y, pixels, width, height, channels, op, nullptr);
}

void blendImageOnce(const Image& mask, int x, int y, uint8_t* pixels, int width, int height,
                    int channels, BlendOp op, uint8_t* coverage) {
  blendMask(mask, x, y, pixels, width, height, channels, op, coverage);
}

void tileTexture(uint8_t* pixels, unsigned width, unsigned height, const Image& texture) {
  const unsigned textureWidth = texture.width();
  const unsigned textureHeight = texture.height();
  // Texels are read as packed R,G,B triples; fewer channels would read past the samples.
  // Without a usable texture (a missing picture ends the program after one frame) the
  // buffer is painted black, so nothing downstream reads unset bytes.
  if (texture.samples() == nullptr || texture.channels() < 3 || textureWidth == 0 ||
      textureHeight == 0) {
    std::memset(pixels, 0, static_cast<size_t>(width) * height * 3);
    return;
  }
  const uint8_t* texels = texture.samples();
  for (unsigned y = 0; y < height; ++y) {
    const size_t rowBase = static_cast<size_t>(y % textureHeight) * textureWidth;
    uint8_t* destination = pixels + static_cast<size_t>(y) * width * 3;
    unsigned tx = 0;
    for (unsigned x = 0; x < width; ++x) {
      const uint8_t* texel = texels + (rowBase + tx) * 3;
      destination[0] = texel[2];
      destination[1] = texel[1];
      destination[2] = texel[0];
      destination += 3;
      if (++tx == textureWidth) tx = 0;
    }
  }
}

void tileTextureHalved(uint8_t* pixels, unsigned width, unsigned height, const Image& texture) {
  tileTexture(pixels, width, height, texture);
  const size_t samples = static_cast<size_t>(width) * height * 3;
  for (size_t i = 0; i < samples; ++i) pixels[i] >>= 1;
}

void buildShadeTable(ShadeTable& table, float factor) {
  // A float times an 8-bit integer is exact in double precision, so the truncation sees
  // the true product: this is what puts entry 20 of the 0.65 table at 12.
  for (unsigned i = 0; i < 256; ++i) {
    table.entry[i] = static_cast<uint8_t>(static_cast<double>(factor) * i);
  }
}

float shadeFactor35() { return std::bit_cast<float>(0x3EB33334u); }

float shadeFactor65() { return std::bit_cast<float>(0x3F266666u); }

Image makeRightArrowIcon() {
  return makeIcon(10, 11, [](uint32_t x, uint32_t y) { return arrowShape[6 * x + mirror(y)]; });
}

Image makeLeftArrowIcon() {
  return makeIcon(10, 11,
                  [](uint32_t x, uint32_t y) { return arrowShape[6 * (9 - x) + mirror(y)]; });
}

Image makeUpDownArrowIcon() {
  return makeIcon(11, 20, [](uint32_t x, uint32_t y) {
    const uint32_t r = y <= 9 ? 9 - y : y - 10;
    return arrowShape[6 * r + mirror(x)];
  });
}

Image makeWindowButtonsIcon() { return Image(22, 10, 1, windowButtonsShape); }

void darkenRect(int rectWidth, int rectHeight, int x, int y, uint8_t* pixels, int width,
                int height) {
  for (long long j = 0; j < rectHeight; ++j) {
    const long long dy = y + j;
    if (dy < 0 || dy >= height) continue;
    for (long long i = 0; i < rectWidth; ++i) {
      const long long dx = x + i;
      if (dx < 0 || dx >= width) continue;
      uint8_t* pixel = pixels + (dy * width + dx) * 3;
      pixel[0] >>= 1;
      pixel[1] >>= 1;
      pixel[2] >>= 1;
    }
  }
}
