// The two front-end screens drawn into a frame, compared with the texts and icons drawn
// by hand at their places over the screen's background. The ripple background has no
// drops, so its map is the identity and the painted frame is the screen's own picture.
// The synthetic fonts keep the underscore's ink in the two bottom rows of its cell and
// every other glyph's ink above them, so a text and its underline never touch a pixel
// twice and their drawing order does not matter; the space is blank.
#include <cstring>

#include "frontend/high_score_table.h"
#include "frontend/main_menu.h"
#include "frontend_fixture.h"
#include "imaging/compositing.h"
#include "imaging/icons.h"
#include "platform/platform.h"

namespace {

using Frame = std::vector<uint8_t>;

Image syntheticSheet(int cellWidth, int cellHeight) {
  const int w = 16 * cellWidth, h = 14 * cellHeight;
  std::vector<uint8_t> samples(static_cast<size_t>(w) * h, 0);
  for (int q = 0x21; q <= 0xFF; ++q) {
    if (q == 0xA0) continue;
    for (int j = 0; j < cellWidth; ++j) {
      for (int k = 0; k < cellHeight; ++k) {
        uint8_t g;
        if (q == '_') {
          g = k < 2 ? 200 : 0;
        } else {
          g = (k < 2 || (j + k + q) % 4 == 0)
                  ? 0
                  : static_cast<uint8_t>((q * 37 + j * 11 + k * 5) % 255 + 1);
        }
        const int x = (q % 16) * cellWidth + j;
        const int y = (15 - q / 16) * cellHeight + k;
        samples[static_cast<size_t>(y) * w + x] = g;
      }
    }
  }
  return Image(w, h, 1, samples.data());
}

// A texture whose every texel differs, so that a misplaced background shows.
Image syntheticTexture() {
  const int w = 7, h = 5;
  std::vector<uint8_t> rgb(w * h * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(40 + i * 9);
  return Image(w, h, 3, rgb.data());
}

class RenderTest : public FrontendTest {
 protected:
  void SetUp() override {
    FrontendTest::SetUp();
    ripple.buildMap();
  }
  void text(Frame& f, const Font& font, const char* s, int x, int y, BlendOp op) {
    font.drawText(s, x, y, f.data(), 320, 240, 3, op);
  }
  void icon(Frame& f, const Image& mask, int x, int y, BlendOp op) {
    blendImage(mask, x, y, f.data(), 320, 240, 3, op);
  }

  const Font large{syntheticSheet(11, 22)};
  const Font small{syntheticSheet(6, 12)};
  const Image texture = syntheticTexture();
  RippleBackground ripple{1, 2, 0, 320, 240};
};

TEST_F(RenderTest, PrepareTilesTheTextureAndHalvesIt) {
  MainMenu menu;
  HighScoreTable table;
  menu.prepare(texture);
  table.prepare(texture);
  const uint8_t* rgb = texture.samples();
  for (int y : {0, 4, 5, 239}) {
    for (int x : {0, 6, 7, 319}) {
      const int t = (x % 7) + (y % 5) * 7;
      for (int c = 0; c < 3; ++c) {
        const size_t at = (static_cast<size_t>(y) * 320 + x) * 3 + c;
        EXPECT_EQ(menu.background[at], rgb[3 * t + 2 - c] >> 1) << x << "," << y << "," << c;
        EXPECT_EQ(table.background[at], menu.background[at]);
      }
    }
  }
}

TEST_F(RenderTest, MenuRowsAreLitOrDimAtTheirPlaces) {
  MainMenu menu;
  menu.prepare(texture);
  const Frame picture(menu.background.get(), menu.background.get() + platform::frameBytes);
  const Image buttons = makeWindowButtonsIcon();
  const Image rightArrow = makeRightArrowIcon();
  const Image leftArrow = makeLeftArrowIcon();
  const char* levels[] = {"", " 1", " 2", " 3", " 4", " 5", " 6", " 7", " 8", " 9", "10"};

  int combination = 0;
  for (int item = 0; item < 4; ++item) {
    for (int arrow = 0; arrow < 3; ++arrow) {
      for (bool hand : {false, true}) {
        const int level = 1 + combination++ % 10;
        SCOPED_TRACE(testing::Message() << "item " << item << " arrow " << arrow << " hand " << hand
                                        << " level " << level);
        menu.selectedItem = item;
        menu.arrowLit = arrow;
        menu.handCursor = hand;
        menu.level = level;
        Frame frame(platform::frameBytes, 0x77);
        menu.render(frame.data(), ripple, large, small);

        const auto op = [](bool lit) { return lit ? blendScreen : blendAddHalf; };
        Frame expected = picture;
        icon(expected, buttons, 296, 228, blendScreen);
        text(expected, large, "Quobex 2", 70, 180, blendScreen);
        text(expected, large, "________", 70, 180, blendScreen);
        text(expected, small, creditLine, 170, 180, blendScreen);
        text(expected, large, "New Game", 70, 150, op(item == 0));
        text(expected, large, "Level", 70, 120, op(item == 1));
        text(expected, large, levels[level], 136, 120, op(item == 1));
        text(expected, large, "High Scores", 70, 90, op(item == 2));
        text(expected, large, "Quit", 70, 60, op(item == 3));
        icon(expected, rightArrow, 173, 127, op(item == 1 && arrow == 1));
        icon(expected, leftArrow, 161, 127, op(item == 1 && arrow == 2));
        text(expected, small, "version 2.0.3 beta", 20, 12, blendAddHalf);
        text(expected, small, webAddress, 182, 12, op(hand));
        if (hand) {
          const std::string underline(std::strlen(webAddress), '_');
          text(expected, small, underline.c_str(), 182, 12, blendScreen);
        }
        ASSERT_EQ(frame, expected);
      }
    }
  }
}

// The drawn rows and the mouse areas agree: window line w is frame row 239 - w.
TEST_F(RenderTest, MenuInkLiesInsideTheHitAreas) {
  MainMenu menu;
  menu.prepare(texture);
  menu.level = 10;
  menu.handCursor = true;  // the link underlined across its whole width
  Frame frame(platform::frameBytes);
  menu.render(frame.data(), ripple, large, small);
  const auto inked = [&](int x, int windowLine) {
    const size_t at = (static_cast<size_t>(239 - windowLine) * 320 + x) * 3;
    return std::memcmp(&frame[at], &menu.background[at], 3) != 0;
  };
  // Below the title every row's ink stays within its band of window lines; the link's
  // ink (right of the version text) stays within its area.
  const std::pair<int, int> bands[] = {{68, 89}, {98, 119}, {128, 149}, {158, 179}, {213, 229}};
  for (int line = 60; line < 240; ++line) {
    bool inBand = false;
    for (auto [top, bottom] : bands) inBand |= line >= top && line <= bottom;
    for (int x = 0; x < 320; ++x) {
      if (!inked(x, line)) continue;
      EXPECT_TRUE(inBand) << "ink at " << x << "," << line;
      if (line >= 213 && x >= 150) {
        EXPECT_TRUE(webLinkArea.contains(x, line)) << "link ink at " << x << "," << line;
      }
    }
  }
  // The underline reaches both ends of the address.
  const int lastColumn = 182 + 6 * static_cast<int>(std::strlen(webAddress)) - 1;
  EXPECT_TRUE(inked(182, 227));
  EXPECT_TRUE(inked(lastColumn, 227));
  EXPECT_FALSE(inked(lastColumn + 1, 227));
}

TEST_F(RenderTest, ScoreLinesAreTwentyTwoCellsWithTheScoreAtTheEnd) {
  HighScoreTable table;
  table.prepare(texture);
  table.load("hiscores");
  const Frame picture(table.background.get(), table.background.get() + platform::frameBytes);
  const Image buttons = makeWindowButtonsIcon();

  table.showLevel(10);  // no file yet: empty names, score 0
  HighScoreEntry* level10 = table.entries + 45;
  std::memcpy(level10[0].name, "\xA3ukasz", 7);
  level10[0].score = 4294967295u;
  std::memcpy(level10[1].name, "ABCDEFGHIJKLMNOPQRSTUVWXY", 25);  // no terminator
  level10[1].score = 7;
  std::memcpy(level10[2].name, "Zo\xEB", 4);
  level10[3].score = 123456;
  std::memcpy(level10[4].name, "abcdefghijklmnopqrstuvwxy", 25);
  level10[4].score = 1000000000;

  // A line of the table to a line: clang-format would pack them.
  // clang-format off
  const char* lines[] = {
      "1. \xA3ukasz   4294967295",
      "2. ABCDEFGHIJKLMNOPQR7",
      "3. Zo\xEB               0",
      "4.              123456",
      "5. abcdefghi1000000000",
  };
  // clang-format on
  Frame frame(platform::frameBytes, 0x33);
  table.render(frame.data(), ripple, large);

  Frame expected = picture;
  icon(expected, buttons, 296, 228, blendScreen);
  // "10" fills the seventh and eighth cells, between "Level" and the hyphen.
  text(expected, large, "Level 10 - High Scores", 40, 180, blendScreen);
  text(expected, large, "______________________", 40, 180, blendScreen);
  for (int p = 0; p < 5; ++p) {
    ASSERT_EQ(std::strlen(lines[p]), 22u) << p;
    text(expected, large, lines[p], 40, 150 - 30 * p, blendScreen);
  }
  EXPECT_EQ(frame, expected);
}

TEST_F(RenderTest, SingleDigitLevelFillsTheSeventhCellAndTheCursorShows) {
  HighScoreTable table;
  table.prepare(texture);
  table.load("hiscores");
  const Frame picture(table.background.get(), table.background.get() + platform::frameBytes);
  ASSERT_EQ(table.submit(3, 4711), ScreenId::Scores);
  InputMailbox mailbox;
  type(mailbox, "Ann");
  table.update(mailbox, 10);
  Frame frame(platform::frameBytes, 0x33);
  table.render(frame.data(), ripple, large);

  Frame expected = picture;
  icon(expected, makeWindowButtonsIcon(), 296, 228, blendScreen);
  text(expected, large, "Level 3  - High Scores", 40, 180, blendScreen);
  text(expected, large, "______________________", 40, 180, blendScreen);
  const char* lines[] = {"1. Ann_           4711", "2.                   0",
                         "3.                   0", "4.                   0",
                         "5.                   0"};
  for (int p = 0; p < 5; ++p) text(expected, large, lines[p], 40, 150 - 30 * p, blendScreen);
  EXPECT_EQ(frame, expected);
}

}  // namespace

// Each element of the menu's table answers the mouse where it is drawn. Its box (window
// lines, y down) covers the cells its text is drawn in (frame rows, y up: window line w
// is frame row 239 - w) and reaches no more than three pixels past them on any side. The
// level label's cells run on to its two digits; the arrows' boxes span the level row's
// lines and cover their icons with the same slack sideways. And drawn on its own at its
// place, each text leaves all its ink inside its box.
TEST_F(RenderTest, MenuHitBoxesLieWhereTheirTextsAreDrawn) {
  constexpr int slack = 3;
  const auto cellsOf = [](const char* text, const Font& font, int x, int y) {
    const int w = font.cellWidth() * static_cast<int>(std::strlen(text));
    return HitArea{x, x + w - 1, 239 - (y + font.cellHeight() - 1), 239 - y};
  };
  const HitArea levelRow =
      cellsOf("Level", large, menuLayout[ElementLevel].x, menuLayout[ElementLevel].y);
  const Image arrow = makeLeftArrowIcon();
  for (int id = 0; id < menuElementCount; ++id) {
    const MenuElement& e = menuLayout[id];
    SCOPED_TRACE(testing::Message() << "element " << id);
    const Font& font = id == ElementWebLink ? small : large;
    HitArea cells;
    if (e.text == nullptr) {
      cells = {e.x, e.x + static_cast<int>(arrow.width()) - 1, levelRow.top, levelRow.bottom};
      EXPECT_EQ(e.box.top, levelRow.top);
      EXPECT_EQ(e.box.bottom, levelRow.bottom);
      EXPECT_LE(239 - e.box.bottom, e.y);  // the icon stands inside the row
      EXPECT_GE(239 - e.box.top, e.y + static_cast<int>(arrow.height()) - 1);
    } else {
      cells = cellsOf(e.text, font, e.x, e.y);
      if (id == ElementLevel) cells.right = levelDigitsX + 2 * font.cellWidth() - 1;
    }
    EXPECT_LE(e.box.left, cells.left);
    EXPECT_GE(e.box.right, cells.right);
    EXPECT_LE(e.box.top, cells.top);
    EXPECT_GE(e.box.bottom, cells.bottom);
    EXPECT_GE(e.box.left, cells.left - slack);
    EXPECT_LE(e.box.right, cells.right + slack);
    EXPECT_GE(e.box.top, cells.top - slack);
    EXPECT_LE(e.box.bottom, cells.bottom + slack);

    if (e.text == nullptr) continue;
    Frame frame(platform::frameBytes, 0);
    text(frame, font, e.text, e.x, e.y, blendScreen);
    int inked = 0;
    for (int line = 0; line < 240; ++line) {
      for (int x = 0; x < 320; ++x) {
        const size_t at = (static_cast<size_t>(239 - line) * 320 + x) * 3;
        if (frame[at] == 0 && frame[at + 1] == 0 && frame[at + 2] == 0) continue;
        ++inked;
        EXPECT_TRUE(e.box.contains(x, line)) << "ink at " << x << "," << line;
      }
    }
    EXPECT_GT(inked, 0);
  }
}
