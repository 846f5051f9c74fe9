// The "hiscores" file: 50 entries of a 25-byte name and a 32-bit score, kept between runs
// as 1500 bytes whose entry area is scrambled with a key drawn at every save. The key is
// stored under a fixed mask and a 4-byte check value lets the reader refuse damaged or
// edited files. Only the game thread reads or writes it (through HighScoreTable).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/files.h"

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

// Where a new score goes among a level's five places (levelEntries points at place 0):
// the weaker places move down one (the fifth drops out; equal scores stay above the new
// one) and the new place's index is returned, its entry still holding what it held.
// -1, nothing moved, when the score does not beat the fifth place. HighScoreTable::submit
// uses it for a finished game, mergeScoreRecords for a record merged into a table.
int makeRoomForScore(HighScoreEntry levelEntries[5], uint32_t score);

// A record entered in this session: the level (1..10) it was made at and its entry, name
// tail included. HighScoreTable keeps every one of them until the game ends and merges them
// into every table it reads or saves.
struct ScoreRecord {
  int32_t level;
  HighScoreEntry entry;
};

// The random bytes of one save, 11 for the key and 35 for the filler, in the order the
// writer uses them. The game thread draws them when a name entry ends (drawScoreSaveBytes),
// so that the save itself, on the saver's thread, takes nothing from the game's generator.
struct ScoreSaveBytes {
  uint8_t key[scoreKeyBytes];
  uint8_t filler[scoreRecordOffset - 15];
};
// Draws the key and then the filler with randomBelow; HighScoreTable calls it on the game
// thread for every save it asks for.
ScoreSaveBytes drawScoreSaveBytes();

// The 1500 bytes of a table as the file holds them, scrambled with bytes' key and carrying
// its filler: the saves' writer (and the tests', which build files by hand).
void encodeScoreFile(const HighScoreEntry entries[scoreEntryCount], const ScoreSaveBytes& bytes,
                     uint8_t image[scoreFileSize]);
// The table in a file's 1500 bytes; false when the check refuses them, entries then
// untouched. The reader and the saves' merge.
bool decodeScoreFile(const uint8_t file[scoreFileSize], HighScoreEntry entries[scoreEntryCount]);

// Puts each record into its level's five places by the usual rules (makeRoomForScore),
// unless that level already holds the same entry (name bytes and score alike): merging a
// table with records it holds already changes nothing, so a record may be merged into every
// read and every save. Records that beat none of the five are left out. True when a record
// was put in: the table missed it (ScoreSaver's check after a save asks that).
bool mergeScoreRecords(HighScoreEntry entries[scoreEntryCount], const ScoreRecord* records,
                       size_t count);

// The game's one save of the table (ScoreSaver, off the game thread): under the save's lock
// the table on disk becomes entries when it is one (otherwise entries stay as given: a file
// that is no table is replaced), the records are merged into it, and the result is written
// with bytes as key and filler, through platform::replaceFile: links only where the system
// follows them, only a regular file replaced, the old file whole after any failure or kill,
// its owner, group, mode and attributes kept, the save skipped when the file is read-only
// or nothing usable is there. No random number is drawn. True
// when the name now holds the result, which entries then are. deadline (the saver's, which
// the end of the game may cut short) ends the waits for the lock.
bool saveScoreRecords(HighScoreEntry entries[scoreEntryCount], const ScoreRecord* records,
                      size_t count, const char* path, const ScoreSaveBytes& bytes,
                      platform::WriteStep writeStep = platform::writeAll,
                      const platform::SaveDeadline* deadline = nullptr);

// What mergeScoreFile made of a table file from elsewhere.
struct ScoreFileMerge {
  bool isTable = false;  // the bytes are a table: 1500 of them, passing the check
  int recordsAdded = 0;  // the file's records (places with a score) the table at path took
  bool saved = false;    // the name holds the table with them (also when none was new)
};

// A "hiscores" file brought from elsewhere (the browser page's "Load scores") joins the
// table at path by the rule of two games' saves, so that no stored record is lost: read
// with the game's own reader (size, then check value; anything else is refused and the
// table at path untouched), each of its places holding a score is merged in as a record
// (mergeScoreRecords), under the save's lock. The stored table is written again only when
// it took a record, under its own key and filler (nothing drawn: a load is no game's
// input). Where no table is stored (nothing, or a damaged one, which keepDamagedCopy keeps
// apart first) the file becomes the table byte for byte. The rules of saveScoreRecords hold.
ScoreFileMerge mergeScoreFile(const uint8_t* bytes, size_t size, const char* path,
                              platform::WriteStep writeStep = platform::writeAll);

// Reads path into the 50 entries (HighScoreTable::load and showLevel call it). True when
// path is (or links to) a regular file of exactly 1500 bytes that passes the check;
// otherwise, and for a FIFO, device, socket or directory, entries are untouched. Never
// blocks, never changes or removes the file (a file of the right size that fails the check
// goes to platform::keepDamagedCopy, which the browser keeps a copy of).
bool readScoreFile(HighScoreEntry entries[scoreEntryCount], const char* path);
