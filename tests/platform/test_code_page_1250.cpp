// Characters typed into the game's window as the code page 1250 bytes the game's font
// draws, by the one table every platform converts with: the system's own ANSI page may
// be another one (Wine's and many a Windows' is 1252), and SDL hands text over as UTF-8.
#include <gtest/gtest.h>

#include <cstdint>

#ifndef _WIN32
#include <iconv.h>
#endif

#include "platform/common/code_page_1250.h"

namespace {

struct Typed {
  uint32_t codePoint;
  uint8_t byte;  // 0: not typed at all
};

TEST(CodePage1250, TypedCharactersBecomeItsBytesOrNothing) {
  // A commented case keeps its line: clang-format would pack it beside others.
  // clang-format off
  const Typed cases[] = {
      {U'a', 'a'},     {U'~', '~'},      {8, 8},           {27, 27},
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
      {0x1F600, 0},    // beyond the basic plane
  };
  // clang-format on
  for (const Typed& c : cases) {
    EXPECT_EQ(platform::codePage1250(c.codePoint), c.byte) << "U+" << std::hex << c.codePoint;
  }
}

#ifndef _WIN32
// The system's converter as the judge of every character of the basic plane; Windows'
// own converter judges the table again in tests/win32/test_code_page_1250_win32.cpp.
uint8_t iconvByte(iconv_t cd, uint32_t codePoint) {
  char* in = reinterpret_cast<char*>(&codePoint);
  char out = 0;
  char* outPtr = &out;
  size_t inLeft = 4, outLeft = 1;
  const size_t done = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  return done == static_cast<size_t>(-1) ? 0 : static_cast<uint8_t>(out);
}

TEST(CodePage1250, EveryCharacterAsTheSystemsConverterHasIt) {
  iconv_t cd = iconv_open("CP1250", "UTF-32LE");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << "no CP1250 converter";
  int differences = 0;
  for (uint32_t codePoint = 0; codePoint <= 0xFFFF && differences < 10; ++codePoint) {
    const uint8_t want = iconvByte(cd, codePoint);
    const uint8_t got = platform::codePage1250(codePoint);
    if (got != want) {
      ++differences;
      ADD_FAILURE() << "U+" << std::hex << codePoint << ": " << int{got} << ", not " << int{want};
    }
  }
  iconv_close(cd);
}
#endif

}  // namespace
