#include "frontend/main_menu.h"

#include <cstring>

#include "frontend_fixture.h"

namespace {

using platform::Cursor;
using platform::vk::Down;
using platform::vk::Left;
using platform::vk::Return;
using platform::vk::Right;
using platform::vk::Up;

namespace headless = platform::headless;

// A point inside each press target, in window coordinates.
struct Point {
  int x, y;
};
constexpr Point newGameAt{100, 80};
constexpr Point levelLabelAt{100, 110};
constexpr Point leftArrowAt{165, 110};
constexpr Point rightArrowAt{178, 110};
constexpr Point highScoresAt{180, 140};
constexpr Point quitAt{90, 170};
constexpr Point linkAt{250, 220};
constexpr Point nowhereAt{250, 150};

class MainMenuTest : public FrontendTest {
 protected:
  void move(Point p) { mailbox.onMouseMove(platform::packPosition(p.x, p.y)); }
  void buttonDown(Point p) { mailbox.onButtonDown(platform::packPosition(p.x, p.y)); }
  void buttonUp(Point p) { mailbox.onButtonUp(platform::packPosition(p.x, p.y)); }
  ScreenId keys(std::initializer_list<uint8_t> codes) {
    for (uint8_t vk : codes) press(mailbox, vk);
    return menu.update(mailbox);
  }

  InputMailbox mailbox;
  MainMenu menu;
};

TEST_F(MainMenuTest, StartsOnNewGameAtLevelFive) {
  EXPECT_EQ(menu.selectedItem, ItemNewGame);
  EXPECT_EQ(menu.level, 5);
  EXPECT_EQ(menu.arrowLit, 0);
  EXPECT_FALSE(menu.handCursor);
  EXPECT_EQ(menu.pressedItem, TargetNone);
}

TEST_F(MainMenuTest, UpAndDownWrapAroundTheFourRows) {
  const std::pair<uint8_t, std::vector<int>> cases[] = {
      {Up, {ItemQuit, ItemHighScores, ItemLevel, ItemNewGame, ItemQuit}},
      {Down, {ItemLevel, ItemHighScores, ItemQuit, ItemNewGame, ItemLevel}},
  };
  for (const auto& [key, expected] : cases) {
    menu.reset();
    for (int item : expected) {
      EXPECT_EQ(keys({key}), ScreenId::Menu);
      EXPECT_EQ(menu.selectedItem, item);
    }
  }
}

TEST_F(MainMenuTest, ReachingLevelByKeyPutsOutTheArrow) {
  menu.selectedItem = ItemNewGame;
  menu.arrowLit = 1;
  keys({Down});
  EXPECT_EQ(menu.arrowLit, 0);
  menu.selectedItem = ItemQuit;
  menu.arrowLit = 2;
  keys({Up});
  EXPECT_EQ(menu.arrowLit, 2);  // on "High Scores" the arrow state is left alone
  keys({Up});
  EXPECT_EQ(menu.arrowLit, 0);
}

TEST_F(MainMenuTest, LeftAndRightChangeTheLevelOnlyOnTheLevelRow) {
  struct Case {
    int item, level;
    uint8_t key;
    int levelAfter, arrowAfter;
  };
  // A Left case beside its Right one: clang-format would pack three to a line.
  // clang-format off
  const Case cases[] = {
      {ItemLevel, 5, Left, 4, 2},      {ItemLevel, 5, Right, 6, 1},
      {ItemLevel, 1, Left, 1, 2},      {ItemLevel, 10, Right, 10, 1},
      {ItemLevel, 2, Left, 1, 2},      {ItemLevel, 9, Right, 10, 1},
      {ItemNewGame, 5, Left, 5, 0},    {ItemHighScores, 5, Right, 5, 0},
      {ItemQuit, 1, Left, 1, 0},       {ItemQuit, 10, Right, 10, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "item " << c.item << " level " << c.level);
    menu.reset();
    menu.selectedItem = c.item;
    menu.level = c.level;
    EXPECT_EQ(keys({c.key}), ScreenId::Menu);
    EXPECT_EQ(menu.level, c.levelAfter);
    EXPECT_EQ(menu.arrowLit, c.arrowAfter);
  }
}

TEST_F(MainMenuTest, KeyLitArrowGoesOutAfterOneHundredFiftyMilliseconds) {
  headless::setTicks(1000);
  menu.selectedItem = ItemLevel;
  keys({Right});
  EXPECT_EQ(menu.arrowLit, 1);
  headless::advanceTicks(149);
  menu.update(mailbox);
  EXPECT_EQ(menu.arrowLit, 1);
  headless::advanceTicks(1);
  menu.update(mailbox);
  EXPECT_EQ(menu.arrowLit, 0);
  // The timer fires once: a hover after it keeps the arrow lit.
  move(rightArrowAt);
  menu.update(mailbox);
  EXPECT_EQ(menu.arrowLit, 1);
  headless::advanceTicks(1000);
  menu.update(mailbox);
  EXPECT_EQ(menu.arrowLit, 1);
}

TEST_F(MainMenuTest, EveryLevelKeyRestartsTheLight) {
  headless::setTicks(0);
  menu.selectedItem = ItemLevel;
  keys({Left});
  headless::advanceTicks(100);
  keys({Left});
  headless::advanceTicks(100);
  menu.update(mailbox);
  EXPECT_EQ(menu.arrowLit, 2);
  EXPECT_EQ(menu.level, 3);
  headless::advanceTicks(50);
  menu.update(mailbox);
  EXPECT_EQ(menu.arrowLit, 0);
}

TEST_F(MainMenuTest, OneShotTimerAnswersOnceAndSurvivesTheClockWrap) {
  headless::setTicks(0xFFFFFFA0u);
  EXPECT_FALSE(oneShotTimer(150, true));
  headless::advanceTicks(149);  // wraps past zero
  EXPECT_FALSE(oneShotTimer(150, false));
  headless::advanceTicks(1);
  EXPECT_TRUE(oneShotTimer(150, false));
  EXPECT_FALSE(oneShotTimer(150, false));
  headless::advanceTicks(100000);
  EXPECT_FALSE(oneShotTimer(150, false));
  EXPECT_TRUE(oneShotTimer(0, true));  // a zero duration is due at once
}

TEST_F(MainMenuTest, ReturnActsOnTheSelectedRow) {
  struct Case {
    int item;
    ScreenId result;
    int quits;
  };
  const Case cases[] = {{ItemNewGame, ScreenId::Game, 0},
                        {ItemLevel, ScreenId::Menu, 0},
                        {ItemHighScores, ScreenId::Scores, 0},
                        {ItemQuit, ScreenId::Menu, 1}};
  for (const Case& c : cases) {
    headless::reset();
    menu.reset();
    menu.selectedItem = c.item;
    EXPECT_EQ(keys({Return}), c.result) << c.item;
    EXPECT_EQ(headless::quitRequests(), c.quits) << c.item;
  }
}

TEST_F(MainMenuTest, QuitThenUpAndReturnInOneFrameAlsoOpensTheScores) {
  menu.selectedItem = ItemQuit;
  EXPECT_EQ(keys({Return, Up, Return}), ScreenId::Scores);
  EXPECT_EQ(headless::quitRequests(), 1);
}

TEST_F(MainMenuTest, KeysAfterALeavingReturnAreDropped) {
  EXPECT_EQ(keys({Return, Down, Down}), ScreenId::Game);
  EXPECT_EQ(menu.selectedItem, ItemNewGame);
  const uint8_t* left;
  EXPECT_EQ(mailbox.takeKeys(left), 0u);
}

TEST_F(MainMenuTest, TypedCharactersAreSwallowed) {
  type(mailbox, "abc");
  menu.update(mailbox);
  const uint8_t* chars;
  EXPECT_EQ(mailbox.takeChars(chars), 0u);
}

TEST_F(MainMenuTest, HoverSelectsRowsAndLightsArrows) {
  struct Case {
    Point at;
    int item, arrowLit;
  };
  // From "Quit" with the right arrow lit.
  const Case cases[] = {
      {newGameAt, ItemNewGame, 1},
      {levelLabelAt, ItemLevel, 0},
      {leftArrowAt, ItemLevel, 2},
      {rightArrowAt, ItemLevel, 1},
      {highScoresAt, ItemHighScores, 1},
      {quitAt, ItemQuit, 1},
      {linkAt, ItemQuit, 0},
      {nowhereAt, ItemQuit, 0},
      // Edges of the areas, inclusive.
      {{70, 68}, ItemNewGame, 1},
      {{158, 89}, ItemNewGame, 1},
      {{159, 98}, ItemLevel, 2},
      {{171, 119}, ItemLevel, 2},
      {{172, 98}, ItemLevel, 1},
      {{184, 119}, ItemLevel, 1},
      {{190, 149}, ItemHighScores, 1},
      {{113, 179}, ItemQuit, 1},
      {{69, 80}, ItemQuit, 0},
      {{159, 80}, ItemQuit, 0},
      {{185, 110}, ItemQuit, 0},
      {{100, 90}, ItemQuit, 0},
      {{191, 140}, ItemQuit, 0},
      {{114, 170}, ItemQuit, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
    menu.selectedItem = ItemQuit;
    menu.arrowLit = 1;
    move(c.at);
    EXPECT_EQ(menu.update(mailbox), ScreenId::Menu);
    EXPECT_EQ(menu.selectedItem, c.item);
    EXPECT_EQ(menu.arrowLit, c.arrowLit);
  }
}

TEST_F(MainMenuTest, WithoutAMoveNothingChanges) {
  move(rightArrowAt);
  menu.update(mailbox);
  menu.selectedItem = ItemQuit;
  menu.arrowLit = 0;
  menu.update(mailbox);  // the pointer still rests on the arrow
  EXPECT_EQ(menu.selectedItem, ItemQuit);
  EXPECT_EQ(menu.arrowLit, 0);
}

TEST_F(MainMenuTest, HandCursorIsRequestedOnlyOnMovesIntoAndOutOfTheLink) {
  const HitArea link = webLinkArea;
  move({link.left, link.top});
  menu.update(mailbox);
  EXPECT_TRUE(menu.handCursor);
  move({link.right, link.bottom});
  menu.update(mailbox);
  menu.update(mailbox);  // no move: no request
  EXPECT_EQ(headless::cursorRequests(), std::vector<Cursor>{Cursor::Hand});
  move({link.right + 1, link.bottom});
  menu.update(mailbox);
  EXPECT_FALSE(menu.handCursor);
  move({link.left - 1, link.top});
  menu.update(mailbox);
  move({link.left, link.top - 1});
  menu.update(mailbox);
  move({link.left, link.bottom + 1});
  menu.update(mailbox);
  EXPECT_EQ(headless::cursorRequests(), (std::vector<Cursor>{Cursor::Hand, Cursor::Arrow}));
}

TEST_F(MainMenuTest, LinkAreaSpansTheDrawnAddress) {
  // 6-pixel cells from x 182; the classic 20-character address gives 179..303.
  EXPECT_EQ(webLinkArea.left, 179);
  EXPECT_EQ(webLinkArea.right, 182 + 6 * static_cast<int>(std::strlen(webAddress)) + 1);
  EXPECT_EQ(webLinkArea.top, 213);
  EXPECT_EQ(webLinkArea.bottom, 229);
  EXPECT_EQ(std::strncmp(webAddress, "https://", 8), 0);
}

TEST_F(MainMenuTest, LeavingByReturnPutsTheArrowCursorBack) {
  for (int item : {ItemNewGame, ItemHighScores}) {
    headless::reset();
    menu.handCursor = false;
    move(linkAt);
    menu.update(mailbox);
    menu.selectedItem = item;
    const ScreenId next = keys({Return});
    EXPECT_NE(next, ScreenId::Menu);
    EXPECT_FALSE(menu.handCursor);
    EXPECT_EQ(headless::cursorRequests(), (std::vector<Cursor>{Cursor::Hand, Cursor::Arrow}));
  }
}

TEST_F(MainMenuTest, ClickCountsOnlyWhenPressAndReleaseHitTheSameTarget) {
  struct Case {
    Point down, up;
    ScreenId result;
    int levelAfter, quits;
    size_t urls;
  };
  const Case cases[] = {
      {newGameAt, newGameAt, ScreenId::Game, 5, 0, 0},
      {highScoresAt, highScoresAt, ScreenId::Scores, 5, 0, 0},
      {newGameAt, highScoresAt, ScreenId::Menu, 5, 0, 0},
      {highScoresAt, newGameAt, ScreenId::Menu, 5, 0, 0},
      {leftArrowAt, leftArrowAt, ScreenId::Menu, 4, 0, 0},
      {rightArrowAt, rightArrowAt, ScreenId::Menu, 6, 0, 0},
      {leftArrowAt, rightArrowAt, ScreenId::Menu, 5, 0, 0},
      {levelLabelAt, levelLabelAt, ScreenId::Menu, 5, 0, 0},
      {quitAt, quitAt, ScreenId::Menu, 5, 1, 0},
      {linkAt, linkAt, ScreenId::Menu, 5, 0, 1},
      {linkAt, nowhereAt, ScreenId::Menu, 5, 0, 0},
      {nowhereAt, newGameAt, ScreenId::Menu, 5, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.down.x << "," << c.down.y << " -> " << c.up.x << "," << c.up.y);
    headless::reset();
    menu.reset();
    menu.level = 5;
    menu.selectedItem = ItemQuit;  // the click acts whatever row is selected
    buttonDown(c.down);
    EXPECT_EQ(menu.update(mailbox), ScreenId::Menu);
    buttonUp(c.up);
    EXPECT_EQ(menu.update(mailbox), c.result);
    EXPECT_EQ(menu.level, c.levelAfter);
    EXPECT_EQ(headless::quitRequests(), c.quits);
    EXPECT_EQ(headless::openedUrls().size(), c.urls);
    if (c.urls) {
      EXPECT_EQ(headless::openedUrls()[0], webAddress);
    }
    EXPECT_EQ(menu.arrowLit, 0);  // a click never lights an arrow by itself
    EXPECT_EQ(menu.pressedItem, TargetNone);
  }
}

TEST_F(MainMenuTest, DragFromNewGameToHighScoresOnlyMovesTheSelection) {
  buttonDown(newGameAt);
  menu.update(mailbox);
  move(highScoresAt);
  EXPECT_EQ(menu.update(mailbox), ScreenId::Menu);
  EXPECT_EQ(menu.selectedItem, ItemHighScores);
  buttonUp(highScoresAt);
  EXPECT_EQ(menu.update(mailbox), ScreenId::Menu);
}

TEST_F(MainMenuTest, LevelClicksClampWithoutLightingTheArrow) {
  menu.level = 10;
  click(mailbox, rightArrowAt.x, rightArrowAt.y);
  menu.update(mailbox);
  EXPECT_EQ(menu.level, 10);
  menu.level = 1;
  click(mailbox, leftArrowAt.x, leftArrowAt.y);
  menu.update(mailbox);
  EXPECT_EQ(menu.level, 1);
  EXPECT_EQ(menu.arrowLit, 0);
}

TEST_F(MainMenuTest, PressAndReleaseInOneFrameIsAClick) {
  click(mailbox, newGameAt.x, newGameAt.y);
  EXPECT_EQ(menu.update(mailbox), ScreenId::Game);
}

// Down, up and down again within one frame: the release waits, the new press is kept.
TEST_F(MainMenuTest, ReleaseFollowedByANewPressInOneFrameIsNotActedOn) {
  buttonDown(newGameAt);
  buttonUp(newGameAt);
  buttonDown(highScoresAt);
  EXPECT_EQ(menu.update(mailbox), ScreenId::Menu);
  EXPECT_EQ(menu.pressedItem, TargetHighScores);
  buttonUp(highScoresAt);
  EXPECT_EQ(menu.update(mailbox), ScreenId::Scores);
}

TEST_F(MainMenuTest, ResetKeepsLevelAndCursor) {
  move(linkAt);
  menu.update(mailbox);
  menu.level = 8;
  menu.selectedItem = ItemQuit;
  menu.arrowLit = 2;
  buttonDown(quitAt);
  menu.update(mailbox);
  menu.reset();
  EXPECT_EQ(menu.selectedItem, ItemNewGame);
  EXPECT_EQ(menu.arrowLit, 0);
  EXPECT_EQ(menu.pressedItem, TargetNone);
  EXPECT_EQ(menu.level, 8);
  EXPECT_TRUE(menu.handCursor);
}

}  // namespace
