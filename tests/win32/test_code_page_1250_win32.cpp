// The shared code page 1250 table against Windows' own converter, for every character of
// the basic plane: typed characters give the bytes they gave when the window procedure
// converted them through the system.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/common/code_page_1250.h"

namespace {

// What Windows makes of one UTF-16 unit; 0 for a character the page lacks. Without
// best-fit, a character the page lacks is reported rather than approximated (an ř must
// not become an r), and the C1 controls and surrogate halves are no typed characters.
uint8_t windowsByte(wchar_t unit) {
  if (unit < 0x80) return static_cast<uint8_t>(unit);
  if (unit < 0xA0 || (unit >= 0xD800 && unit <= 0xDFFF)) return 0;
  char byte = 0;
  BOOL substituted = FALSE;
  const int written =
      WideCharToMultiByte(1250, WC_NO_BEST_FIT_CHARS, &unit, 1, &byte, 1, nullptr, &substituted);
  return written == 1 && !substituted ? static_cast<uint8_t>(byte) : 0;
}

TEST(CodePage1250, EveryCharacterAsWindowsConvertsIt) {
  int differences = 0;
  for (uint32_t unit = 0; unit <= 0xFFFF && differences < 10; ++unit) {
    const uint8_t want = windowsByte(static_cast<wchar_t>(unit));
    const uint8_t got = platform::codePage1250(unit);
    if (got != want) {
      ++differences;
      ADD_FAILURE() << "U+" << std::hex << unit << ": " << int{got} << ", not " << int{want};
    }
  }
}

}  // namespace
