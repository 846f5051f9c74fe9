// The "hiscores" file: 50 entries of a 25-byte name and a 32-bit score, kept between runs
// as 1500 bytes whose entry area is scrambled with a key drawn at every save. The key is
// stored under a fixed mask and a 4-byte check value lets the reader refuse damaged or
// edited files. Only the game thread reads or writes it (through HighScoreTable).
#pragma once

#include <cstddef>
#include <cstdint>

// One place of the table; HighScoreTable owns 50 of them (entry = 5 * (level - 1) + place).
// The name ends at its first zero byte; a name of 25 non-zero bytes has no terminator.
// The bytes after the terminator are random filler, saved as they are.
struct HighScoreEntry {
  uint8_t name[25];
  uint32_t score;
};

// Format constants shared by the writer, the reader and their tests.
constexpr int scoreEntryCount = 50;
constexpr int scoreNameBytes = 25;
constexpr size_t scoreFileSize = 1500;
constexpr size_t scoreKeyBytes = 11;
constexpr size_t scoreRecordOffset = 50;
constexpr size_t scoreRecordBytes = 29;

// XOR-ed with the per-save key where the key is stored; part of the file format (changing
// it makes every existing file unreadable), not a secret.
extern const uint8_t scoreFileMask[scoreKeyBytes];

// The check value of a 1500-byte image with plain records and bytes 11..14 zero: the image
// read as 375 little-endian words XOR-ed together, then byte 0 XOR-ed with every byte.
// The writer and the reader call it; tests use it to build files by hand.
void scoreCheckValue(const uint8_t* image, uint8_t check[4]);

// The step that puts the finished bytes into the open file (the temporary, or the table
// itself when it is written in place). writeScoreFile uses writeAllBytes; tests pass a
// failing one to play a full disk or an I/O error.
using ScoreFileWriteStep = bool (*)(int fd, const uint8_t* bytes, size_t length);
// write(2) until every byte is out, retrying on EINTR; false on any error.
bool writeAllBytes(int fd, const uint8_t* bytes, size_t length);

// Saves the 50 entries to path (HighScoreTable::save calls it with "hiscores"). Links are
// followed once to the final name; a link whose target is missing saves to that target
// (skipped when its directory is missing) and stays a link. Only a regular file is ever
// replaced: anything else there, or a file the user cannot write, is left alone and the
// save skipped. The bytes go to a temporary file beside the final name, flushed to disk
// and renamed over it, so a failure or a kill at any point leaves the previous file as
// it was; a replaced file keeps its mode, owner and group. When the directory refuses the
// temporary or the rename but the file is writable, the file is written in place (a kill
// during that write can damage it). Each save first removes the temporaries that killed
// saves left beside the name. Draws 11 key and 35 filler bytes with randomBelow, unless
// the save is skipped before a file is open. True when the final name now holds the new
// table; the game ignores the result.
bool writeScoreFile(const HighScoreEntry entries[scoreEntryCount], const char* path,
                    ScoreFileWriteStep writeStep = writeAllBytes);

// Reads path into the 50 entries (HighScoreTable::load and showLevel call it). True when
// path is (or links to) a regular file of exactly 1500 bytes that passes the check;
// otherwise, and for a FIFO, device, socket or directory, entries are untouched. Never
// blocks, never changes or removes the file.
bool readScoreFile(HighScoreEntry entries[scoreEntryCount], const char* path);
