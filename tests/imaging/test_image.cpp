#include "imaging/image.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

Image numbered(uint32_t width, uint32_t height, uint8_t channels) {
  std::vector<uint8_t> bytes(width * height * channels);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  return Image(width, height, channels, bytes.data());
}

std::vector<uint8_t> samplesOf(const Image& image) {
  const size_t count = size_t{image.width()} * image.height() * image.channels();
  return {image.samples(), image.samples() + count};
}

void expectEmpty(const Image& image) {
  EXPECT_EQ(image.width(), 0u);
  EXPECT_EQ(image.height(), 0u);
  EXPECT_EQ(image.channels(), 0u);
  EXPECT_EQ(image.samples(), nullptr);
}

TEST(Image, DefaultIsEmpty) { expectEmpty(Image()); }

TEST(Image, SizedConstructorCopiesTheSource) {
  const uint8_t source[6] = {1, 2, 3, 4, 5, 6};
  const Image image(2, 1, 3, source);
  EXPECT_EQ(image.width(), 2u);
  EXPECT_EQ(image.height(), 1u);
  EXPECT_EQ(image.channels(), 3u);
  EXPECT_EQ(samplesOf(image), std::vector<uint8_t>(source, source + 6));
  EXPECT_EQ(image.sample(4), 5);
}

TEST(Image, CopiesAreDeep) {
  Image original = numbered(3, 2, 3);
  Image copy(original);
  Image assigned;
  assigned = original;
  const std::vector<uint8_t> before = samplesOf(original);
  original.samples()[0] ^= 0xFF;
  EXPECT_NE(copy.samples(), original.samples());
  EXPECT_EQ(samplesOf(copy), before);
  EXPECT_EQ(samplesOf(assigned), before);
}

TEST(Image, SelfAssignmentKeepsTheSamples) {
  Image image = numbered(4, 3, 1);
  const std::vector<uint8_t> before = samplesOf(image);
  Image& alias = image;
  image = alias;
  EXPECT_EQ(image.width(), 4u);
  EXPECT_EQ(samplesOf(image), before);
}

TEST(Image, CopyingAnEmptyImageGivesAnEmptyImage) {
  const Image empty;
  expectEmpty(Image(empty));
  Image target = numbered(2, 2, 3);
  target = empty;
  expectEmpty(target);
}

TEST(Image, CreateReplacesAndReleaseEmpties) {
  Image image = numbered(5, 5, 4);
  const uint8_t source[2] = {9, 8};
  image.create(1, 2, 1, source);
  EXPECT_EQ(image.width(), 1u);
  EXPECT_EQ(image.height(), 2u);
  EXPECT_EQ(image.channels(), 1u);
  EXPECT_EQ(samplesOf(image), (std::vector<uint8_t>{9, 8}));
  image.release();
  expectEmpty(image);
}

TEST(Image, ExtractChannel) {
  const uint8_t source[6] = {1, 2, 3, 4, 5, 6};
  const Image rgb(2, 1, 3, source);
  const Image green = rgb.extractChannel(1);
  EXPECT_EQ(green.channels(), 1u);
  EXPECT_EQ(samplesOf(green), (std::vector<uint8_t>{2, 5}));
  expectEmpty(rgb.extractChannel(3));

  const Image grey = numbered(3, 3, 1);
  EXPECT_EQ(samplesOf(grey.extractChannel(0)), samplesOf(grey));
}

TEST(Image, ToRgb) {
  expectEmpty(numbered(2, 2, 1).toRgb());
  expectEmpty(numbered(2, 2, 2).toRgb());
  const Image rgb = numbered(2, 2, 3);
  EXPECT_EQ(samplesOf(rgb.toRgb()), samplesOf(rgb));

  const uint8_t rgba[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const Image converted = Image(2, 1, 4, rgba).toRgb();
  EXPECT_EQ(converted.channels(), 3u);
  EXPECT_EQ(samplesOf(converted), (std::vector<uint8_t>{1, 2, 3, 5, 6, 7}));
}

TEST(Image, CombineAlphaScalesTheMaskByNearestSample) {
  const Image rgb = numbered(4, 4, 3);
  const uint8_t maskSamples[4] = {10, 20, 30, 40};  // (0,0) (1,0) (0,1) (1,1)
  const Image mask(2, 2, 1, maskSamples);
  Image result;
  result.combineAlpha(rgb, mask);
  ASSERT_EQ(result.channels(), 4u);
  ASSERT_EQ(result.width(), 4u);
  for (uint32_t y = 0; y < 4; ++y) {
    for (uint32_t x = 0; x < 4; ++x) {
      const size_t pixel = y * 4 + x;
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(result.sample(pixel * 4 + k), rgb.sample(pixel * 3 + k));
      EXPECT_EQ(result.sample(pixel * 4 + 3), maskSamples[(y / 2) * 2 + x / 2]) << x << "," << y;
    }
  }
}

TEST(Image, CombineAlphaWithoutMaskIsOpaqueAndNeedsRgb) {
  Image result = numbered(1, 1, 1);
  result.combineAlpha(numbered(3, 2, 3), Image());
  ASSERT_EQ(result.channels(), 4u);
  for (size_t pixel = 0; pixel < 6; ++pixel) EXPECT_EQ(result.sample(pixel * 4 + 3), 255);

  result.combineAlpha(numbered(3, 2, 4), Image());
  expectEmpty(result);
}

TEST(Image, CombineAlphaFromItself) {
  Image image = numbered(2, 2, 3);
  const std::vector<uint8_t> before = samplesOf(image);
  image.combineAlpha(image, image);
  ASSERT_EQ(image.channels(), 4u);
  for (size_t pixel = 0; pixel < 4; ++pixel) {
    EXPECT_EQ(image.sample(pixel * 4), before[pixel * 3]);
    EXPECT_EQ(image.sample(pixel * 4 + 3), before[pixel * 3]);  // channel 0 of the mask
  }
}

}  // namespace
