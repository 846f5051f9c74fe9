// The one pixel-buffer type: a size, a channel count and an owned array of 8-bit samples,
// rows bottom-up, channels in decoded order (R, G, B, A). Copies are deep.
// Pictures, glyph sheets, mask frames and icons are all Images; only the game thread uses them.
#pragma once

#include <cstddef>
#include <cstdint>

class Image {
 public:
  // An empty image: no samples, all sizes 0.
  Image();
  // A sized image; copies width*height*channels bytes from source, or leaves them
  // uninitialised when source is null (callers write all of them before reading).
  Image(uint32_t width, uint32_t height, uint8_t channels, const uint8_t* source);
  // Loads a PNG file; an image that fails to load is empty.
  explicit Image(const char* path);
  // Decodes a PNG held in memory; an image that fails to decode is empty.
  Image(const uint8_t* bytes, size_t length);
  Image(const Image& other);
  Image& operator=(const Image& other);
  ~Image();

  // Replaces the contents with a sized image, as the sized constructor.
  void create(uint32_t width, uint32_t height, uint8_t channels, const uint8_t* source);
  // Makes the image empty and frees its samples.
  void release();

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  uint8_t channels() const { return channels_; }
  uint8_t* samples() { return samples_; }
  const uint8_t* samples() const { return samples_; }
  // The sample at a linear position (no bounds check).
  uint8_t sample(size_t index) const { return samples_[index]; }

  // This image becomes a 4-channel copy of the 3-channel rgb with alpha from channel 0
  // of alphaMask scaled to its size (nearest sample); 255 when the mask is empty.
  void combineAlpha(const Image& rgb, const Image& alphaMask);
  // A one-channel image of channel k; empty when k is not below channels().
  Image extractChannel(uint8_t k) const;
  // A three-channel image of the first three channels; empty for 1 or 2 channels.
  Image toRgb() const;

  // PNG input and output (png.cpp). Every load releases the image first; on failure
  // it stays empty. Paths must end in "png" (any case).
  bool load(const char* path);
  bool load(const uint8_t* bytes, size_t length);
  bool save(const char* path) const;

 private:
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  uint8_t channels_ = 0;
  uint8_t* samples_ = nullptr;
};

// True when text ends with suffix, compared without regard to case.
bool endsWithNoCase(const char* text, const char* suffix);

// The PNG codec behind Image::load and Image::save; false on any failure.
bool decodePngMemory(Image& image, const uint8_t* bytes, size_t length);
bool decodePngFile(Image& image, const char* path);
bool encodePngFile(const Image& image, const char* path);
