// The browser platform's reading of keyboard events: which virtual-key code a key gets by
// its place, which characters reach a name in code page 1250, and which keys the page keeps.
#include <gtest/gtest.h>

#include <vector>

#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/web/web.h"
#include "platform/window.h"

// The page's handlers' ways in (platform/web/input.cpp), as the page's JavaScript calls them.
extern "C" void webTouch(int kind, int id, double x, double y, double ms);
extern "C" void webTyped(uint32_t character);
extern "C" void webKeyPress(int key);

namespace vk = platform::vk;
using platform::web::browserKeepsKey;
using platform::web::characterByte;
using platform::web::inputMethodKey;
using platform::web::singleCharacter;
using platform::web::typedByte;
using platform::web::virtualKey;

TEST(WebKeys, EachKeyByItsPlaceWhateverItTypes) {
  struct Case {
    const char* code;
    const char* key;  // what the layout types there: it must not matter
    uint8_t expected;
  };
  const Case cases[] = {
      {"KeyA", "a", 'A'},
      {"KeyZ", "y", 'Z'},  // German layout: Z's place types y
      {"KeyQ", "@", 'Q'},
      {"Digit0", "0", vk::Key0},
      {"Digit2", "ě", vk::Key0 + 2},  // Czech layout
      {"KeyP", "p", vk::P},
      {"ArrowLeft", "ArrowLeft", vk::Left},
      {"ArrowUp", "ArrowUp", vk::Up},
      {"ArrowRight", "ArrowRight", vk::Right},
      {"ArrowDown", "ArrowDown", vk::Down},
      {"Enter", "Enter", vk::Return},
      {"NumpadEnter", "Enter", vk::Return},
      {"Escape", "Escape", vk::Escape},
      {"Backspace", "Backspace", vk::Back},
      {"Delete", "Delete", vk::Delete},
      {"Space", " ", vk::Space},
      {"Pause", "Pause", vk::Pause},
      {"F1", "F1", vk::F1},
      {"F10", "F10", vk::F10},
      {"F13", "F13", vk::F13},
      {"F24", "F24", vk::F13 + 11},
      {"Semicolon", "ů", vk::Oem1},
      {"Minus", "=", vk::OemMinus},
      {"IntlBackslash", "<", vk::Oem102},
      {"ShiftRight", "Shift", vk::Shift},
      {"AltRight", "AltGraph", vk::Menu},
      // The keypad: digits with NumLock, the keys printed on them without.
      {"Numpad4", "4", vk::Numpad0 + 4},
      {"Numpad4", "ArrowLeft", vk::Left},
      {"Numpad5", "Clear", vk::Clear},
      {"Numpad0", "Insert", vk::Insert},
      {"NumpadDecimal", ",", vk::Decimal},
      {"NumpadDecimal", "Delete", vk::Delete},
      {"NumpadAdd", "+", vk::Add},
      // Keys the Windows model has no code for, and names no key has.
      {"Fn", "Fn", vk::Unassigned},
      {"", "", vk::Unassigned},
      {"KeyAB", "a", vk::Unassigned},
      {"Key", "", vk::Unassigned},
      {"F0", "F0", vk::Unassigned},
      {"F25", "F25", vk::Unassigned},
      {"Digit10", "", vk::Unassigned},
      // A device's own keyboard, which tells no place: its named keys by their names, and
      // its letters by nothing but the character they type.
      {"", "Enter", vk::Return},
      {"", "Backspace", vk::Back},
      {"", "ArrowLeft", vk::Left},
      {"", "a", vk::Unassigned},
      {"", "Unidentified", vk::Unassigned},
      {"", "Shift", vk::Unassigned},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(virtualKey(c.code, c.key), c.expected) << c.code << " typing " << c.key;
  }
}

TEST(WebKeys, TypedCharactersInCodePage1250) {
  // "Dvořák" and the other Central European letters, the euro, and what the page lacks;
  // the table itself is platform/common's (test_code_page_1250).
  struct Case {
    const char* key;
    uint8_t byte;
  };
  const Case cases[] = {
      {"D", 'D'},
      {"ř", 0xF8},
      {"á", 0xE1},
      {"Ř", 0xD8},
      {"ő", 0xF5},
      {"Ł", 0xA3},
      {"ż", 0xBF},
      {"€", 0x80},
      {"ß", 0xDF},
      {" ", 0x20},
      {"~", 0x7E},
      {"ñ", 0},  // Spanish: not in the page
      {"ж", 0},
      {"\xC2\x85", 0},  // a C1 control
      // Control characters are typed by their keys, never by a key's name.
      {"\x7F", 0},
      {"\t", 0},
      {"\x01", 0},
      {"Enter", 0},
      {"Dead", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(typedByte(c.key), c.byte) << c.key;
}

TEST(WebKeys, KeyNamesThatAreOneCharacter) {
  EXPECT_EQ(singleCharacter("a"), U'a');
  EXPECT_EQ(singleCharacter("ř"), U'ř');
  EXPECT_EQ(singleCharacter("€"), U'€');
  EXPECT_EQ(singleCharacter("😀"), 0x1F600u);
  EXPECT_EQ(singleCharacter("Enter"), 0u);
  EXPECT_EQ(singleCharacter("Dead"), 0u);
  EXPECT_EQ(singleCharacter(""), 0u);
  EXPECT_EQ(singleCharacter("ab"), 0u);
  EXPECT_EQ(singleCharacter("\xC5"), 0u);       // cut short
  EXPECT_EQ(singleCharacter("\xC5\x99x"), 0u);  // ř and more
  EXPECT_EQ(singleCharacter("\x80"), 0u);
}

TEST(WebKeys, ThePageKeepsItsShortcutsAndTheGameTakesTheRest) {
  // The game's keys never scroll or search the page.
  for (const char* code : {"ArrowDown", "ArrowUp", "Space", "Backspace", "Enter", "KeyP", "Escape",
                           "PageDown", "Quote", "Slash"}) {
    EXPECT_FALSE(browserKeepsKey(code, false, false, false)) << code;
  }
  // AltGr (Ctrl with Alt) types letters: the game's too.
  EXPECT_FALSE(browserKeepsKey("KeyE", true, true, false));
  // The browser's shortcuts, the function keys and Tab stay the browser's.
  EXPECT_TRUE(browserKeepsKey("KeyR", true, false, false));
  EXPECT_TRUE(browserKeepsKey("KeyW", false, false, true));
  EXPECT_TRUE(browserKeepsKey("ArrowLeft", false, true, false));
  EXPECT_TRUE(browserKeepsKey("F5", false, false, false));
  EXPECT_TRUE(browserKeepsKey("F11", false, false, false));
  EXPECT_TRUE(browserKeepsKey("Tab", false, false, false));
}

TEST(WebKeys, TheNameFieldsCharactersAndTheInputMethodsKeys) {
  EXPECT_EQ(characterByte(U'D'), 'D');
  EXPECT_EQ(characterByte(U'ř'), 0xF8);
  EXPECT_EQ(characterByte(U'€'), 0x80);
  EXPECT_EQ(characterByte(U'ñ'), 0);
  EXPECT_EQ(characterByte(0x1F600), 0);
  EXPECT_EQ(characterByte(U'\n'), 0);
  EXPECT_EQ(characterByte(0x7F), 0);
  // An input method's keys are left to the browser, which makes the field's text of them;
  // every other key the game takes alone, as before.
  EXPECT_TRUE(inputMethodKey("Process"));
  EXPECT_TRUE(inputMethodKey("Unidentified"));
  for (const char* key : {"a", "Enter", "Backspace", "ArrowDown", "Dead", ""}) {
    EXPECT_FALSE(inputMethodKey(key)) << key;
  }
}

// Everything the page's handlers queued for the game, as the pump hands it out.
std::vector<platform::Message> queued() {
  std::vector<platform::Message> out;
  platform::Message m;
  while (platform::getMessage(m) && m.id != platform::MessageId::None) out.push_back(m);
  return out;
}

TEST(WebTouch, TouchesAndTheFieldReachTheGameAsItsMessages) {
  using platform::Message;
  using platform::MessageId;
  queued();
  // In play a tap is Up, and a drag of two columns two Rights.
  platform::TouchUse play;
  play.mode = platform::TouchMode::Play;
  play.columnWidth = 12;
  platform::setTouchUse(play);
  webTouch(0, 5, 150.5, 100.25, 1000);
  webTouch(2, 5, 151, 100, 1080);
  webTouch(0, 6, 100, 100, 2000);
  webTouch(1, 6, 125, 101, 2100);
  webTouch(2, 6, 125, 101, 2150);
  const std::vector<Message> keys = queued();
  const MessageId down = MessageId::KeyDown, up = MessageId::KeyUp;
  const std::vector<std::pair<MessageId, uint32_t>> expected = {{down, vk::Up},    {up, vk::Up},
                                                                {down, vk::Right}, {up, vk::Right},
                                                                {down, vk::Right}, {up, vk::Right}};
  ASSERT_EQ(keys.size(), expected.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].id, expected[i].first) << i;
    EXPECT_EQ(keys[i].wParam, expected[i].second) << i;
  }

  // Elsewhere a tap is a click at its place; the field types code page 1250 and its
  // Backspace and Enter are the keys', control characters included.
  platform::setTouchUse(platform::TouchUse{});
  webTouch(0, 7, 114.9, 78.5, 3000);
  webTouch(2, 7, 114.9, 78.5, 3050);
  webTyped(U'ř');
  webTyped(U'ñ');
  webKeyPress(vk::Back);
  webKeyPress(vk::Return);
  const std::vector<Message> rest = queued();
  const uint32_t at = platform::packPosition(114, 78);
  const std::vector<Message> want = {{MessageId::MouseMove, 0, at},
                                     {MessageId::LButtonDown, 0, at},
                                     {MessageId::MouseMove, 0, at},
                                     {MessageId::LButtonUp, 0, at},
                                     {MessageId::Char, 0xF8, 0},
                                     {MessageId::KeyDown, vk::Back, 0},
                                     {MessageId::Char, 8, 0},
                                     {MessageId::KeyUp, vk::Back, 0},
                                     {MessageId::KeyDown, vk::Return, 0},
                                     {MessageId::Char, 13, 0},
                                     {MessageId::KeyUp, vk::Return, 0}};
  ASSERT_EQ(rest.size(), want.size());
  for (size_t i = 0; i < rest.size(); ++i) {
    EXPECT_EQ(rest[i].id, want[i].id) << i;
    EXPECT_EQ(rest[i].wParam, want[i].wParam) << i;
    EXPECT_EQ(rest[i].lParam, want[i].lParam) << i;
  }
}
