// Characters typed into the game's window as the code page 1250 bytes the game's font
// draws: Wine's and many a Windows' own ANSI page is another one.
#include <gtest/gtest.h>

#include "platform/win32/win32_input.h"

namespace {

struct Typed {
  wchar_t unit;
  uint8_t byte;  // 0: not typed at all
};

TEST(CodePage1250, TypedCharactersBecomeItsBytesOrNothing) {
  const Typed cases[] = {
      {L'a', 'a'},       {L'~', '~'},      {8, 8},           {27, 27},
      {0x010D, 0xE8},  // č
      {0x0151, 0xF5},  // ő
      {0x0158, 0xD8},  // Ř
      {0x00E9, 0xE9},  // é, where code page 1252 has it too
      {0x00DF, 0xDF},  // ß
      {0x20AC, 0x80},  // €
      {0x2019, 0x92},  // ’
      {0x00E0, 0},     // à: the page has no such letter, and a best fit would type an a
      {0x0436, 0},     // ж
      {0x0085, 0},     // a C1 control
      {0xD83D, 0},     // half of a surrogate pair
  };
  for (const Typed& c : cases) {
    EXPECT_EQ(platform::codePage1250(c.unit), c.byte) << "U+" << std::hex << int{c.unit};
  }
}

}  // namespace
