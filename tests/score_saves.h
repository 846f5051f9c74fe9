// Saves of the score table that only the tests make: a table put on disk as it is, and the
// save of one entry merged into the table on disk. Both go through platform::replaceFile as
// the game's save does, and draw the key and filler with randomBelow once the file is open
// (a save skipped before draws nothing).
#pragma once

#include "platform/files.h"
#include "scores/score_file.h"

// Saves the 50 entries to path as they are, replacing whatever table is there. True when
// the final name now holds the new table.
bool writeScoreFile(const HighScoreEntry entries[scoreEntryCount], const char* path,
                    platform::WriteStep writeStep = platform::writeAll);

// entries hold a new record at place of level: under the save's lock the table on disk is
// read again; when it is one, the record is put into that table's level by the usual rules
// (makeRoomForScore) and entries become that merged table. A file that is no table is
// replaced by entries as they are; a file unchanged since the test read it gets the bytes a
// plain write of entries would.
bool saveScoreEntry(HighScoreEntry entries[scoreEntryCount], int level, int place, const char* path,
                    platform::WriteStep writeStep = platform::writeAll);
