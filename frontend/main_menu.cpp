#include "frontend/main_menu.h"

#include <array>
#include <utility>

#include "imaging/compositing.h"
#include "imaging/icons.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "screen/game_clock.h"
#include "screen/window_buttons.h"

namespace {

// Fired from the start so that nothing is reported before the first restart.
uint32_t timerStartTick = 0;
bool timerFired = true;

constexpr uint32_t arrowLightMs = 150;

// The click target under a window position: the first element that is one.
int32_t targetAt(int32_t x, int32_t y) {
  for (const MenuElement& e : menuLayout) {
    if (e.target != TargetNone && e.box.contains(x, y)) return e.target;
  }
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
    timerStartTick = gameTicks();
    timerFired = false;
  }
  if (timerFired) return false;
  if (gameTicks() - timerStartTick < durationMs) return false;
  timerFired = true;
  return true;
}

MainMenu::MainMenu() = default;

void MainMenu::prepare(SharedPicture halfBrightStone) { background = std::move(halfBrightStone); }

void MainMenu::prepare(const Image& texture) {
  prepare(
      makeHalfBrightStone(static_cast<unsigned>(width), static_cast<unsigned>(height), texture));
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

  const ScreenId byKey = applyKeys(keys, keyCount);
  if (byKey != ScreenId::Menu) return byKey;

  int32_t x, y;
  if (mailbox.takeMouseMove(x, y)) applyMove(x, y);

  const int32_t clicked = takeClick(takeButtonEvents(mailbox), pressedItem, targetAt);
  return clicked == TargetNone ? ScreenId::Menu : applyClick(clicked);
}

ScreenId MainMenu::applyKeys(const uint8_t* keys, uint32_t keyCount) {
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
      default: break;
    }
  }
  return ScreenId::Menu;
}

void MainMenu::applyMove(int32_t x, int32_t y) {
  bool hovered = false;
  for (const MenuElement& e : menuLayout) {
    if (e.hoverItem < 0 || !e.box.contains(x, y)) continue;
    selectedItem = e.hoverItem;
    if (e.hoverArrow >= 0) arrowLit = e.hoverArrow;
    hovered = true;
    break;
  }
  if (!hovered) arrowLit = ArrowsDark;
  const bool overLink = menuLayout[ElementWebLink].box.contains(x, y);
  if (overLink && !handCursor) setHandCursor(true);
  if (!overLink && handCursor) setHandCursor(false);
}

ScreenId MainMenu::applyClick(int32_t target) {
  switch (target) {
    case TargetNewGame: return ScreenId::Game;
    case TargetLeftArrow:
      if (level > 1) --level;
      break;
    case TargetRightArrow:
      if (level < 10) ++level;
      break;
    case TargetHighScores: return ScreenId::Scores;
    case TargetQuit: platform::postQuit(); break;
    case TargetWebLink: platform::openUrl(webAddress); break;
    default: break;
  }
  return ScreenId::Menu;
}

void MainMenu::render(uint8_t* pixels, RippleBackground& ripple, const Font& fontLarge,
                      const Font& fontSmall) {
  static const Image rightArrow = makeRightArrowIcon();
  static const Image leftArrow = makeLeftArrowIcon();

  const auto text = [&](const Font& font, const char* s, int x, int y, bool lit) {
    font.drawText(s, x, y, pixels, width, height, 3, lit ? blendScreen : blendAddHalf);
  };
  const auto element = [&](const Font& font, MenuElementId id, bool lit) {
    const MenuElement& e = menuLayout[id];
    text(font, e.text, e.x, e.y, lit);
  };
  const auto icon = [&](const Image& mask, MenuElementId id, bool lit) {
    const MenuElement& e = menuLayout[id];
    blendImage(mask, e.x, e.y, pixels, width, height, 3, lit ? blendScreen : blendAddHalf);
  };
  const bool levelRow = selectedItem == ItemLevel;
  // A level outside 1..10 can only come from outside the menu; show the nearest one.
  const int32_t shownLevel = level < 1 ? 1 : (level > 10 ? 10 : level);
  const MenuElement& link = menuLayout[ElementWebLink];

  ripple.paint(pixels, background.get());
  drawWindowButtons(pixels, width, height);
  text(fontLarge, "Quobex 2", 70, 180, true);
  text(fontLarge, "________", 70, 180, true);
  text(fontSmall, creditLine, 170, 180, true);
  element(fontLarge, ElementNewGame, selectedItem == ItemNewGame);
  element(fontLarge, ElementLevel, levelRow);
  text(fontLarge, menuLevelText[shownLevel], levelDigitsX, menuLayout[ElementLevel].y, levelRow);
  element(fontLarge, ElementHighScores, selectedItem == ItemHighScores);
  element(fontLarge, ElementQuit, selectedItem == ItemQuit);
  icon(rightArrow, ElementRightArrow, levelRow && arrowLit == RightArrowLit);
  icon(leftArrow, ElementLeftArrow, levelRow && arrowLit == LeftArrowLit);
  text(fontSmall, "version 2.0.3 beta", 20, 12, false);
  element(fontSmall, ElementWebLink, handCursor);
  if (handCursor) text(fontSmall, webUnderline.data(), link.x, link.y, true);
}
