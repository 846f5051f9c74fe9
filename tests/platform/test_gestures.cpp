// The reading of touches: in play the keys a player's gestures stand for (a drag moves the
// piece a column per column's width, a tap turns it, a flick drops it, two fingers pause),
// everywhere else the left button as a mouse gives it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/common/gestures.h"

namespace {

using platform::GestureReader;
using platform::Message;
using platform::MessageId;
using platform::TouchMode;
using platform::TouchOutput;
using platform::TouchUse;
namespace vk = platform::vk;

// The use the frame loop gives in play: 12-pixel columns, the window's buttons at the top
// right (x 296 to 317, y 2 to 11).
TouchUse play() {
  TouchUse use;
  use.mode = TouchMode::Play;
  use.columnWidth = 12;
  use.clickLeft = 296;
  use.clickTop = 2;
  use.clickRight = 318;
  use.clickBottom = 12;
  return use;
}

TouchUse pointer(TouchMode mode = TouchMode::Pointer) {
  TouchUse use;
  use.mode = mode;
  return use;
}

// One touch event: s(tart), m(ove), e(nd) or c(ancel) of finger id at (x, y) at ms.
struct Touch {
  char kind;
  int32_t id;
  double x, y;
  uint32_t ms;
};

// What the reader gave, as words: a key's press and release as the key's name ("Up"),
// the button's messages with their place ("press 10,20"), anything else spelt out.
std::string describe(const std::vector<Message>& messages) {
  std::string out;
  const auto word = [&](const std::string& w) { out += (out.empty() ? "" : " ") + w; };
  for (size_t i = 0; i < messages.size(); ++i) {
    const Message& m = messages[i];
    const std::string at = std::to_string(platform::positionX(m.lParam)) + "," +
                           std::to_string(platform::positionY(m.lParam));
    if (m.id == MessageId::KeyDown && i + 1 < messages.size() &&
        messages[i + 1].id == MessageId::KeyUp && messages[i + 1].wParam == m.wParam) {
      const uint32_t k = m.wParam;
      word(k == vk::Up       ? "Up"
           : k == vk::Down   ? "Down"
           : k == vk::Left   ? "Left"
           : k == vk::Right  ? "Right"
           : k == vk::Escape ? "Esc"
                             : "key " + std::to_string(k));
      ++i;
    } else if (m.id == MessageId::LButtonDown) {
      word("press " + at);
    } else if (m.id == MessageId::LButtonUp) {
      word("release " + at);
    } else if (m.id == MessageId::MouseMove) {
      word("move " + at);
    } else {
      word("message " + std::to_string(static_cast<int>(m.id)) + " " + std::to_string(m.wParam));
    }
  }
  return out;
}

void feed(GestureReader& reader, const Touch& t, std::vector<Message>& into) {
  TouchOutput out;
  switch (t.kind) {
    case 's': out = reader.start(t.id, t.x, t.y, t.ms); break;
    case 'm': out = reader.move(t.id, t.x, t.y, t.ms); break;
    case 'e': out = reader.end(t.id, t.x, t.y, t.ms); break;
    default: out = reader.cancel(t.id, t.ms); break;
  }
  into.insert(into.end(), out.messages, out.messages + out.count);
}

std::string read(const TouchUse& use, const std::vector<Touch>& touches) {
  GestureReader reader;
  reader.setUse(use);
  std::vector<Message> messages;
  for (const Touch& t : touches) feed(reader, t, messages);
  return describe(messages);
}

// A finger going from (x0, y0) at ms0 to (x1, y1) at ms1 with a move every 16 ms (the
// display's pace, at which browsers hand out touch moves), lifted there at ms1.
std::vector<Touch> stroke(double x0, double y0, uint32_t ms0, double x1, double y1, uint32_t ms1) {
  std::vector<Touch> touches{{'s', 1, x0, y0, ms0}};
  for (uint32_t ms = ms0 + 16; ms < ms1; ms += 16) {
    const double f = static_cast<double>(ms - ms0) / (ms1 - ms0);
    touches.push_back({'m', 1, x0 + (x1 - x0) * f, y0 + (y1 - y0) * f, ms});
  }
  touches.push_back({'e', 1, x1, y1, ms1});
  return touches;
}

std::vector<Touch> join(std::vector<Touch> a, const std::vector<Touch>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(Gestures, InPlayEachGestureIsTheKeyItStandsFor) {
  struct Case {
    const char* what;
    std::vector<Touch> touches;
    const char* expected;
  };
  const Case cases[] = {
      {"a tap turns", {{'s', 1, 160, 120, 1000}, {'e', 1, 161, 121, 1120}}, "Up"},
      {"a tap that wobbles inside the slop still turns",
       {{'s', 1, 160, 120, 0}, {'m', 1, 165, 124, 50}, {'e', 1, 163, 122, 100}},
       "Up"},
      {"a tap at the longest a tap takes", {{'s', 1, 160, 120, 0}, {'e', 1, 160, 120, 300}}, "Up"},
      {"a press held longer is nothing", {{'s', 1, 160, 120, 0}, {'e', 1, 160, 120, 301}}, ""},
      {"a finger that left the slop and came back is no tap",
       {{'s', 1, 160, 120, 0}, {'m', 1, 168, 120, 40}, {'e', 1, 160, 120, 90}},
       ""},
      {"a sideways drag moves a column for each column's width", stroke(100, 120, 0, 130, 122, 300),
       "Right Right"},
      {"just short of a column's width is no step and no tap", stroke(100, 120, 0, 111.9, 120, 150),
       ""},
      {"the piece follows the finger back",
       join(stroke(100, 120, 0, 75, 121, 250), {{'s', 2, 75, 121, 400}, {'e', 2, 75, 121, 450}}),
       "Left Left Up"},
      {"there and back in one stroke",
       {{'s', 1, 100, 120, 0},
        {'m', 1, 75, 120, 100},
        {'m', 1, 100, 120, 200},
        {'m', 1, 125, 120, 300},
        {'e', 1, 125, 120, 320}},
       "Left Left Right Right Right Right"},
      {"a jump of several columns in one event steps them all",
       {{'s', 1, 100, 120, 0}, {'m', 1, 140, 121, 30}, {'e', 1, 140, 121, 60}},
       "Right Right Right"},
      {"a quick stroke down drops", stroke(160, 60, 0, 162, 110, 90), "Down"},
      {"the shortest quick stroke down drops", stroke(160, 60, 0, 160, 84, 40), "Down"},
      {"a quick stroke a little shorter does not", stroke(160, 60, 0, 160, 83, 40), ""},
      {"a slow drag down does not drop", stroke(160, 60, 0, 160, 120, 600), ""},
      {"a stroke down that rests before lifting does not drop",
       {{'s', 1, 160, 60, 0},
        {'m', 1, 160, 80, 20},
        {'m', 1, 160, 100, 40},
        {'m', 1, 160, 110, 60},
        {'e', 1, 160, 110, 400}},
       ""},
      {"a slanting stroke is neither a drop nor a drag",
       {{'s', 1, 160, 60, 0},
        {'m', 1, 166, 69, 16},
        {'m', 1, 172, 78, 32},
        {'m', 1, 178, 87, 48},
        {'e', 1, 180, 90, 60}},
       ""},
      {"a quick stroke up is nothing", stroke(160, 150, 0, 160, 90, 60), ""},
      {"a drag sideways that ends going down quickly is no drop",
       {{'s', 1, 100, 60, 0},
        {'m', 1, 130, 62, 100},
        {'m', 1, 131, 90, 130},
        {'e', 1, 131, 100, 140}},
       "Right Right"},
      {"two fingers tapping pause",
       {{'s', 1, 100, 100, 0},
        {'s', 2, 200, 100, 40},
        {'e', 1, 101, 100, 150},
        {'e', 2, 200, 101, 170}},
       "Esc"},
      {"two fingers lifting in the other order pause",
       {{'s', 1, 100, 100, 0},
        {'s', 2, 200, 100, 40},
        {'e', 2, 200, 101, 150},
        {'e', 1, 101, 100, 170}},
       "Esc"},
      {"two fingers held too long are nothing",
       {{'s', 1, 100, 100, 0},
        {'s', 2, 200, 100, 40},
        {'e', 1, 100, 100, 380},
        {'e', 2, 200, 100, 420}},
       ""},
      {"two fingers, one of them sliding, are nothing",
       {{'s', 1, 100, 100, 0},
        {'s', 2, 200, 100, 40},
        {'m', 2, 215, 100, 80},
        {'e', 1, 100, 100, 150},
        {'e', 2, 215, 100, 170}},
       ""},
      {"three fingers are nothing",
       {{'s', 1, 100, 100, 0},
        {'s', 2, 200, 100, 20},
        {'s', 3, 150, 150, 30},
        {'e', 1, 100, 100, 150},
        {'e', 2, 200, 100, 160},
        {'e', 3, 150, 150, 170}},
       ""},
      {"a second finger ends a drag: the steps made stay, no more come",
       {{'s', 1, 100, 120, 0},
        {'m', 1, 113, 120, 50},
        {'s', 2, 200, 120, 60},
        {'m', 1, 140, 120, 100},
        {'e', 1, 140, 120, 150},
        {'e', 2, 200, 120, 160}},
       "Right"},
      {"a tap on the close button is its click",
       {{'s', 1, 312.5, 6.5, 0}, {'e', 1, 312, 7, 80}},
       "press 312,6 release 312,6"},
      {"a tap on the minimise button is its click",
       {{'s', 1, 296, 2, 0}, {'e', 1, 296, 2, 80}},
       "press 296,2 release 296,2"},
      {"a tap just below the buttons turns", {{'s', 1, 300, 12, 0}, {'e', 1, 300, 12, 80}}, "Up"},
      {"a drag from the buttons moves the piece", stroke(300, 6, 0, 280, 6, 200), "Left"},
      {"a cancelled tap is nothing", {{'s', 1, 160, 120, 0}, {'c', 1, 0, 0, 80}}, ""},
      {"a cancelled flick is nothing",
       {{'s', 1, 160, 60, 0}, {'m', 1, 160, 100, 30}, {'c', 1, 0, 0, 40}},
       ""},
      {"two fingers, one of them taken by the system, are nothing",
       {{'s', 1, 100, 100, 0},
        {'s', 2, 200, 100, 40},
        {'c', 1, 0, 0, 100},
        {'e', 2, 200, 100, 150}},
       ""},
      {"a finger nobody saw come down is nothing",
       {{'m', 7, 160, 60, 0}, {'e', 7, 160, 100, 30}},
       ""},
  };
  for (const Case& c : cases) EXPECT_EQ(read(play(), c.touches), c.expected) << c.what;
}

TEST(Gestures, AFarDragSendsEveryStepEvenWhenOneEventCannotHoldThem) {
  // 300 pixels in one move: 25 columns, more than one event's messages hold.
  const std::string steps = read(play(), {{'s', 1, 10, 120, 0},
                                          {'m', 1, 310, 120, 20},
                                          {'m', 1, 310, 120, 40},
                                          {'e', 1, 310, 120, 60}});
  std::string expected;
  for (int i = 0; i < 25; ++i) expected += i == 0 ? "Right" : " Right";
  EXPECT_EQ(steps, expected);
}

TEST(Gestures, ElsewhereATouchIsTheLeftButton) {
  struct Case {
    const char* what;
    TouchMode mode;
    std::vector<Touch> touches;
    const char* expected;
  };
  const Case cases[] = {
      {"a tap is a click where it came down",
       TouchMode::Pointer,
       {{'s', 1, 114.7, 78.2, 0}, {'m', 1, 116, 80, 40}, {'e', 1, 117, 80, 90}},
       "move 114,78 press 114,78 move 116,80 move 117,80 release 114,78"},
      {"a long press is a click too",
       TouchMode::Pointer,
       {{'s', 1, 10, 20, 0}, {'e', 1, 10, 20, 2000}},
       "move 10,20 press 10,20 move 10,20 release 10,20"},
      {"a drag releases where the finger lifts",
       TouchMode::Pointer,
       {{'s', 1, 10, 20, 0}, {'m', 1, 40, 20, 50}, {'e', 1, 60, 20, 100}},
       "move 10,20 press 10,20 move 40,20 move 60,20 release 60,20"},
      {"other fingers are not followed",
       TouchMode::Pointer,
       {{'s', 1, 10, 20, 0},
        {'s', 2, 50, 50, 10},
        {'m', 2, 60, 50, 20},
        {'e', 2, 60, 50, 30},
        {'e', 1, 10, 20, 40}},
       "move 10,20 press 10,20 move 10,20 release 10,20"},
      {"a cancelled touch lets the button up where it was",
       TouchMode::Pointer,
       {{'s', 1, 10, 20, 0}, {'m', 1, 30, 20, 50}, {'c', 1, 0, 0, 60}},
       "move 10,20 press 10,20 move 30,20 release 30,20"},
      {"places off the frame stay as they are",
       TouchMode::Pointer,
       {{'s', 1, -3.5, 250, 0}, {'e', 1, -3.5, 250, 10}},
       "move -4,250 press -4,250 move -4,250 release -4,250"},
      {"while a name is typed, a tap is a click as well",
       TouchMode::Text,
       {{'s', 1, 10, 20, 0}, {'e', 1, 10, 20, 50}},
       "move 10,20 press 10,20 move 10,20 release 10,20"},
  };
  for (const Case& c : cases) EXPECT_EQ(read(pointer(c.mode), c.touches), c.expected) << c.what;
}

TEST(Gestures, AGestureIsReadByTheUseInForceWhenItBegan) {
  GestureReader reader;
  std::vector<Message> messages;
  // A press on the menu's New Game, play starting before the finger lifts: the button
  // still comes up, and the next touch is play's.
  reader.setUse(pointer());
  feed(reader, {'s', 1, 100, 80, 0}, messages);
  reader.setUse(play());
  feed(reader, {'m', 1, 130, 80, 40}, messages);
  feed(reader, {'e', 1, 130, 80, 60}, messages);
  feed(reader, {'s', 2, 100, 80, 100}, messages);
  feed(reader, {'e', 2, 100, 80, 150}, messages);
  EXPECT_EQ(describe(messages),
            "move 100,80 press 100,80 move 130,80 move 130,80 release 130,80 Up");

  // A drag under way when the game pauses: no more steps, no tap, and the next touch is a
  // click on the pause menu.
  messages.clear();
  feed(reader, {'s', 3, 100, 120, 200}, messages);
  feed(reader, {'m', 3, 113, 120, 250}, messages);
  reader.setUse(pointer());
  feed(reader, {'m', 3, 140, 120, 300}, messages);
  feed(reader, {'e', 3, 140, 120, 320}, messages);
  feed(reader, {'s', 4, 150, 100, 400}, messages);
  feed(reader, {'e', 4, 150, 100, 450}, messages);
  EXPECT_EQ(describe(messages), "Right move 150,100 press 150,100 move 150,100 release 150,100");

  // Without columns (a use that gives none) a drag moves nothing.
  TouchUse noColumns = play();
  noColumns.columnWidth = 0;
  EXPECT_EQ(read(noColumns, stroke(100, 120, 0, 160, 120, 200)), "");
}

}  // namespace
