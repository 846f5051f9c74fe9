// The file a session is recorded into (app/recording.h writes it, app/recording_reader.h
// reads it back for a replay), and what both sides need of its layout.
//
// The file, every number little-endian:
//   magic    8 bytes "QBX2REC\n"
//   version  u32, 1
//   scores   u32 length of the score file's bytes (0xFFFFFFFF: there was none the game
//            would read), the bytes; the recorder writes a whole table, a replay takes
//            anything up to one (an empty file among them)
//   then records, each a tag byte:
//   'S'      start-up: u32 n, n u32 clock readings
//   'F'      a frame: u32 n, n inputs (u8 kind: 1 KeyDown, 2 KeyUp, 3 Char, 4 MouseMove,
//            5 LButtonDown, 6 LButtonUp, 7 FocusLost; u32 its wParam, or lParam for the
//            mouse), u32 n, n u32 clock readings, u8 window (bit 0 minimised, bit 1 active)
//   'E'      the end, once: i32 exit code, u8 1 and the last frame shown (frameBytes, as
//            platform::present takes it) or u8 0 when none was shown
//   crc      u32 CRC-32 (as zlib's) of every byte before it; nothing follows
// Exactly one 'S' comes first and 'E' last.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "platform/messages.h"

namespace recording {

constexpr char magic[8] = {'Q', 'B', 'X', '2', 'R', 'E', 'C', '\n'};
constexpr uint32_t version = 1;
// The score section's length when there was no table the game would read.
constexpr uint32_t noScoreFile = 0xFFFFFFFFu;
// The end of the records: the checksum after them fills the rest.
constexpr size_t checksumBytes = 4;

// The input kinds of the file, apart from MessageId's numbers so that the file stays
// readable whatever becomes of the enumeration; kind 0 is no input.
constexpr platform::MessageId inputKinds[] = {
    platform::MessageId::None,      platform::MessageId::KeyDown,
    platform::MessageId::KeyUp,     platform::MessageId::Char,
    platform::MessageId::MouseMove, platform::MessageId::LButtonDown,
    platform::MessageId::LButtonUp, platform::MessageId::FocusLost};
constexpr size_t inputKindCount = std::size(inputKinds);

// The file's kind for an input message; 0 for a message that is no input (not recorded).
uint8_t kindOf(platform::MessageId id);

// Whether an input's value is the mouse's position (lParam) rather than the key's or
// character's code (wParam).
bool carriesPosition(platform::MessageId id);

// CRC-32 with the polynomial of zlib and PNG, so that a damaged byte anywhere shows; crc is
// the sum so far (0 to begin).
uint32_t crc32(uint32_t crc, const uint8_t* data, size_t size);

}  // namespace recording
