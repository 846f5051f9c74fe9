// A pixel buffer with guard bytes on both sides, to show that nothing is written outside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class GuardedBuffer {
 public:
  static constexpr size_t guard = 64;
  static constexpr uint8_t guardValue = 0xA5;

  GuardedBuffer(int width, int height, int channels)
      : width_(width),
        height_(height),
        channels_(channels),
        bytes_(guard * 2 + static_cast<size_t>(width) * height * channels, guardValue) {}

  uint8_t* pixels() { return bytes_.data() + guard; }
  const uint8_t* pixels() const { return bytes_.data() + guard; }
  size_t size() const { return static_cast<size_t>(width_) * height_ * channels_; }
  uint8_t& at(int x, int y, int k) {
    return pixels()[(static_cast<size_t>(y) * width_ + x) * channels_ + k];
  }

  // Fills the inside with a pattern that differs from pixel to pixel and channel to channel.
  void fillPattern() {
    for (size_t i = 0; i < size(); ++i) pixels()[i] = static_cast<uint8_t>(i * 37 + 11);
  }
  std::vector<uint8_t> inside() const { return {pixels(), pixels() + size()}; }

  bool guardsIntact() const {
    for (size_t i = 0; i < guard; ++i) {
      if (bytes_[i] != guardValue || bytes_[bytes_.size() - 1 - i] != guardValue) return false;
    }
    return true;
  }

  int width() const { return width_; }
  int height() const { return height_; }
  int channels() const { return channels_; }

 private:
  int width_;
  int height_;
  int channels_;
  std::vector<uint8_t> bytes_;
};
