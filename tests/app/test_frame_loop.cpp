// The game on the headless platform: start-up with the real resources, the frame loop's
// timing, window states and screen switch, and the whole program run by the headless
// platform's one thread and by the desktop platforms' two threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/frame_loop.h"
#include "app/program.h"
#include "app/startup.h"
#include "app/window_proc.h"
#include "imaging/compositing.h"
#include "platform/common/threaded_host.h"
#include "platform/headless/headless.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "scores/score_file.h"
#include "screen/window_buttons.h"
#include "tests/score_saves.h"
#include "tests/temp_directory.h"

namespace {

namespace headless = platform::headless;
namespace fs = std::filesystem;
using platform::Message;
using platform::MessageId;

// Runs each test in a fresh working directory, since start-up reads "hiscores" there.
class InTempDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = fs::current_path();
    directory = makeTempDirectory("quobex2-loop.");
    fs::current_path(directory);
    headless::reset();
    platform::seedRandom(1234);
  }
  void TearDown() override {
    fs::current_path(previous);
    fs::remove_all(directory);
  }
  fs::path previous, directory;
};

TEST(BackgroundSteps, CarryTheRemainder) {
  struct Case {
    int32_t carry, elapsed, steps, carryAfter;
  } cases[] = {{10, 60, 2, 20}, {0, 24, 0, 24}, {24, 1, 1, 0},
               {0, 25, 1, 0},   {0, 0, 0, 0},   {3, 1000, 40, 3}};
  for (const Case& c : cases) {
    int32_t carry = c.carry;
    EXPECT_EQ(backgroundSteps(carry, c.elapsed), c.steps) << c.carry << "+" << c.elapsed;
    EXPECT_EQ(carry, c.carryAfter) << c.carry << "+" << c.elapsed;
  }
}

TEST(GreyFrame, KeepsGreyAndWhiteAndWeighsTheChannels) {
  std::vector<uint8_t> frame(platform::frameBytes);
  const uint8_t pixels[][3] = {{255, 255, 255}, {0, 0, 0},   {77, 77, 77}, {255, 0, 0},
                               {0, 255, 0},     {0, 0, 255}, {10, 200, 40}};
  for (size_t i = 0; i < frame.size(); i += 3) std::memcpy(&frame[i], pixels[(i / 3) % 7], 3);
  greyFrame(frame.data());
  // Bytes are B, G, R: grey = (78 R + 150 G + 28 B) >> 8.
  const uint8_t expected[] = {255,
                              0,
                              77,
                              (255 * 28) >> 8,
                              (255 * 150) >> 8,
                              (255 * 78) >> 8,
                              (78 * 40 + 150 * 200 + 28 * 10) >> 8};
  for (int p = 0; p < 7; ++p) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(frame[p * 3 + k], expected[p]) << "pixel " << p;
  }
  std::vector<uint8_t> again = frame;
  greyFrame(again.data());
  EXPECT_EQ(again, frame) << "a grey frame greyed again stays unchanged";
}

TEST(GreyFrame, EveryPixelOfAFrameOfNoiseGetsItsGrey) {
  std::vector<uint8_t> frame(platform::frameBytes);
  uint32_t state = 12345;
  for (uint8_t& byte : frame) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(state >> 16);
  }
  const std::vector<uint8_t> colour = frame;
  greyFrame(frame.data());
  for (size_t i = 0; i < frame.size(); i += 3) {
    const unsigned b = colour[i], g = colour[i + 1], r = colour[i + 2];
    const unsigned grey = (78 * r + 150 * g + 28 * b) >> 8;
    for (int k = 0; k < 3; ++k) ASSERT_EQ(frame[i + k], grey) << "pixel " << i / 3;
  }
}

class StartUpTest : public InTempDirectory {
 protected:
  void SetUp() override {
    InTempDirectory::SetUp();
    frame.assign(platform::frameBytes, 0);
  }
  void TearDown() override {
    shutDown(world);
    InTempDirectory::TearDown();
  }
  World world;
  std::vector<uint8_t> frame;
};

TEST_F(StartUpTest, BuildsEverythingAndDrawsTheBarElevenTimes) {
  startUp(world, frame.data());
  EXPECT_EQ(headless::quitRequests(), 0);
  EXPECT_EQ(headless::presentCount(), 11);
  EXPECT_EQ(world.texture.width(), 240u);
  EXPECT_EQ(world.texture.channels(), 3);
  EXPECT_EQ(world.fontLarge->cellWidth(), 11);
  EXPECT_EQ(world.fontLarge->cellHeight(), 22);
  EXPECT_EQ(world.fontMedium->cellWidth(), 8);
  EXPECT_EQ(world.fontMedium->cellHeight(), 16);
  EXPECT_EQ(world.fontSmall->cellWidth(), 6);
  EXPECT_EQ(world.fontSmall->cellHeight(), 12);
  ASSERT_NE(world.game, nullptr);
  EXPECT_EQ(world.game->shade35[255], 89);
  EXPECT_EQ(world.game->shade65[255], 165);
  EXPECT_EQ(world.game->shade65[20], 12);
  ASSERT_NE(world.menu, nullptr);
  ASSERT_NE(world.scores, nullptr);
  ASSERT_NE(world.ripples, nullptr);
  EXPECT_EQ(world.game->level, 5);

  // Frame 0 of the flash is the white 12x12 square in the middle of a 36x36 frame.
  const Image& flash = world.maskFrames[0];
  ASSERT_EQ(flash.width(), 36u);
  ASSERT_EQ(flash.channels(), 1);
  for (int y = 0; y < 36; ++y) {
    for (int x = 0; x < 36; ++x) {
      const bool inside = x >= 12 && x <= 23 && y >= 12 && y <= 23;
      ASSERT_EQ(flash.sample(y * 36 + x), inside ? 255 : 0) << x << "," << y;
    }
  }
  for (int f = 1; f < 8; ++f) {
    ASSERT_EQ(world.maskFrames[f].width(), 36u);
    bool found = false;
    for (int j = 0; j < 36 * 36; ++j) {
      const uint8_t v = world.maskFrames[f].sample(j);
      ASSERT_TRUE(v == 0 || v == 255 - 32 * f) << "frame " << f;
      found = found || v != 0;
    }
    EXPECT_TRUE(found) << "frame " << f << " has specks";
  }

  // The silent sounds open the sound output: the PCM block, then the ADPCM one.
  const auto sounds = headless::sounds();
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sounds[0].kind, headless::SoundEvent::Memory);
  EXPECT_EQ(sounds[0].size, 10284u);
  EXPECT_EQ(sounds[1].size, 1084u);
}

TEST_F(StartUpTest, TheMenusAndThePauseMenuShareOneHalfBrightStone) {
  startUp(world, frame.data());
  std::vector<uint8_t> halved(platform::frameBytes);
  tileTextureHalved(halved.data(), platform::frameWidth, platform::frameHeight, world.texture);
  ASSERT_NE(world.menu->background, nullptr);
  EXPECT_EQ(world.scores->background, world.menu->background);
  EXPECT_EQ(world.game->dimBackdrop, world.menu->background);
  EXPECT_EQ(std::memcmp(world.menu->background.get(), halved.data(), halved.size()), 0);
}

TEST_F(StartUpTest, LoadingBarGrowsThroughItsElevenSteps) {
  startUp(world, frame.data());
  std::vector<uint8_t> stone(platform::frameBytes);
  tileTexture(stone.data(), platform::frameWidth, platform::frameHeight, world.texture);
  // The bar ends where window line 120 stops showing the stone at full brightness.
  std::vector<int> steps;
  for (const std::vector<uint8_t>& shown : headless::firstFrames()) {
    const size_t row = static_cast<size_t>(239 - 120) * platform::frameWidth * 3;
    int end = 10;
    while (end < platform::frameWidth &&
           std::memcmp(&shown[row + end * 3], &stone[row + end * 3], 3) == 0) {
      ++end;
    }
    steps.push_back((end - 10) / 30);
  }
  EXPECT_EQ(steps, (std::vector<int>{1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(StartUpTest, LoadingBarCoversItsColumnsAtFullBrightness) {
  startUp(world, frame.data());
  std::vector<uint8_t> stone(platform::frameBytes);
  tileTexture(stone.data(), platform::frameWidth, platform::frameHeight, world.texture);
  for (int step : {1, 10}) {
    LoadingProgress progress{&world.texture, frame.data(), platform::frameWidth,
                             platform::frameHeight};
    drawLoadingProgress(&progress, step);
    const std::vector<uint8_t> shown = headless::lastFrame();
    ASSERT_EQ(shown.size(), static_cast<size_t>(platform::frameBytes));
    const int lastBarColumn = 10 + 30 * step - 1;
    for (int line = 0; line < platform::frameHeight; ++line) {
      const int row = 239 - line;
      for (int x = 0; x < platform::frameWidth; ++x) {
        const bool bar = line >= 110 && line <= 129 && x >= 10 && x <= lastBarColumn;
        const size_t i = (static_cast<size_t>(row) * platform::frameWidth + x) * 3;
        for (int k = 0; k < 3; ++k) {
          ASSERT_EQ(shown[i + k], bar ? stone[i + k] : stone[i + k] >> 1)
              << "step " << step << " x " << x << " line " << line;
        }
      }
    }
  }
}

TEST(WarmUpSounds, AreTheTwoSilentWaveFiles) {
  const uint8_t* pcm = warmUpPcm();
  const uint8_t* adpcm = warmUpAdpcm();
  auto le32 = [](const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; };
  auto le16 = [](const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); };
  EXPECT_EQ(std::memcmp(pcm, "RIFF", 4), 0);
  EXPECT_EQ(le32(pcm + 4), 10276u);
  EXPECT_EQ(std::memcmp(pcm + 8, "WAVEfmt ", 8), 0);
  const uint32_t pcmFields[] = {le32(pcm + 16), le16(pcm + 20), le16(pcm + 22), le32(pcm + 24),
                                le32(pcm + 28), le16(pcm + 32), le16(pcm + 34), le32(pcm + 40)};
  const uint32_t pcmExpected[] = {16, 1, 1, 44100, 88200, 2, 16, 10240};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(pcmFields[i], pcmExpected[i]) << "field " << i;
  EXPECT_EQ(std::memcmp(pcm + 36, "data", 4), 0);
  for (size_t i = 44; i < warmUpPcmSize; ++i) ASSERT_EQ(pcm[i], 0) << i;

  EXPECT_EQ(le32(adpcm + 4), 1076u);
  const uint32_t adpcmFields[] = {le32(adpcm + 16), le16(adpcm + 20),   le16(adpcm + 22),
                                  le32(adpcm + 24), le32(adpcm + 28),   le16(adpcm + 32),
                                  le16(adpcm + 34), le16(adpcm + 36),   le16(adpcm + 38),
                                  le32(adpcm + 44), le32(adpcm + 1076), le32(adpcm + 1080)};
  const uint32_t adpcmExpected[] = {20, 0x11, 1, 22050, 11100, 512, 4, 2, 1017, 1024, 4, 2560};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(adpcmFields[i], adpcmExpected[i]) << "field " << i;
  EXPECT_EQ(std::memcmp(adpcm + 40, "data", 4), 0);
  EXPECT_EQ(std::memcmp(adpcm + 1072, "fact", 4), 0);
  for (size_t i = 48; i < 1072; ++i) ASSERT_EQ(adpcm[i], 0) << i;
}

class FrameLoopTest : public StartUpTest {
 protected:
  void SetUp() override {
    StartUpTest::SetUp();
    startUp(world, frame.data());
    inputMailbox = &mailbox;
  }
  void TearDown() override {
    inputMailbox = nullptr;
    StartUpTest::TearDown();
  }
  void key(uint8_t vk) {
    mailbox.onKeyDown(vk);
    mailbox.onKeyUp(vk);
  }
  // A frame and the wait it asks for, as the platforms run it.
  static platform::FrameStep frameAndWait(FrameLoop& loop) {
    const platform::FrameStep step = loop.runFrame();
    platform::sleepMs(step.waitMs);
    return step;
  }
  InputMailbox mailbox;
};

TEST_F(FrameLoopTest, ElapsedTimeCountsFromTheLoopStartAndWraps) {
  headless::setTicks(0xFFFFFFF0u);
  FrameLoop loop(world, frame.data(), mailbox);
  loop.begin();
  headless::advanceTicks(30);  // wraps past zero
  EXPECT_FALSE(frameAndWait(loop).stop);
  EXPECT_EQ(loop.elapsedMs, 30);
  EXPECT_EQ(loop.stepCarryMs, 5);
  // The frame slept 10 ms (active window), which the next frame measures.
  EXPECT_FALSE(frameAndWait(loop).stop);
  EXPECT_EQ(loop.elapsedMs, 10);
  EXPECT_EQ(loop.stepCarryMs, 15);
}

TEST_F(FrameLoopTest, SleepAndPresentFollowTheWindowState) {
  FrameLoop loop(world, frame.data(), mailbox);
  loop.begin();
  struct Case {
    bool minimised, active;
    uint32_t sleep;
    bool presented;
  } cases[] = {{false, true, 10, true},
               {false, false, 20, true},
               {true, false, 50, false},
               {true, true, 50, false}};
  for (const Case& c : cases) {
    headless::setMinimised(c.minimised);
    headless::setActive(c.active);
    const int presents = headless::presentCount();
    const size_t sleeps = headless::sleeps().size();
    frameAndWait(loop);
    EXPECT_EQ(headless::sleeps().size(), sleeps + 1);
    EXPECT_EQ(headless::sleeps().back(), c.sleep);
    EXPECT_EQ(headless::presentCount(), presents + (c.presented ? 1 : 0));
  }
}

TEST_F(FrameLoopTest, InactiveWindowShowsTheFrameInGrey) {
  FrameLoop loop(world, frame.data(), mailbox);
  loop.begin();
  frameAndWait(loop);
  std::vector<uint8_t> colour = headless::lastFrame();
  bool coloured = false;
  for (size_t i = 0; i < colour.size(); i += 3) {
    coloured = coloured || colour[i] != colour[i + 1] || colour[i + 1] != colour[i + 2];
  }
  EXPECT_TRUE(coloured) << "the stone is not grey to begin with";
  headless::setActive(false);
  frameAndWait(loop);
  const std::vector<uint8_t> grey = headless::lastFrame();
  for (size_t i = 0; i < grey.size(); i += 3) {
    ASSERT_EQ(grey[i], grey[i + 1]);
    ASSERT_EQ(grey[i + 1], grey[i + 2]);
  }
}

TEST_F(FrameLoopTest, ChangingScreenRendersNothingAndStartsAGameWithTheRecord) {
  HighScoreEntry entries[scoreEntryCount] = {};
  entries[5 * 6].score = 777;  // place 1 of level 7
  ASSERT_TRUE(writeScoreFile(entries, "hiscores"));
  world.scores->load("hiscores");
  world.menu->level = 7;

  FrameLoop loop(world, frame.data(), mailbox);
  loop.begin();
  frameAndWait(loop);
  const std::vector<uint8_t> menuFrame = headless::lastFrame();
  key(platform::vk::Return);
  frameAndWait(loop);
  EXPECT_EQ(loop.active, ScreenId::Game);
  EXPECT_EQ(world.game->level, 7);
  EXPECT_EQ(world.game->record, 777u);
  EXPECT_EQ(headless::lastFrame(), menuFrame) << "the previous picture is shown again";
  frameAndWait(loop);
  EXPECT_NE(headless::lastFrame(), menuFrame);
}

TEST_F(FrameLoopTest, LeavingThroughThePauseMenuResetsTheMenu) {
  FrameLoop loop(world, frame.data(), mailbox);
  loop.begin();
  key(platform::vk::Down);  // "Level"
  key(platform::vk::Down);  // "High Scores"
  key(platform::vk::Up);
  key(platform::vk::Up);  // back on "New Game"
  key(platform::vk::Return);
  frameAndWait(loop);
  ASSERT_EQ(loop.active, ScreenId::Game);
  world.menu->selectedItem = 2;  // pretend the menu was left elsewhere
  key(platform::vk::P);
  frameAndWait(loop);
  key(platform::vk::Down);  // "Main Menu"
  key(platform::vk::Return);
  frameAndWait(loop);
  EXPECT_EQ(loop.active, ScreenId::Menu);
  EXPECT_EQ(world.menu->selectedItem, 0);
}

TEST_F(FrameLoopTest, GameOverWithoutARecordReturnsWithoutReset) {
  HighScoreEntry entries[scoreEntryCount] = {};
  for (int place = 0; place < 5; ++place) entries[5 * 4 + place].score = 1000000 - place;
  ASSERT_TRUE(writeScoreFile(entries, "hiscores"));
  world.scores->load("hiscores");

  FrameLoop loop(world, frame.data(), mailbox);
  loop.begin();
  key(platform::vk::Return);
  frameAndWait(loop);
  ASSERT_EQ(loop.active, ScreenId::Game);
  world.game->gameOver = true;
  world.menu->selectedItem = 3;
  key(platform::vk::Return);
  frameAndWait(loop);
  EXPECT_EQ(loop.active, ScreenId::Menu);
  EXPECT_EQ(world.menu->selectedItem, 3) << "the menu is not reset";
}

TEST_F(FrameLoopTest, MenuOpensTheTableOfItsLevel) {
  FrameLoop loop(world, frame.data(), mailbox);
  loop.begin();
  key(platform::vk::Down);
  key(platform::vk::Down);
  key(platform::vk::Return);
  frameAndWait(loop);
  EXPECT_EQ(loop.active, ScreenId::Scores);
  key(platform::vk::Space);
  frameAndWait(loop);
  EXPECT_EQ(loop.active, ScreenId::Menu);
}

TEST_F(FrameLoopTest, TouchesPlayOnlyWhileAGameIsPlayedAndTypeWhileANameIsTyped) {
  using platform::TouchMode;
  FrameLoop loop(world, frame.data(), mailbox);
  loop.begin();
  frameAndWait(loop);
  EXPECT_EQ(loop.touchUse.mode, TouchMode::Pointer) << "the menu";
  key(platform::vk::Return);
  frameAndWait(loop);
  ASSERT_EQ(loop.active, ScreenId::Game);
  EXPECT_EQ(loop.touchUse.mode, TouchMode::Play);
  EXPECT_EQ(loop.touchUse.columnWidth, 12) << "a column of the well";
  // Both window buttons, whole, take their clicks in play.
  EXPECT_EQ(loop.touchUse.clickLeft, minimiseButtonX);
  EXPECT_EQ(loop.touchUse.clickRight, closeButtonX + windowButtonSize);
  EXPECT_EQ(loop.touchUse.clickTop, windowButtonsTop);
  EXPECT_EQ(loop.touchUse.clickBottom, windowButtonsTop + windowButtonSize);
  key(platform::vk::Escape);
  frameAndWait(loop);
  EXPECT_EQ(loop.touchUse.mode, TouchMode::Pointer) << "the pause menu";
  key(platform::vk::Escape);
  frameAndWait(loop);
  EXPECT_EQ(loop.touchUse.mode, TouchMode::Play) << "playing on";
  world.game->score = 1000;
  world.game->gameOver = true;
  frameAndWait(loop);
  EXPECT_EQ(loop.touchUse.mode, TouchMode::Pointer) << "game over";
  key(platform::vk::Return);
  frameAndWait(loop);
  ASSERT_EQ(loop.active, ScreenId::Scores);
  ASSERT_TRUE(world.scores->editing);
  EXPECT_EQ(loop.touchUse.mode, TouchMode::Text) << "the record's name";
  // The name done (left here without a save: the browser build runs this test too, where
  // saves go to the page's storage).
  world.scores->editing = false;
  frameAndWait(loop);
  EXPECT_EQ(loop.touchUse.mode, TouchMode::Pointer) << "the table";
}

TEST_F(FrameLoopTest, AFloodOfInputBlocksTheWriterButLosesNothing) {
  FrameLoop loop(world, frame.data(), mailbox);
  loop.begin();
  // More presses and characters than the queues hold, as a held-down keyboard would send
  // during start-up: the writer waits for the frames to drain the queues.
  constexpr int presses = 101;
  std::atomic<bool> written{false};
  std::thread writer([&] {
    for (int i = 0; i < presses; ++i) {
      mailbox.onKeyDown(platform::vk::Down);
      for (int c = 0; c < 3; ++c) mailbox.onChar(static_cast<uint8_t>('a' + c));
      mailbox.onKeyUp(platform::vk::Down);
    }
    written = true;
  });
  for (int frames = 0; frames < 10000 && !written; ++frames) frameAndWait(loop);
  writer.join();
  frameAndWait(loop);
  EXPECT_EQ(loop.active, ScreenId::Menu);
  EXPECT_EQ(world.menu->selectedItem, presses % 4) << "every press moved the selection";
}

// The frames the loop leaves out: a frame is drawn and handed to the window only when its
// picture changed, and whatever the window is left showing is what drawing the screen
// now would give.
class FrameSkipTest : public FrameLoopTest {
 protected:
  void SetUp() override {
    FrameLoopTest::SetUp();
    loop = std::make_unique<FrameLoop>(world, frame.data(), mailbox);
    loop->begin();
  }

  // The active screen drawn from scratch, grey when the window is inactive.
  std::vector<uint8_t> drawnNow() {
    std::vector<uint8_t> picture(platform::frameBytes);
    switch (loop->active) {
      case ScreenId::Menu:
        world.menu->render(picture.data(), *world.ripples, *world.fontLarge, *world.fontSmall);
        break;
      case ScreenId::Game:
        world.game->render(picture.data(), *world.ripples, *world.fontLarge, *world.fontMedium,
                           world.maskFrames);
        break;
      case ScreenId::Scores:
        world.scores->render(picture.data(), *world.ripples, *world.fontLarge);
        break;
    }
    if (!platform::windowActive()) greyFrame(picture.data());
    return picture;
  }

  // Runs one frame elapsedMs after the previous one (below 25 ms), with one ripple step or
  // none; true when the frame was handed to the window. Checks that the window then shows
  // what drawing the screen now gives, unless the frame changed screens or the window is
  // minimised (both show the previous picture), and that a frame handed over differs
  // from the one before.
  bool runFrame(int32_t elapsedMs, bool rippleStep) {
    loop->stepCarryMs = rippleStep ? 25 - elapsedMs : 0;
    headless::setTicks(loop->lastTick + static_cast<uint32_t>(elapsedMs));
    const ScreenId before = loop->active;
    const int presents = headless::presentCount();
    const std::vector<uint8_t> shownBefore = headless::lastFrame();
    loop->runFrame();
    const bool handedOver = headless::presentCount() != presents;
    EXPECT_LE(headless::presentCount(), presents + 1);
    if (handedOver) {
      EXPECT_NE(headless::lastFrame(), shownBefore) << "an unchanged frame";
    }
    if (loop->active == before && !platform::windowMinimised()) {
      EXPECT_EQ(headless::lastFrame(), drawnNow()) << "the window shows an old picture";
    }
    return handedOver;
  }

  void expectFrame(const char* what, int32_t elapsedMs, bool rippleStep, bool handedOver) {
    EXPECT_EQ(runFrame(elapsedMs, rippleStep), handedOver) << what;
  }

  std::unique_ptr<FrameLoop> loop;
};

TEST_F(FrameSkipTest, InTheMenuOnlyInputTimersRipplesAndTheWindowChangeTheFrame) {
  expectFrame("the first frame", 10, false, true);
  expectFrame("nothing happened", 20, false, false);
  expectFrame("a ripple step", 10, true, true);
  key(platform::vk::Left);
  expectFrame("Left on \"New Game\" changes nothing", 10, false, false);
  mailbox.onMouseMove(platform::packPosition(10, 10));
  expectFrame("the pointer moves over no item", 10, false, false);
  mailbox.onMouseMove(platform::packPosition(200, 220));
  expectFrame("the pointer moves onto the link: lit, underlined", 10, false, true);
  mailbox.onMouseMove(platform::packPosition(10, 10));
  expectFrame("the pointer leaves the link", 10, false, true);
  key(platform::vk::Down);
  expectFrame("Down selects \"Level\"", 10, false, true);
  key(platform::vk::Right);
  expectFrame("Right raises the level and lights its arrow", 10, false, true);
  for (int ms = 20; ms < 150; ms += 20) expectFrame("the arrow is still lit", 20, false, false);
  expectFrame("150 ms on, the arrow goes dark", 20, false, true);
  headless::setActive(false);
  expectFrame("another window is active: grey", 10, false, true);
  expectFrame("still inactive", 20, false, false);
  expectFrame("a ripple step while inactive", 20, true, true);
  headless::setActive(true);
  expectFrame("active again: colour", 10, false, true);
  headless::setMinimised(true);
  expectFrame("minimised, with a ripple step", 20, true, false);
  expectFrame("minimised", 20, false, false);
  headless::setMinimised(false);
  expectFrame("restored", 10, false, true);
  expectFrame("nothing happened", 10, false, false);
  key(platform::vk::Up);
  expectFrame("Up selects \"New Game\"", 10, false, true);
  key(platform::vk::Return);
  expectFrame("Return starts a game, the menu stays on the screen", 10, false, false);
  EXPECT_EQ(loop->active, ScreenId::Game);
  expectFrame("the game's first picture", 10, false, true);
  key(platform::vk::P);
  expectFrame("P pauses", 10, false, true);
  key(platform::vk::Down);
  expectFrame("Down in the pause menu", 10, false, true);
  expectFrame("paused", 20, false, false);
  key(platform::vk::P);
  expectFrame("P continues", 10, false, true);
}

TEST_F(FrameSkipTest, TheFallingPieceIsShownTheFrameItMoves) {
  key(platform::vk::Return);
  runFrame(10, false);
  ASSERT_EQ(loop->active, ScreenId::Game);
  runFrame(10, false);
  // Level 5: a row every 240 ms; no ripple steps in between.
  int moves = 0;
  for (int i = 0; i < 60; ++i) {
    const int32_t row = world.game->current.y;
    const bool handedOver = runFrame(20, false);
    const bool moved = world.game->current.y != row;
    EXPECT_EQ(handedOver, moved) << "frame " << i;
    moves += moved ? 1 : 0;
  }
  EXPECT_EQ(moves, 5);
}

TEST_F(FrameSkipTest, APieceThatLocksWhereItWasDrawnIsNotHandedOverAgain) {
  key(platform::vk::Return);
  runFrame(10, false);
  ASSERT_EQ(loop->active, ScreenId::Game);
  // An upright bar standing on the floor: the next row of gravity locks it, completing
  // no row, so the picture stays as it was although the game's state changed.
  GameState& game = *world.game;
  std::memcpy(game.current.cells, game.pieceShapes[0], sizeof game.current.cells);
  game.current.kind = 0;
  game.current.rotation = 0;
  game.current.y = 0;
  expectFrame("the bar on the floor", 10, false, true);
  bool locked = false;
  for (int i = 0; i < 30 && !locked; ++i) {
    const bool handedOver = runFrame(20, false);
    locked = game.clearing;
    EXPECT_FALSE(handedOver) << "frame " << i << (locked ? ", the lock" : "");
  }
  EXPECT_TRUE(locked);
}

TEST_F(FrameSkipTest, EveryFlashOfAClearedRowIsShown) {
  key(platform::vk::Return);
  runFrame(10, false);
  ASSERT_EQ(loop->active, ScreenId::Game);
  // Row 0 full but for column 5, and an upright bar above the gap (mask column 1).
  GameState& game = *world.game;
  for (int x = 0; x < GameState::boardColumns; ++x) game.board[x] = x == 5 ? -1 : 100 * x;
  std::memcpy(game.current.cells, game.pieceShapes[0], sizeof game.current.cells);
  game.current.kind = 0;
  game.current.rotation = 0;
  game.current.x = 4;
  game.current.y = 8;
  runFrame(10, false);
  key(platform::vk::Down);
  std::vector<int32_t> flashesShown;
  for (int i = 0; i < 60; ++i) {
    const bool handedOver = runFrame(10, false);
    if (handedOver && game.clearing) flashesShown.push_back(game.clearFrame);
  }
  EXPECT_EQ(game.board[0], -1) << "the row was cleared";
  EXPECT_EQ(flashesShown, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(FrameSkipTest, TheBlinkingCursorOfANameIsShownEachTimeItBlinks) {
  ASSERT_EQ(world.scores->submit(5, 120), ScreenId::Scores);
  loop->active = ScreenId::Scores;
  expectFrame("the table with the new place", 10, false, true);
  int handedOver = 0;
  for (int ms = 0; ms < 1200; ms += 20) handedOver += runFrame(20, false) ? 1 : 0;
  EXPECT_EQ(handedOver, 4) << "off at 300 ms, on at 600, off at 900, on at 1200";
  mailbox.onChar('Q');
  expectFrame("a typed letter", 10, false, true);
}

TEST_F(FrameSkipTest, AnyInputAndWindowStateShowsWhatDrawingTheScreenWouldShow) {
  // Random play over every screen: keys, letters, pointer, clicks, elapsed times with and
  // without ripple steps, focus and minimising; runFrame checks every frame.
  std::mt19937 random(2026);
  const uint8_t keys[] = {platform::vk::Up,     platform::vk::Down, platform::vk::Left,
                          platform::vk::Right,  platform::vk::Down, platform::vk::Return,
                          platform::vk::Escape, platform::vk::P,    platform::vk::Back};
  std::vector<ScreenId> seen;
  for (int frameIndex = 0; frameIndex < 3000 && !HasFailure(); ++frameIndex) {
    const unsigned roll = random() % 100;
    if (roll < 12) {
      key(keys[random() % std::size(keys)]);
    } else if (roll < 16) {
      mailbox.onChar(static_cast<uint8_t>('A' + random() % 26));
    } else if (roll < 24) {
      mailbox.onMouseMove(platform::packPosition(static_cast<int>(random() % 320),
                                                 static_cast<int>(random() % 240)));
    } else if (roll < 26) {
      const uint32_t at = platform::packPosition(static_cast<int>(random() % 320),
                                                 static_cast<int>(random() % 240));
      mailbox.onButtonDown(at);
      mailbox.onButtonUp(at);
    } else if (roll < 27) {
      headless::setActive(!platform::windowActive());
    } else if (roll < 28) {
      headless::setMinimised(!platform::windowMinimised());
    }
    runFrame(static_cast<int32_t>(random() % 25), random() % 3 == 0);
    if (std::find(seen.begin(), seen.end(), loop->active) == seen.end()) {
      seen.push_back(loop->active);
    }
  }
  EXPECT_EQ(seen.size(), 3u) << "the run went through every screen";
}

// The whole program on the headless platform, whose runHost runs the messages, a frame
// and its wait in turn on one thread.
class ProgramTest : public InTempDirectory {};

TEST_F(ProgramTest, CloseDuringStartUpTakesEffectAfterTheFirstFrame) {
  headless::injectMessage(Message{MessageId::KeyDown, platform::vk::Down, 0});
  headless::injectMessage(Message{MessageId::Close, 0, 0});
  EXPECT_EQ(runProgram(), 0);
  EXPECT_EQ(headless::presentCount(), 11 + 1) << "eleven loading pictures and one frame";
  EXPECT_FALSE(fs::exists("hiscores")) << "nothing was saved";
}

// The game as the desktop platforms run it (window thread and game thread), over the
// headless platform's clock, queue and frames.
class ThreadedHostTest : public InTempDirectory {
 protected:
  void SetUp() override {
    InTempDirectory::SetUp();
    inputMailbox = &session.mailbox;
  }
  void TearDown() override {
    inputMailbox = nullptr;
    InTempDirectory::TearDown();
  }
  GameSession session;
};

TEST_F(ThreadedHostTest, CloseDuringStartUpIsSeenAfterTheFirstFrameAndItsWait) {
  headless::injectMessage(Message{MessageId::KeyDown, platform::vk::Down, 0});
  headless::injectMessage(Message{MessageId::Close, 0, 0});
  EXPECT_EQ(platform::common::runThreadedHost(gameHost(session)), 0);
  EXPECT_EQ(headless::presentCount(), 11 + 1) << "eleven loading pictures and one frame";
  EXPECT_EQ(headless::sleeps(), std::vector<uint32_t>{activeFrameSleepMs})
      << "the frame's wait comes before the look at the quit flag";
  EXPECT_EQ(session.world.game, nullptr) << "finish shut the game down";
}

TEST_F(ThreadedHostTest, QuitFromTheMenuEndsBothThreadsWithTheExitCode) {
  for (uint8_t vk : {platform::vk::Up, platform::vk::Return}) {
    headless::injectMessage(Message{MessageId::KeyDown, vk, 0});
    headless::injectMessage(Message{MessageId::KeyUp, vk, 0});
  }
  EXPECT_EQ(platform::common::runThreadedHost(gameHost(session)), 0);
  EXPECT_EQ(headless::quitRequests(), 1);
  EXPECT_GE(headless::presentCount(), 12);
}

// The headless platform's steps, as a test or a host with one thread takes them.
TEST_F(ProgramTest, AStepwiseHostNeverWaitsAndHandsARefusedMessageInAgain) {
  GameSession session;
  inputMailbox = &session.mailbox;
  const platform::Host host = gameHost(session);
  headless::startHost(host);
  EXPECT_EQ(headless::presentCount(), 11);
  // More characters than the mailbox holds: the rest wait in the platform's queue, in
  // order, and go in over the next frames.
  for (uint32_t i = 0; i < InputMailbox::charCapacity + 10; ++i) {
    headless::injectMessage(Message{MessageId::Char, 'a' + i % 26, 0});
  }
  int exitCode = -1;
  EXPECT_TRUE(headless::deliverMessages(host, exitCode));
  const uint8_t* chars = nullptr;
  EXPECT_EQ(session.mailbox.takeChars(chars), InputMailbox::charCapacity);
  EXPECT_TRUE(headless::deliverMessages(host, exitCode));
  ASSERT_EQ(session.mailbox.takeChars(chars), 10u);
  EXPECT_EQ(chars[0], 'a' + InputMailbox::charCapacity % 26) << "the refused one came first";
  headless::injectMessage(Message{MessageId::Close, 0, 0});
  EXPECT_FALSE(headless::deliverMessages(host, exitCode)) << "Close posts the quit";
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(headless::stepFrame(host).waitMs, activeFrameSleepMs);
  EXPECT_EQ(headless::sleeps(), std::vector<uint32_t>{activeFrameSleepMs});
  host.finish(host.context);
  inputMailbox = nullptr;
}

TEST_F(ProgramTest, QuitFromTheMenuEndsTheProgramWithZero) {
  for (uint8_t vk : {platform::vk::Up, platform::vk::Return}) {
    headless::injectMessage(Message{MessageId::KeyDown, vk, 0});
    headless::injectMessage(Message{MessageId::KeyUp, vk, 0});
  }
  EXPECT_EQ(runProgram(), 0);
  EXPECT_EQ(headless::quitRequests(), 1);
  EXPECT_GE(headless::presentCount(), 12);
}

TEST_F(ProgramTest, WindowIsTheScaledFrameCentredOnTheDesktop) {
  struct Case {
    int desktopWidth, desktopHeight, scale;  // scale 0: the program picks it
    platform::Rect window;
    int desktopLeft = 0, desktopTop = 0;  // where the desktop begins on a multi-screen layout
  } cases[] = {
      {1024, 768, 0, {352, 264, 672, 504}},
      {1920, 1080, 0, {640, 300, 1280, 780}},
      {2560, 1440, 0, {960, 480, 1600, 960}},
      {3840, 2160, 0, {1280, 600, 2560, 1560}},
      {7680, 4320, 0, {2560, 1200, 5120, 3120}},
      {1024, 768, 2, {192, 144, 832, 624}},
      {1024, 768, 8, {32, 24, 992, 744}},                // asked for more than fits: lowered to 3
      {1920, 1080, 0, {2560, 300, 3200, 780}, 1920, 0},  // a screen right of another
  };
  for (const Case& c : cases) {
    headless::reset();
    headless::setDesktop(c.desktopWidth, c.desktopHeight, c.desktopLeft, c.desktopTop);
    headless::injectMessage(Message{MessageId::Close, 0, 0});
    EXPECT_EQ(runProgram(c.scale), 0);
    const platform::Rect r = platform::windowRect();
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}),
              (std::vector<int>{c.window.left, c.window.top, c.window.right, c.window.bottom}))
        << c.desktopWidth << "x" << c.desktopHeight << " scale " << c.scale;
  }
}

}  // namespace
