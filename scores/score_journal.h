// The score journal: where the records of a session wait when the game ends before a save
// could write them (a lock held by another program, a full disk, a read-only folder). A
// small file beside the table, "<table>.quobex2-journal", or, where the table's folder
// refuses it, one in the user's data folder named after the table's full path. The next
// start takes its records in (HighScoreTable::load) and the saver writes them into the
// table, then removes the journal. The table itself never needs it: "hiscores" keeps its
// format and is read alone. Plain C++ over platform/files.h; the game thread writes and
// reads it, the saver's worker removes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scores/score_file.h"

// The journal's name beside a table (a full path, as HighScoreTable keeps it).
std::string journalBeside(const std::string& table);

// The journal's name in the user's data folder for table; with create, the folder's
// missing parts are made. Empty when there is no such folder.
std::string journalInDataFolder(const std::string& table, bool create);

// The journal's bytes: a header, the table's full path, the records and a check value.
// A journal that fails the check, or names another table, is no journal.
std::vector<uint8_t> encodeJournal(const std::string& table,
                                   const std::vector<ScoreRecord>& records);
bool decodeJournal(const std::vector<uint8_t>& bytes, std::string& table,
                   std::vector<ScoreRecord>& records);

// Keeps records until the next start: merged with what a journal of table holds already
// (another copy that ended the same way), written aside beside the table, else in the data
// folder, and read back. The journal's name, or empty when neither place took it. The
// game thread at the end of the game.
std::string keepInJournal(const std::string& table, const std::vector<ScoreRecord>& records);

// Adds the records of table's journals (beside it, and in the data folder) that records
// does not hold yet. True when there was a journal. The first load of a game.
bool readJournals(const std::string& table, std::vector<ScoreRecord>& records);

// After a save of table: removes each journal whose records entries now hold (or could
// never hold: a record that beats none of its level's five). The saver's worker.
void settleJournals(const std::string& table, const HighScoreEntry entries[scoreEntryCount]);
