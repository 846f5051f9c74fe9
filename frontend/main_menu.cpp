#include "frontend/main_menu.h"

#include <array>

#include "imaging/compositing.h"
#include "platform/messages.h"
#include "platform/platform.h"

namespace {

// Fired from the start so that nothing is reported before the first restart.
uint32_t timerStartTick = 0;
bool timerFired = true;

constexpr uint32_t arrowLightMs = 150;

// The hover column of the hit-area table, in the order the areas are tried.
struct HoverArea {
  HitArea area;
  int32_t item;      // the row it selects
  int32_t arrowLit;  // -1: leaves arrowLit as it is
};
constexpr HoverArea hoverAreas[] = {
    {{70, 158, 68, 89}, ItemNewGame, -1},
    {{70, 158, 98, 119}, ItemLevel, 0},
    {{159, 171, 98, 119}, ItemLevel, 2},
    {{172, 184, 98, 119}, ItemLevel, 1},
    {{70, 190, 128, 149}, ItemHighScores, -1},
    {{70, 113, 158, 179}, ItemQuit, -1},
};

// Press targets, indexed by MenuTarget.
constexpr HitArea targetAreas[] = {
    {70, 158, 68, 89},    // New Game
    {159, 171, 98, 119},  // left arrow
    {172, 184, 98, 119},  // right arrow
    {70, 190, 128, 149},  // High Scores
    {70, 113, 158, 179},  // Quit
    webLinkArea,
};

int32_t targetAt(int32_t x, int32_t y) {
  for (int32_t t = 0; t < static_cast<int32_t>(std::size(targetAreas)); ++t)
    if (targetAreas[t].contains(x, y)) return t;
  return TargetNone;
}

constexpr auto webUnderline = [] {
  std::array<char, webAddressLength + 1> line{};
  for (size_t i = 0; i < webAddressLength; ++i) line[i] = '_';
  return line;
}();

}  // namespace

const char* const menuLevelText[11] = {" 0", " 1", " 2", " 3", " 4", " 5",
                                       " 6", " 7", " 8", " 9", "10"};

bool oneShotTimer(uint32_t durationMs, bool restart) {
  if (restart) {
    timerStartTick = platform::tickCount();
    timerFired = false;
  }
  if (timerFired) return false;
  if (platform::tickCount() - timerStartTick < durationMs) return false;
  timerFired = true;
  return true;
}

MainMenu::MainMenu() : background(new uint8_t[platform::frameBytes]) {}

void MainMenu::prepare(const Image& texture) {
  uint8_t* picture = background.get();
  tileTexture(picture, width, height, texture);
  for (int i = 0; i < platform::frameBytes; ++i) picture[i] >>= 1;
}

void MainMenu::reset() {
  selectedItem = ItemNewGame;
  arrowLit = ArrowsDark;
  pressedItem = TargetNone;
}

void MainMenu::setHandCursor(bool hand) {
  platform::setCursor(hand ? platform::Cursor::Hand : platform::Cursor::Arrow);
  handCursor = hand;
}

ScreenId MainMenu::update(InputMailbox& mailbox) {
  if (oneShotTimer(arrowLightMs, false)) arrowLit = ArrowsDark;

  const uint8_t* keys;
  const uint32_t keyCount = mailbox.takeKeys(keys);
  // Typing in the menu must not reach a later name entry.
  const uint8_t* chars;
  mailbox.takeChars(chars);

  for (uint32_t i = 0; i < keyCount; ++i) {
    switch (keys[i]) {
      case platform::vk::Return:
        // Leaving by key: the hand must not stay on the next screen.
        if (selectedItem == ItemNewGame || selectedItem == ItemHighScores) {
          if (handCursor) setHandCursor(false);
          return selectedItem == ItemNewGame ? ScreenId::Game : ScreenId::Scores;
        }
        if (selectedItem == ItemQuit) platform::postQuit();
        break;
      case platform::vk::Up:
        selectedItem = (selectedItem + 3) % 4;
        if (selectedItem == ItemLevel) arrowLit = ArrowsDark;
        break;
      case platform::vk::Down:
        selectedItem = (selectedItem + 1) % 4;
        if (selectedItem == ItemLevel) arrowLit = ArrowsDark;
        break;
      case platform::vk::Left:
        if (selectedItem == ItemLevel) {
          arrowLit = LeftArrowLit;
          if (level > 1) --level;
          oneShotTimer(arrowLightMs, true);
        }
        break;
      case platform::vk::Right:
        if (selectedItem == ItemLevel) {
          arrowLit = RightArrowLit;
          if (level < 10) ++level;
          oneShotTimer(arrowLightMs, true);
        }
        break;
      default:
        break;
    }
  }

  int32_t x, y;
  if (mailbox.takeMouseMove(x, y)) {
    bool hovered = false;
    for (const HoverArea& hover : hoverAreas) {
      if (!hover.area.contains(x, y)) continue;
      selectedItem = hover.item;
      if (hover.arrowLit >= 0) arrowLit = hover.arrowLit;
      hovered = true;
      break;
    }
    if (!hovered) arrowLit = ArrowsDark;
    const bool overLink = webLinkArea.contains(x, y);
    if (overLink && !handCursor) setHandCursor(true);
    if (!overLink && handCursor) setHandCursor(false);
  }

  bool pressed, released, buttonDown;
  int32_t pressX, pressY, releaseX, releaseY;
  mailbox.takeButtonEvents(pressed, pressX, pressY, released, releaseX, releaseY, buttonDown);
  if (pressed) pressedItem = targetAt(pressX, pressY);
  if (!released) return ScreenId::Menu;
  // The button went down again after the release: that press is still pending.
  if (pressed && buttonDown) return ScreenId::Menu;

  const int32_t target = pressedItem;
  pressedItem = TargetNone;
  if (target == TargetNone || !targetAreas[target].contains(releaseX, releaseY))
    return ScreenId::Menu;
  switch (target) {
    case TargetNewGame:
      return ScreenId::Game;
    case TargetLeftArrow:
      if (level > 1) --level;
      break;
    case TargetRightArrow:
      if (level < 10) ++level;
      break;
    case TargetHighScores:
      return ScreenId::Scores;
    case TargetQuit:
      platform::postQuit();
      break;
    case TargetWebLink:
      platform::openUrl(webAddress);
      break;
    default:
      break;
  }
  return ScreenId::Menu;
}

void MainMenu::render(uint8_t* pixels, RippleBackground& ripple, const Font& fontLarge,
                      const Font& fontSmall) {
  static const Image buttonsIcon = makeWindowButtonsIcon();
  static const Image rightArrow = makeRightArrowIcon();
  static const Image leftArrow = makeLeftArrowIcon();

  const auto text = [&](const Font& font, const char* s, int x, int y, bool lit) {
    font.drawText(s, x, y, pixels, width, height, 3, lit ? blendScreen : blendAddHalf);
  };
  const auto icon = [&](const Image& mask, int x, int y, bool lit) {
    blendImage(mask, x, y, pixels, width, height, 3, lit ? blendScreen : blendAddHalf);
  };
  const bool levelRow = selectedItem == ItemLevel;
  // A level outside 1..10 can only come from outside the menu; show the nearest one.
  const int32_t shownLevel = level < 1 ? 1 : (level > 10 ? 10 : level);

  ripple.paint(pixels, background.get());
  icon(buttonsIcon, 296, 228, true);
  text(fontLarge, "Quobex 2", 70, 180, true);
  text(fontLarge, "________", 70, 180, true);
  text(fontSmall, creditLine, 170, 180, true);
  text(fontLarge, "New Game", 70, 150, selectedItem == ItemNewGame);
  text(fontLarge, "Level", 70, 120, levelRow);
  text(fontLarge, menuLevelText[shownLevel], 136, 120, levelRow);
  text(fontLarge, "High Scores", 70, 90, selectedItem == ItemHighScores);
  text(fontLarge, "Quit", 70, 60, selectedItem == ItemQuit);
  icon(rightArrow, 173, 127, levelRow && arrowLit == RightArrowLit);
  icon(leftArrow, 161, 127, levelRow && arrowLit == LeftArrowLit);
  text(fontSmall, "version 2.0.3 beta", 20, 12, false);
  text(fontSmall, webAddress, 182, 12, handCursor);
  if (handCursor) text(fontSmall, webUnderline.data(), 182, 12, true);
}
