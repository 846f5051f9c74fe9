// What the game thread prepares before its first frame and destroys after its last:
// pictures, flash frames, fonts, the sound warm-up, the screens (the game screen builds
// the shade tables it draws with) and the rippling background.
#pragma once

#include <cstdint>
#include <memory>

#include "effects/ripple.h"
#include "frontend/high_score_table.h"
#include "frontend/main_menu.h"
#include "game/game_state.h"
#include "imaging/font.h"
#include "imaging/image.h"

// Everything the game thread owns for its whole life, made in this order by startUp
// and destroyed in the reverse order by shutDown.
struct World {
  Image texture;
  Image maskFrames[8];
  std::unique_ptr<Font> fontLarge;
  std::unique_ptr<Font> fontMedium;
  std::unique_ptr<Font> fontSmall;
  std::unique_ptr<GameState> game;
  std::unique_ptr<MainMenu> menu;
  std::unique_ptr<HighScoreTable> scores;
  std::unique_ptr<RippleBackground> ripples;
};

// The loading indicator's context: what drawLoadingProgress draws with and into.
struct LoadingProgress {
  const Image* texture;
  uint8_t* pixels;
  int width;
  int height;
};

// Draws the loading bar for step 0..10 over the half-bright stone and presents it.
// Its signature is that of the font rescale's progress callback.
void drawLoadingProgress(void* context, int step);

// The two silent sounds that open the sound output before the first effect: complete
// RIFF WAVE images of 10284 bytes (16-bit PCM, 44100 Hz) and 1084 bytes (IMA ADPCM,
// 22050 Hz). They live as long as the program, since a sound may still be playing.
const uint8_t* warmUpPcm();
const uint8_t* warmUpAdpcm();
constexpr size_t warmUpPcmSize = 10284;
constexpr size_t warmUpAdpcmSize = 1084;

// Fills world in start-up order; frame is the 320x240 frame buffer the loading bar uses.
// A missing picture resource posts quit and leaves its image empty.
void startUp(World& world, uint8_t* frame);
// The same work in startUpSteps steps, run in order 0, 1, ... by a host that shows the
// loading bar between them (a browser page, whose one thread must return to the browser
// for anything to appear). Each step that moves the bar presents the frame.
constexpr int startUpSteps = 5;
void startUpStep(World& world, uint8_t* frame, int step);
// Destroys what startUp made, in reverse order. The shade tables stay.
void shutDown(World& world);
