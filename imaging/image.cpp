// Image: construction, copies and conversions.
#include "imaging/image.h"

#include <cstring>

namespace {

// The sample count of a sized image; the product is kept in 32 bits like the fields.
uint32_t sampleCount(uint32_t width, uint32_t height, uint8_t channels) {
  return width * height * channels;
}

}  // namespace

Image::Image() = default;

Image::Image(uint32_t width, uint32_t height, uint8_t channels, const uint8_t* source) {
  create(width, height, channels, source);
}

Image::Image(const char* path) { load(path); }

Image::Image(const uint8_t* bytes, size_t length) { load(bytes, length); }

Image::Image(const Image& other) {
  create(other.width_, other.height_, other.channels_, other.samples_);
}

Image& Image::operator=(const Image& other) {
  if (this != &other) {
    create(other.width_, other.height_, other.channels_, other.samples_);
  }
  return *this;
}

Image::~Image() { release(); }

void Image::create(uint32_t width, uint32_t height, uint8_t channels, const uint8_t* source) {
  release();
  const uint32_t count = sampleCount(width, height, channels);
  // An empty source (a copy of an empty image) gives an empty image, not a zero-byte array.
  if (width == 0 && height == 0 && channels == 0) return;
  samples_ = new uint8_t[count];
  width_ = width;
  height_ = height;
  channels_ = channels;
  if (source != nullptr && count != 0) std::memcpy(samples_, source, count);
}

void Image::release() {
  width_ = 0;
  height_ = 0;
  channels_ = 0;
  delete[] samples_;
  samples_ = nullptr;
}

void Image::combineAlpha(const Image& rgb, const Image& alphaMask) {
  // Either source may be this image itself, which the release below would destroy.
  if (&rgb == this || &alphaMask == this) {
    const Image rgbCopy(rgb);
    const Image maskCopy(alphaMask);
    combineAlpha(rgbCopy, maskCopy);
    return;
  }
  release();
  if (rgb.channels_ != 3) return;
  const uint32_t width = rgb.width_;
  const uint32_t height = rgb.height_;
  create(width, height, 4, nullptr);
  // A mask without samples (no channels) counts as no mask rather than being read past its end.
  const bool hasMask = alphaMask.width_ * alphaMask.height_ != 0 && alphaMask.channels_ != 0;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t from = (y * width + x) * 3;
      const uint32_t to = (y * width + x) * 4;
      samples_[to] = rgb.samples_[from];
      samples_[to + 1] = rgb.samples_[from + 1];
      samples_[to + 2] = rgb.samples_[from + 2];
      uint8_t alpha = 255;
      if (hasMask) {
        const uint32_t mx = x * alphaMask.width_ / width;
        const uint32_t my = y * alphaMask.height_ / height;
        alpha = alphaMask.samples_[(my * alphaMask.width_ + mx) * alphaMask.channels_];
      }
      samples_[to + 3] = alpha;
    }
  }
}

Image Image::extractChannel(uint8_t k) const {
  Image result;
  if (k >= channels_) return result;
  result.create(width_, height_, 1, nullptr);
  const uint32_t pixels = width_ * height_;
  for (uint32_t i = 0; i < pixels; ++i) result.samples_[i] = samples_[i * channels_ + k];
  return result;
}

Image Image::toRgb() const {
  Image result;
  if (channels_ <= 2) return result;
  if (channels_ == 3) return *this;
  result.create(width_, height_, 3, nullptr);
  const uint32_t pixels = width_ * height_;
  for (uint32_t i = 0; i < pixels; ++i) {
    for (uint32_t k = 0; k < 3; ++k) result.samples_[i * 3 + k] = samples_[i * channels_ + k];
  }
  return result;
}
