// The save of one file as each system does it, private to the file service and its tests:
// platform/files.h's replaceFile is what the game calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace platform {

// One try of a save (replaceFile): made for a save, asked for what is there now, given the
// new bytes once; the lock and every file it opened go with it. Each system implements it
// in its own file (files_posix.cpp, files_win32.cpp, files_web.cpp); replaceFile, and the
// tests of the locks, are its only users. Only a regular file is ever
// replaced; links are followed only where the system itself would follow them (on Linux
// not a link planted in a shared sticky directory by a third user while
// fs.protected_symlinks is on; on Windows never a reparse point). The new bytes go to a
// temporary beside the final name, flushed to the disk, and take the name in one step, so a
// failure or a kill at any point leaves the old file whole; the directory entry is flushed
// too. The new file keeps the old one's owner, group, mode and extended attributes
// (access lists included); where the directory refuses the temporary or the
// replacement, or those cannot be copied, a writable file is written in place instead.
class FileReplacement {
 public:
  // Takes the exclusive lock that every save of the same file takes, waiting a few seconds
  // at most for another game's save: on Linux a lock on the file itself (where the file
  // system has no working flock, a lock file "<name>.quobex2-lock" made by link and removed
  // after the save, a stale one broken); on Windows (which replaces no file that is open) a
  // named mutex named after the file's full path, and for other machines on a network share
  // a lock file "<name>.quobex2-winlock" held open without sharing and deleted as it is
  // closed, so that nothing is left beside the table. Where no file is there yet, nothing is
  // locked: the new table takes the name by link, which only one save can do (see commit). Under
  // the lock, what dead saves left beside the table goes (temporaries, the lock file's staging
  // files, judged by the rule that breaks a stale lock file). Opens the file the save will write
  // (the temporary, or the file itself) but writes nothing. The caller is off the game thread
  // (ScoreSaver): this waits.
  // deadline (the caller's, read from this thread while another may cut it) ends the
  // waits; without one a save waits SaveDeadline::usualWait at most.
  explicit FileReplacement(const char* path, const SaveDeadline* deadline = nullptr);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // False when the save is skipped: nothing usable at the name (a directory, a device, a
  // FIFO, a link the system would not follow, a missing directory), a read-only file, a
  // file held open without sharing by another program, or a lock that never came.
  bool ready() const { return output_ != noFile; }
  // The file as it is now, under the lock: true when it is a regular file of at most
  // maxSize bytes, then in bytes (the browser's storage answers for values of maxSize
  // bytes alone); bytes emptied otherwise.
  bool readCurrent(std::vector<uint8_t>& bytes, size_t maxSize) const;
  // Puts bytes under the name; true when the name now holds them. Only once. Where there
  // was no file, the table appears under the name whole (by link, which never replaces)
  // or not at all: lostRace then tells that another save made the file first, and the
  // caller saves again from the start, merging into that table.
  bool commit(const uint8_t* bytes, size_t size, WriteStep step = writeAll);
  bool lostRace() const { return lostRace_; }

 private:
  static constexpr FileHandle noFile = -1;
  std::string target_;          // the final name, links followed
  std::string temporary_;       // the temporary's name; empty when writing in place
  FileHandle locked_ = noFile;  // the file holding the lock (Windows: the mutex held)
#ifdef _WIN32
  FileHandle shareLock_ = noFile;  // the lock file beside the table, held open
#endif
  std::string lockFile_;        // Linux without flock: the lock file this save made
  FileHandle output_ = noFile;  // the temporary, or the file itself when written in place
  bool missing_ = false;        // Linux: no file at the name when the save began
  bool lostRace_ = false;       // Linux: another save made the file while this one wrote
  bool committed_ = false;
  SaveDeadline ownDeadline_;  // the wait of a save given no deadline
  const SaveDeadline* deadline_ = nullptr;
};

}  // namespace platform
