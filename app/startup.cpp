#include "app/startup.h"

#include <cstdio>
#include <cstring>

#include "imaging/compositing.h"
#include "platform/platform.h"
#include "platform/resources.h"
#include "resources/resource_ids.h"

namespace {

// Decodes a picture resource. A missing one asks the program to end; start-up goes on
// with the image empty and every later step must cope with that. A failure is said in one
// line of the game's own (the PNG reader keeps libpng's messages to itself).
void loadPicture(Image& image, int id) {
  const platform::Resource resource = platform::findResource(id, platform::ResourceType::Picture);
  if (resource.data == nullptr) {
    std::fprintf(stderr, "quobex2: the picture resource %d is missing\n", id);
    platform::postQuit();
    image.release();
    return;
  }
  if (!image.load(resource.data, resource.size)) {
    std::fprintf(stderr, "quobex2: the picture resource %d cannot be decoded\n", id);
  }
}

constexpr int maskSide = 36;
constexpr int maskSamples = maskSide * maskSide;

// The strip holds the eight flash frames stacked upward, frame 0 at the bottom; each
// frame keeps the strip's first channel.
void cutMaskFrames(Image (&maskFrames)[8], const Image& strip) {
  const uint64_t pixels = uint64_t{strip.width()} * strip.height();
  if (strip.channels() == 0 || pixels < 8u * maskSamples) return;
  const unsigned n = strip.channels();
  Image frame(maskSide, maskSide, 1, nullptr);
  for (int f = 0; f < 8; ++f) {
    for (int j = 0; j < maskSamples; ++j) {
      frame.samples()[j] = strip.sample((static_cast<size_t>(maskSamples) * f + j) * n);
    }
    maskFrames[f] = frame;
  }
}

void putLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void putLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

struct WarmUpSounds {
  uint8_t pcm[warmUpPcmSize] = {};
  uint8_t adpcm[warmUpAdpcmSize] = {};

  WarmUpSounds() {
    std::memcpy(pcm, "RIFF", 4);
    putLe32(pcm + 4, 10276);
    std::memcpy(pcm + 8, "WAVEfmt ", 8);
    putLe32(pcm + 16, 16);
    putLe16(pcm + 20, 1);  // PCM
    putLe16(pcm + 22, 1);
    putLe32(pcm + 24, 44100);
    putLe32(pcm + 28, 88200);
    putLe16(pcm + 32, 2);
    putLe16(pcm + 34, 16);
    std::memcpy(pcm + 36, "data", 4);
    putLe32(pcm + 40, 10240);

    std::memcpy(adpcm, "RIFF", 4);
    putLe32(adpcm + 4, 1076);
    std::memcpy(adpcm + 8, "WAVEfmt ", 8);
    putLe32(adpcm + 16, 20);
    putLe16(adpcm + 20, 0x0011);  // IMA ADPCM
    putLe16(adpcm + 22, 1);
    putLe32(adpcm + 24, 22050);
    putLe32(adpcm + 28, 11100);
    putLe16(adpcm + 32, 512);
    putLe16(adpcm + 34, 4);
    putLe16(adpcm + 36, 2);
    putLe16(adpcm + 38, 1017);
    std::memcpy(adpcm + 40, "data", 4);
    putLe32(adpcm + 44, 1024);
    std::memcpy(adpcm + 1072, "fact", 4);
    putLe32(adpcm + 1076, 4);
    putLe32(adpcm + 1080, 2560);
  }
};

const WarmUpSounds& warmUpSounds() {
  static const WarmUpSounds sounds;
  return sounds;
}

// The screens and the water, made in start-up's last step.
void makeScreens(World& world) {
  // The menu, the high-score screen and the pause menu show the same half-bright
  // stone: one picture, held by the three of them.
  const SharedPicture halfBrightStone =
      makeHalfBrightStone(platform::frameWidth, platform::frameHeight, world.texture);

  world.game = std::make_unique<GameState>();
  world.game->prepare(world.texture, halfBrightStone);
  world.game->newGame(5, 0);

  world.menu = std::make_unique<MainMenu>();
  world.menu->prepare(halfBrightStone);

  world.scores = std::make_unique<HighScoreTable>();
  world.scores->prepare(halfBrightStone);
  world.scores->load(scoreFileName);

  world.ripples =
      std::make_unique<RippleBackground>(100, 30, 10, platform::frameWidth, platform::frameHeight);
}

}  // namespace

const uint8_t* warmUpPcm() { return warmUpSounds().pcm; }
const uint8_t* warmUpAdpcm() { return warmUpSounds().adpcm; }

void drawLoadingProgress(void* context, int step) {
  const LoadingProgress& p = *static_cast<const LoadingProgress*>(context);
  const size_t rowBytes = static_cast<size_t>(p.width) * 3;
  if (p.texture->channels() >= 3 && p.texture->width() > 0 && p.texture->height() > 0) {
    tileTexture(p.pixels, p.width, p.height, *p.texture);
  } else {
    std::memset(p.pixels, 0, rowBytes * p.height);
  }
  // Everything at half brightness but the bar: window lines 110..129 (the same rows
  // counted from either edge), columns 10 to 10 + 30 * step - 1.
  const size_t barStart = 30;
  const size_t barEnd = std::min(rowBytes, static_cast<size_t>(30 + 90 * step));
  for (int r = 0; r < p.height; ++r) {
    uint8_t* row = p.pixels + rowBytes * r;
    const bool barRow = r >= 110 && r <= 129;
    for (size_t i = 0; i < rowBytes; ++i) {
      if (barRow && i >= barStart && i < barEnd) continue;
      row[i] >>= 1;
    }
  }
  platform::present(p.pixels);
}

void startUpStep(World& world, uint8_t* frame, int step) {
  // The loading bar's context is only pointers, the same at every step.
  LoadingProgress progress{&world.texture, frame, platform::frameWidth, platform::frameHeight};
  switch (step) {
    case 0: {
      loadPicture(world.texture, resource::stone);
      Image strip;
      loadPicture(strip, resource::flashStrip);
      cutMaskFrames(world.maskFrames, strip);
      drawLoadingProgress(&progress, 1);
      break;
    }
    case 1: {
      Image sheet;
      loadPicture(sheet, resource::fontSheet);
      world.fontLarge = std::make_unique<Font>(sheet);
      world.fontMedium = std::make_unique<Font>(*world.fontLarge);
      world.fontSmall = std::make_unique<Font>(*world.fontLarge);
      break;
    }
    case 2:
      // An empty sheet (missing or undecodable) resamples to blank glyphs.
      world.fontMedium->rescale(8, 16, drawLoadingProgress, &progress, 1, 7);
      break;
    case 3: world.fontSmall->rescale(6, 12, drawLoadingProgress, &progress, 7, 10); break;
    case 4: {
      // Silence, played only to open the sound output before the first real effect.
      platform::playSoundMemory(warmUpPcm(), warmUpPcmSize);
      platform::playSoundMemory(warmUpAdpcm(), warmUpAdpcmSize);
      drawLoadingProgress(&progress, 10);

      makeScreens(world);
      break;
    }
    default: break;
  }
}

void startUp(World& world, uint8_t* frame) {
  for (int step = 0; step < startUpSteps; ++step) startUpStep(world, frame, step);
}

void shutDown(World& world) {
  world.ripples.reset();
  world.scores.reset();
  world.menu.reset();
  world.game.reset();
  world.fontSmall.reset();
  world.fontMedium.reset();
  world.fontLarge.reset();
  for (int f = 7; f >= 0; --f) world.maskFrames[f].release();
  world.texture.release();
}
