// Compositing into raw pixel buffers (normally the 320x240 B,G,R frame): blend operations,
// masks, texture tiling, grey and rectangle darkening.
// Buffers are bottom-up: pixel (x, y) channel k is at (y * width + x) * channels + k.
#pragma once

#include <cstdint>
#include <memory>

#include "imaging/image.h"

// How a mask sample m lightens a destination sample d; returns the new sample.
using BlendOp = unsigned (*)(unsigned m, unsigned d);

// min(255, m + d)
unsigned blendAdd(unsigned m, unsigned d);
// m + floor(d * (255 - m) / 255)
unsigned blendScreen(unsigned m, unsigned d);
// d when m is 0, else min(255, d + m / 2)
unsigned blendAddHalf(unsigned m, unsigned d);

// Lays a block of one-channel samples (blockWidth x blockHeight, rows stride samples apart,
// bottom row first) with its first sample at (x, y); clipped to the buffer. With coverage
// (a width*height map, or null) each destination pixel is blended at most once. What
// blendImage, blendImageOnce and Font::drawText (one glyph cell at a time) are made of.
void blendSamples(const uint8_t* samples, long long stride, long long blockWidth,
                  long long blockHeight, long long x, long long y, uint8_t* pixels, int width,
                  int height, int channels, BlendOp op, uint8_t* coverage);
// Lays a one-channel mask with its pixel (0, 0) at (x, y); clipped to the buffer.
void blendImage(const Image& mask, int x, int y, uint8_t* pixels, int width, int height,
                int channels, BlendOp op);
// As blendImage, but each destination pixel is blended at most once, tracked in the
// caller's width*height coverage map.
void blendImageOnce(const Image& mask, int x, int y, uint8_t* pixels, int width, int height,
                    int channels, BlendOp op, uint8_t* coverage);
// Fills a 3-channel B,G,R buffer with an R,G,B texture repeated from the corner; black
// when the texture is empty or has fewer than 3 channels.
void tileTexture(uint8_t* pixels, unsigned width, unsigned height, const Image& texture);
// As tileTexture, then every sample halved: the half-bright stone the menus, the
// high-score screen and the paused game are drawn over.
void tileTextureHalved(uint8_t* pixels, unsigned width, unsigned height, const Image& texture);
// A picture that several screens draw from and none changes: made once, freed with its
// last holder.
using SharedPicture = std::shared_ptr<const uint8_t[]>;
// A new width*height B,G,R picture of the half-bright stone (tileTextureHalved). Start-up
// makes the one the menu, the high-score screen and the pause menu share; a screen
// prepared on its own (in tests) makes its own.
SharedPicture makeHalfBrightStone(unsigned width, unsigned height, const Image& texture);

// Turns count B,G,R pixels grey in place: g = (78 R + 150 G + 28 B) >> 8 on each; the
// frame loop's picture of an inactive window.
void greyPixels(uint8_t* pixels, int count);

// Halves the three samples of every pixel of the rectangle whose lower-left corner is
// (x, y) in a 3-channel buffer; the parts outside the buffer are skipped.
void darkenRect(int rectWidth, int rectHeight, int x, int y, uint8_t* pixels, int width,
                int height);
