// The files the game keeps between runs, through the system: a small file read whole, a
// file replaced whole under a lock, and the per-user data directory. files/files_posix.cpp
// implements it on Linux, files/files_win32.cpp on Windows, files/files_web.cpp in the
// browser; files/replace_file.cpp holds their one save. The game thread reads and saves the
// score table through it (its saves on ScoreSaver's worker); main enters the data directory through
// it before anything else.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// How long a save may still wait, on the monotonic clock: for the lock, and on Windows for a
// table another program holds open. Each save of the saver's worker starts one of a few
// seconds; the end of the game cuts the one under way short from the game thread, which
// the waits notice within a few milliseconds. A wait never counts its polls: a loaded
// machine stretches every sleep.
class SaveDeadline {
 public:
  using Clock = std::chrono::steady_clock;
  // How long a save waits for another game's save of the same file. Saves take
  // milliseconds; a lock held longer is someone else's doing, and the game must not hang.
  static constexpr std::chrono::milliseconds usualWait{3000};

  explicit SaveDeadline(std::chrono::milliseconds fromNow = usualWait) { restart(fromNow); }
  // A new save: its wait ends fromNow from now (the saver's worker, under its mutex).
  void restart(std::chrono::milliseconds fromNow) { until_ = ticks(Clock::now() + fromNow); }
  // Brings the end forward to at, never back (the game thread at the end of the game).
  void cut(Clock::time_point at) {
    int64_t was = until_.load();
    const int64_t to = ticks(at);
    while (to < was && !until_.compare_exchange_weak(was, to)) {
    }
  }
  bool passed() const { return Clock::now().time_since_epoch().count() >= until_.load(); }
  // What is left, at least zero.
  std::chrono::milliseconds left() const {
    const int64_t now = Clock::now().time_since_epoch().count();
    const int64_t rest = until_.load() - now;
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        Clock::duration(rest > 0 ? rest : 0));
  }

 private:
  static int64_t ticks(Clock::time_point at) { return at.time_since_epoch().count(); }
  std::atomic<int64_t> until_{0};
};

// An open file as a write step sees it: a file descriptor on Linux, a HANDLE on Windows.
using FileHandle = intptr_t;

// Puts length bytes into file at its current position; false on any error. Saves use
// writeAll; tests pass failing steps to play a full disk, an I/O error or a hung disk.
using WriteStep = bool (*)(FileHandle file, const uint8_t* bytes, size_t length);

// Writes every byte, retrying interrupted and partial writes; false on any error.
bool writeAll(FileHandle file, const uint8_t* bytes, size_t length);

// Reads path into bytes when it is (or the system's own link rules lead to) a regular file
// of exactly size bytes; false otherwise, bytes then untouched. Never blocks (a FIFO or a
// device is not opened for reading), never changes the file.
bool readWholeFile(const char* path, uint8_t* bytes, size_t size);

// Reads a regular file of at most maxSize bytes whole into bytes, by readWholeFile's rules;
// false (bytes emptied) when there is none, or it is larger. The score journal's reader.
bool readSmallFile(const char* path, std::vector<uint8_t>& bytes, size_t maxSize);

// Removes path when it is a regular file (a journal whose records the table holds now).
void removeFile(const char* path);

// path made full against the working directory of now, without following links, so that a
// later save reaches the same file whatever the working directory is by then; path as it is
// when it is full already or the working directory cannot be named. HighScoreTable calls
// it when a save is asked for.
std::string absolutePath(const char* path);

// What a save makes of the file it found under its lock.
enum class SaveChoice {
  Write,   // the merge's bytes take the name
  Keep,    // the file stays as it is (it holds what the save would write); the save succeeds
  Remove,  // the file goes (a journal whose records the table holds now); the save succeeds
};

// A save's merge: current is what the name holds now, under the save's lock (a regular
// file of at most the save's largest size), or null when there is nothing of that kind;
// out takes the bytes to write. It runs again, on the newer file, when another save made
// a missing file first, so it may run more than once for one save.
using SaveMerge =
    std::function<SaveChoice(const std::vector<uint8_t>* current, std::vector<uint8_t>& out)>;

// One save of a whole file, the only way the game replaces one (the score table, its
// journals). Takes the exclusive lock every save of the same file takes, waiting until
// deadline at most (read from this thread while another may cut it), reads what is there,
// asks merge what to write and puts it under the name, flushed to the disk; the lock and
// every file it opened go before it returns. True when the name now holds what merge
// asked for. The caller is off the game thread (ScoreSaver), or at the end of the game:
// this waits.
//
// Only a regular file is ever replaced; links are followed only where the system itself
// would follow them (on Linux not a link planted in a shared sticky directory by a third
// user while fs.protected_symlinks is on; on Windows never a reparse point). The new bytes
// go to a temporary beside the final name, flushed to the disk, and take the name in one
// step, so a failure or a kill at any point leaves the old file whole; the directory entry
// is flushed too. The new file keeps the old one's owner, group, mode and extended
// attributes (access lists included); where the directory refuses the temporary or the
// replacement, or those cannot be copied, a writable file is written in place instead.
// Where no file is there yet, the new one takes the name by link, which only one save can
// do; the one that loses merges into the winner's file and saves again. Skipped (false,
// merge never asked) when nothing usable is at the name (a directory, a device, a FIFO, a
// link the system would not follow, a missing directory), the file is read-only or held
// open without sharing by another program, or the lock never came. step writes the bytes
// (tests pass failing steps).
bool replaceFile(const char* path, size_t maxSize, const SaveDeadline& deadline,
                 const SaveMerge& merge, WriteStep step = writeAll);

#ifdef _WIN32
// Tests only (the game never calls it): puts word into the name of every save mutex this
// process takes, so that copies on one machine meet at different mutexes, as copies on two
// machines sharing a folder do, and only the lock file beside the table keeps them apart.
void separateSaveMutexForTests(const char* word);
#endif

// Whether a save may run on a thread of its own (ScoreSaver's worker): everywhere but in a
// browser build without threads, where saves run inline on the game thread; browser
// storage has no lock to wait for there.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool savesOnAThreadOfTheirOwn = false;
#else
inline constexpr bool savesOnAThreadOfTheirOwn = true;
#endif

// Whether another copy of the game can replace a saved table without having seen this
// copy's save: in the browser, tabs share one storage but each learns of another's write
// only milliseconds later, so of two saves that close the later drops the earlier's
// record. ScoreSaver then reads the table again a moment after each save, and saves once
// more when a record of the session is missing from it. Elsewhere saves merge under a lock.
#ifdef __EMSCRIPTEN__
inline constexpr bool savesMayBeReplacedUnseen = true;
#else
inline constexpr bool savesMayBeReplacedUnseen = false;
#endif

// The file at path was read and is no table (the reader's check refused it): where the
// system keeps such a file apart, its bytes are kept under a second name before a save
// replaces them. The browser keeps the stored value as "hiscores-damaged", which the page
// offers for download; the desktop leaves the file where it is until the next save
// replaces it, as it always has. The score file's readers and saves call it.
void keepDamagedCopy(const char* path);

// What takes the bytes of a table file the player hands the program from elsewhere (the
// browser page's "Load scores"): how many records the stored table took from them, or -1
// when they are no table (the stored table then untouched). main sets it once, before the
// game starts; the desktop has no such button and never calls it.
using TableFileMerge = int (*)(const uint8_t* bytes, size_t size);
void acceptTableFiles(TableFileMerge merge);

// Where the per-user data directory is: base must exist already; the directories of below,
// each inside the one before, are made when missing. Linux: $XDG_DATA_HOME, "quobex2" when
// XDG_DATA_HOME is absolute, else $HOME, ".local", "share", "quobex2" when HOME is
// absolute; Windows: %APPDATA%, "Quobex 2". An empty base when the environment names none.
struct DataDirectory {
  std::string base;
  std::vector<std::string> below;
};
// Reads the environment; main calls it for --user-data, the score journal for its
// fallback place.
DataDirectory userDataDirectory();

// The full path of base/below, its missing parts made as enterDataDirectory makes them;
// empty when it cannot be had. The score journal goes there when the table's own
// directory refuses it.
std::string makeDataDirectory(const DataDirectory& where, std::string& why);

// Makes base/below the working directory, creating below's missing parts (private to the
// user, each flushed into its parent) but never base itself. On failure the working
// directory is unchanged and why says what went wrong, for the one line main prints.
bool enterDataDirectory(const DataDirectory& where, std::string& why);

}  // namespace platform
