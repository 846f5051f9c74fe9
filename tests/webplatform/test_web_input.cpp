// The browser platform's reading of keyboard events: which virtual-key code a key gets by
// its place, which characters reach a name in code page 1250, and which keys the page keeps.
#include <gtest/gtest.h>

#include "platform/messages.h"
#include "platform/web/web.h"

namespace vk = platform::vk;
using platform::web::browserKeepsKey;
using platform::web::codePage1250;
using platform::web::singleCharacter;
using platform::web::virtualKey;

TEST(WebKeys, EachKeyByItsPlaceWhateverItTypes) {
  struct Case {
    const char* code;
    const char* key;  // what the layout types there: it must not matter
    uint8_t expected;
  };
  const Case cases[] = {
      {"KeyA", "a", 'A'},          {"KeyZ", "y", 'Z'},  // German layout: Z's place types y
      {"KeyQ", "@", 'Q'},          {"Digit0", "0", vk::Key0},
      {"Digit2", "ě", vk::Key0 + 2},  // Czech layout
      {"KeyP", "p", vk::P},        {"ArrowLeft", "ArrowLeft", vk::Left},
      {"ArrowUp", "ArrowUp", vk::Up}, {"ArrowRight", "ArrowRight", vk::Right},
      {"ArrowDown", "ArrowDown", vk::Down}, {"Enter", "Enter", vk::Return},
      {"NumpadEnter", "Enter", vk::Return}, {"Escape", "Escape", vk::Escape},
      {"Backspace", "Backspace", vk::Back}, {"Delete", "Delete", vk::Delete},
      {"Space", " ", vk::Space},   {"Pause", "Pause", vk::Pause},
      {"F1", "F1", vk::F1},        {"F10", "F10", vk::F10},
      {"F13", "F13", vk::F13},     {"F24", "F24", vk::F13 + 11},
      {"Semicolon", "ů", vk::Oem1}, {"Minus", "=", vk::OemMinus},
      {"IntlBackslash", "<", vk::Oem102}, {"ShiftRight", "Shift", vk::Shift},
      {"AltRight", "AltGraph", vk::Menu},
      // The keypad: digits with NumLock, the keys printed on them without.
      {"Numpad4", "4", vk::Numpad0 + 4}, {"Numpad4", "ArrowLeft", vk::Left},
      {"Numpad5", "Clear", vk::Clear}, {"Numpad0", "Insert", vk::Insert},
      {"NumpadDecimal", ",", vk::Decimal}, {"NumpadDecimal", "Delete", vk::Delete},
      {"NumpadAdd", "+", vk::Add},
      // Keys the Windows model has no code for, and names no key has.
      {"Fn", "Fn", vk::Unassigned}, {"", "", vk::Unassigned}, {"KeyAB", "a", vk::Unassigned},
      {"Key", "", vk::Unassigned}, {"F0", "F0", vk::Unassigned}, {"F25", "F25", vk::Unassigned},
      {"Digit10", "", vk::Unassigned},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(virtualKey(c.code, c.key), c.expected) << c.code << " typing " << c.key;
  }
}

TEST(WebKeys, TypedCharactersInCodePage1250) {
  // "Dvořák" and the other Central European letters, the euro, and what the page lacks.
  EXPECT_EQ(codePage1250(U'D'), 'D');
  EXPECT_EQ(codePage1250(U'ř'), 0xF8);
  EXPECT_EQ(codePage1250(U'á'), 0xE1);
  EXPECT_EQ(codePage1250(U'Ř'), 0xD8);
  EXPECT_EQ(codePage1250(U'ő'), 0xF5);
  EXPECT_EQ(codePage1250(U'Ł'), 0xA3);
  EXPECT_EQ(codePage1250(U'ż'), 0xBF);
  EXPECT_EQ(codePage1250(U'€'), 0x80);
  EXPECT_EQ(codePage1250(U'ß'), 0xDF);
  EXPECT_EQ(codePage1250(U' '), 0x20);
  EXPECT_EQ(codePage1250(U'~'), 0x7E);
  EXPECT_EQ(codePage1250(U'ñ'), 0);     // Spanish: not in the page
  EXPECT_EQ(codePage1250(U'ж'), 0);
  EXPECT_EQ(codePage1250(0x7F), 0);     // control characters are typed by their keys
  EXPECT_EQ(codePage1250(0x85), 0);
  EXPECT_EQ(codePage1250(9), 0);
  EXPECT_EQ(codePage1250(0), 0);
  // Every byte of the page's upper half maps back to itself, but its gaps.
  int mapped = 0;
  for (uint32_t cp = 0xA0; cp < 0x3000; ++cp) {
    if (const uint8_t b = codePage1250(cp); b != 0) {
      EXPECT_GE(b, 0x80);
      ++mapped;
    }
  }
  EXPECT_EQ(mapped, 123);  // 128 bytes less the five the page leaves undefined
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
  EXPECT_EQ(singleCharacter("\xC5"), 0u);     // cut short
  EXPECT_EQ(singleCharacter("\xC5\x99x"), 0u);  // ř and more
  EXPECT_EQ(singleCharacter("\x80"), 0u);
}

TEST(WebKeys, ThePageKeepsItsShortcutsAndTheGameTakesTheRest) {
  // The game's keys never scroll or search the page.
  for (const char* code : {"ArrowDown", "ArrowUp", "Space", "Backspace", "Enter", "KeyP",
                           "Escape", "PageDown", "Quote", "Slash"}) {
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
