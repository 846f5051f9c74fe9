// Code page 1250, the character set of the game's font and of the names in the score table:
// which byte a typed character becomes. Every pump converts its typed characters here, so
// that a letter gives the same byte on every platform whatever page the system itself uses.
#pragma once

#include <cstdint>

namespace platform {

// The code page 1250 byte of a Unicode code point; 0 when the page has no such character
// (C1 controls and surrogate halves included). Bytes below 0x80 stay themselves, control
// characters included. Called by each platform's input translation, window thread.
uint8_t codePage1250(uint32_t codePoint);

}  // namespace platform
