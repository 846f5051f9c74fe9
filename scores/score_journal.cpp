#include "scores/score_journal.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/files.h"

namespace {

constexpr char journalSuffix[] = ".quobex2-journal";
constexpr uint8_t magic[8] = {'Q', 'B', 'X', '2', 'J', 'R', 'N', 'L'};
constexpr uint32_t version = 1;
// A table's path and the records of many sessions fit with room to spare; anything larger
// is not a journal of ours and is never read whole into memory.
constexpr size_t maxPathBytes = 4096;
constexpr size_t maxRecords = 1000;
constexpr size_t recordBytes = 4 + scoreNameBytes + 4;
constexpr size_t maxJournalBytes = 8 + 4 + 4 + maxPathBytes + 4 + maxRecords * recordBytes + 4;
// How long a game that ends waits for another's write of the same journal, which takes
// milliseconds; a journal held longer is someone else's doing, and the data folder's
// journal is tried instead.
constexpr std::chrono::milliseconds journalWait{300};

void put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(value >> (8 * b)));
}

uint32_t get32(const uint8_t* at) {
  uint32_t value = 0;
  for (int b = 0; b < 4; ++b) value |= static_cast<uint32_t>(at[b]) << (8 * b);
  return value;
}

// FNV-1a: a damaged or cut journal fails it.
uint32_t checkOf(const uint8_t* bytes, size_t size) {
  uint32_t hash = 0x811C9DC5u;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x01000193u;
  return hash;
}

bool sameRecord(const ScoreRecord& a, const ScoreRecord& b) {
  return a.level == b.level && a.entry.score == b.entry.score &&
         std::memcmp(a.entry.name, b.entry.name, scoreNameBytes) == 0;
}

// Adds the records of from that into lacks; true when one was added.
bool addMissing(std::vector<ScoreRecord>& into, const std::vector<ScoreRecord>& from) {
  bool added = false;
  for (const ScoreRecord& record : from) {
    bool held = false;
    for (const ScoreRecord& kept : into) held = held || sameRecord(kept, record);
    if (!held && into.size() < maxRecords) {
      into.push_back(record);
      added = true;
    }
  }
  return added;
}

// The records of a journal's bytes; table, when not empty, must be the one it names.
bool journalRecords(const std::vector<uint8_t>& bytes, const std::string& table,
                    std::vector<ScoreRecord>& records) {
  std::string named;
  if (!decodeJournal(bytes, named, records)) return false;
  return table.empty() || named == table;
}

// The records of the journal at path, by journalRecords' rule.
bool readJournal(const std::string& path, const std::string& table,
                 std::vector<ScoreRecord>& records) {
  std::vector<uint8_t> bytes;
  return platform::readSmallFile(path.c_str(), bytes, maxJournalBytes) &&
         journalRecords(bytes, table, records);
}

// The journals a table may have, the data folder's made when asked.
std::vector<std::string> journalsOf(const std::string& table, bool create) {
  std::vector<std::string> places{journalBeside(table)};
  const std::string inData = journalInDataFolder(table, create);
  if (!inData.empty()) places.push_back(inData);
  return places;
}

}  // namespace

std::string journalBeside(const std::string& table) { return table + journalSuffix; }

std::string journalInDataFolder(const std::string& table, bool create) {
  const platform::DataDirectory where = platform::userDataDirectory();
  std::string folder;
  if (create) {
    std::string why;
    folder = platform::makeDataDirectory(where, why);
  } else if (!where.base.empty()) {
    folder = where.base;
    for (const std::string& part : where.below) folder += "/" + part;
  }
  if (folder.empty()) return {};
  // Named after the table's full path (its 64-bit FNV-1a hash), which the journal holds
  // too, so that tables in different folders keep apart.
  uint64_t hash = 0xCBF29CE484222325ull;
  for (const char c : table) hash = (hash ^ static_cast<uint8_t>(c)) * 0x100000001B3ull;
  char name[48];
  std::snprintf(name, sizeof name, "/hiscores-%016llx", static_cast<unsigned long long>(hash));
  return folder + name + journalSuffix;
}

std::vector<uint8_t> encodeJournal(const std::string& table,
                                   const std::vector<ScoreRecord>& records) {
  std::vector<uint8_t> out(magic, magic + sizeof magic);
  put32(out, version);
  const size_t pathBytes = table.size() < maxPathBytes ? table.size() : maxPathBytes;
  put32(out, static_cast<uint32_t>(pathBytes));
  out.insert(out.end(), table.begin(), table.begin() + static_cast<std::ptrdiff_t>(pathBytes));
  const size_t count = records.size() < maxRecords ? records.size() : maxRecords;
  put32(out, static_cast<uint32_t>(count));
  for (size_t r = 0; r < count; ++r) {
    put32(out, static_cast<uint32_t>(records[r].level));
    out.insert(out.end(), records[r].entry.name, records[r].entry.name + scoreNameBytes);
    put32(out, records[r].entry.score);
  }
  put32(out, checkOf(out.data(), out.size()));
  return out;
}

bool decodeJournal(const std::vector<uint8_t>& bytes, std::string& table,
                   std::vector<ScoreRecord>& records) {
  const size_t size = bytes.size();
  if (size < sizeof magic + 16 || size > maxJournalBytes ||
      std::memcmp(bytes.data(), magic, sizeof magic) != 0 ||
      get32(bytes.data() + size - 4) != checkOf(bytes.data(), size - 4))
    return false;
  size_t at = sizeof magic;
  if (get32(bytes.data() + at) != version) return false;
  const size_t pathBytes = get32(bytes.data() + at + 4);
  at += 8;
  if (pathBytes > maxPathBytes || at + pathBytes + 4 > size - 4) return false;
  const std::string named(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                          bytes.begin() + static_cast<std::ptrdiff_t>(at + pathBytes));
  at += pathBytes;
  const size_t count = get32(bytes.data() + at);
  at += 4;
  if (count > maxRecords || at + count * recordBytes != size - 4) return false;
  std::vector<ScoreRecord> read(count);
  for (ScoreRecord& record : read) {
    record.level = static_cast<int32_t>(get32(bytes.data() + at));
    std::memcpy(record.entry.name, bytes.data() + at + 4, scoreNameBytes);
    record.entry.score = get32(bytes.data() + at + 4 + scoreNameBytes);
    at += recordBytes;
  }
  table = named;
  records = std::move(read);
  return true;
}

std::string keepInJournal(const std::string& table, const std::vector<ScoreRecord>& records) {
  for (const std::string& place : journalsOf(table, true)) {
    // A journal beside the table is that table's whatever path it names (the folder may
    // have moved); one in the data folder only when it names this table.
    const std::string named = place == journalBeside(table) ? std::string() : table;
    // Under the save's own lock, as the table is written: another game ending at the same
    // moment merges into this journal, or this one into its.
    const auto merge = [&](const std::vector<uint8_t>* current, std::vector<uint8_t>& out) {
      std::vector<ScoreRecord> kept = records;
      std::vector<ScoreRecord> there;
      if (current != nullptr && journalRecords(*current, named, there)) addMissing(kept, there);
      out = encodeJournal(table, kept);
      return platform::SaveChoice::Write;
    };
    const platform::SaveDeadline deadline(journalWait);
    if (platform::replaceFile(place.c_str(), maxJournalBytes, deadline, merge)) return place;
  }
  return {};
}

bool readJournals(const std::string& table, std::vector<ScoreRecord>& records) {
  bool found = false;
  for (const std::string& place : journalsOf(table, false)) {
    std::vector<ScoreRecord> there;
    const bool beside = place == journalBeside(table);
    if (!readJournal(place, beside ? std::string() : table, there)) continue;
    addMissing(records, there);
    found = true;
  }
  return found;
}

void settleJournals(const std::string& table, const HighScoreEntry entries[scoreEntryCount]) {
  for (const std::string& place : journalsOf(table, false)) {
    const std::string named = place == journalBeside(table) ? std::string() : table;
    std::vector<ScoreRecord> there;
    if (!readJournal(place, named, there)) continue;
    // Removed under the journal's lock, so that a game ending now either wrote before
    // (and its records are judged here) or writes a new journal after.
    const auto merge = [&](const std::vector<uint8_t>* current, std::vector<uint8_t>&) {
      if (current == nullptr || !journalRecords(*current, named, there))
        return platform::SaveChoice::Keep;
      HighScoreEntry merged[scoreEntryCount];
      std::memcpy(merged, entries, sizeof merged);
      return mergeScoreRecords(merged, there.data(), there.size()) ? platform::SaveChoice::Keep
                                                                   : platform::SaveChoice::Remove;
    };
    platform::replaceFile(place.c_str(), maxJournalBytes, platform::SaveDeadline(journalWait),
                          merge);
  }
}
