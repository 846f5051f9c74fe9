// The file service in the browser: a "file" is an entry of the page's localStorage, named
// "quobex2/" + its name and holding the file's bytes in base64 ("hiscores": the same 1500
// bytes a desktop build keeps, so a table moves between them as a file, see the page's
// Download and Load buttons).
//
// localStorage rather than IndexedDB: the game reads and saves its table in the middle of a
// frame, on the page's only thread, and expects the answer at once (the desktop's save
// reads the file again, merges its one new record and replaces the file in one go).
// localStorage answers synchronously, so a save is that same read-merge-write with nothing
// in between; IndexedDB answers only in later events, which would need a frame loop that
// waits or a save that merges after the game moved on. A tab's read sees what another tab
// of the same site stored before, so two tabs that each save a record keep both. A
// browser passes a write on to the other tabs only within milliseconds, so of two saves
// closer than that the later replaces the earlier's record: the game reads the table again
// a moment after each save and saves once more when its record is missing
// (savesMayBeReplacedUnseen).
//
// The game never stops for the storage: when the page may not use it (blocked by the
// browser's settings, a private window that refuses it: reading it throws), when it is
// full, or when it was cleared behind the game's back, the table lives on in a copy in the
// page's memory (every table read or saved this session), the page says so once in its
// notice line, and saves go on trying the storage. An entry that is not base64 of exactly
// the expected size reads as a damaged file does: not at all (an empty table).
//
// A damaged table is not simply lost to the next save: the moment it is found (not base64
// of 1500 bytes, seen here; or 1500 bytes that fail the check, which the game's reader
// says through keepDamagedCopy), the stored value is copied to "quobex2/hiscores-damaged",
// and the page offers it for download until the player takes it. A file the player loads
// goes through the game's own reader and merge (acceptTableFiles): the page hands its
// bytes over and says what came of them.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/files/file_replacement.h"

namespace platform {
namespace {

// The EM_JS bodies are JavaScript, which clang-format would break (!== into != =).
// clang-format off
// Makes the page's storage object (once): the memory copy, the notice said at most once,
// and the functions the page's Download and Load buttons call (window.quobexScores).
// In node (the unit tests) there is no localStorage: everything lives in memory.
EM_JS(void, installStorage, (), {
  var root = typeof window !== "undefined" ? window : globalThis;
  if (root.quobexScores) return;
  var prefix = "quobex2/";
  var memory = {};  // name -> Uint8Array: the tables read or saved this session
  var noticeGiven = false;
  var writeRefused = false;  // a write since load began went to the memory copy alone
  var damagedSuffix = "-damaged";

  function notice(text) {
    if (noticeGiven) return;
    noticeGiven = true;
    console.warn("quobex2: " + text);
    if (root.quobexPage && root.quobexPage.notice) root.quobexPage.notice(text);
  }
  function storage() {
    try {
      var s = root.localStorage;
      return s ? s : null;
    } catch (e) {
      return null;
    }
  }
  function toBase64(bytes) {
    var text = "";
    for (var i = 0; i < bytes.length; ++i) text += String.fromCharCode(bytes[i]);
    return btoa(text);
  }
  var unavailable = "This browser does not let the page keep data, so the high scores " +
                    "last only until the page is closed.";

  // Keeps the stored value of name, whatever it holds, as name + "-damaged" and tells the
  // page, which offers it for download. The latest damaged value is the one kept.
  function keepAside(name) {
    var s = storage();
    if (!s) return;
    try {
      var text = s.getItem(prefix + name);
      if (text === null) return;
      if (s.getItem(prefix + name + damagedSuffix) !== text) {
        s.setItem(prefix + name + damagedSuffix, text);
      }
    } catch (e) {
      return;
    }
    if (root.quobexPage && root.quobexPage.scoresDamaged) root.quobexPage.scoresDamaged();
  }

  // The bytes of a file: {status: "ok", bytes} from the storage or the memory copy,
  // "missing", or "damaged" (not base64 of size bytes, or of at most size bytes with upTo;
  // then kept aside).
  function read(name, size, upTo) {
    var s = storage();
    var text = null;
    var failed = !s;
    if (s) {
      try {
        text = s.getItem(prefix + name);
      } catch (e) {
        failed = true;
      }
    }
    if (failed) {
      notice(unavailable);
      return memory[name] ? {status: "ok", bytes: memory[name]} : {status: "missing"};
    }
    if (text === null) {
      if (!memory[name]) return {status: "missing"};
      notice("The browser's data for this page was cleared; the high scores of this " +
             "session are kept and stored again with the next record.");
      return {status: "ok", bytes: memory[name]};
    }
    var bytes;
    try {
      var binary = atob(text);
      if (upTo ? binary.length > size : binary.length !== size) {
        throw new RangeError("not " + size + " bytes");
      }
      bytes = new Uint8Array(binary.length);
      for (var i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    } catch (e) {
      keepAside(name);
      return {status: "damaged"};
    }
    memory[name] = bytes;
    return {status: "ok", bytes: bytes};
  }

  // Stores the bytes of a file; true when the browser's storage took them (the memory copy
  // always does).
  function write(name, bytes) {
    memory[name] = new Uint8Array(bytes);
    var s = storage();
    if (!s) {
      notice(unavailable);
      writeRefused = true;
      return false;
    }
    try {
      s.setItem(prefix + name, toBase64(bytes));
      return true;
    } catch (e) {
      writeRefused = true;
      var full = e && (e.name === "QuotaExceededError" || e.name === "NS_ERROR_DOM_QUOTA_REACHED" ||
                       e.code === 22);
      notice(full ? "The browser's storage for this page is full, so the high scores last " +
                        "only until the page is closed."
                  : unavailable);
      return false;
    }
  }

  // Forgets a file: the journal whose records the table holds now.
  function remove(name) {
    delete memory[name];
    var s = storage();
    if (!s) return;
    try {
      s.removeItem(prefix + name);
    } catch (e) {
    }
  }

  var tableName = "hiscores", tableSize = 1500;
  var notATable = "That file is not a Quobex 2 high score table";
  root.quobexScores = {
    read: read,
    write: write,
    remove: remove,
    keepAside: keepAside,
    // The table as the desktop's "hiscores" file, or null when none was saved yet.
    table: function() {
      var r = read(tableName, tableSize);
      return r.status === "ok" ? r.bytes : null;
    },
    // The notice for a chosen file of size bytes that is refused by its size alone, before
    // anything of it is read; null when load is to read it.
    refuses: function(size) {
      return size === tableSize ? null : notATable + " (a hiscores file has " + tableSize +
                                         " bytes); the high scores are unchanged.";
    },
    // Hands a chosen file's bytes to the game, which checks them as it checks its own file
    // and merges their records into the table (the menu shows it when it opens the table
    // next). A message for the notice line.
    load: function(bytes) {
      var refusal = root.quobexScores.refuses(bytes.length);
      if (refusal) return refusal;
      if (typeof _webMergeTableFile !== "function" || !_webTableFileAccepted()) {
        return "The game is still starting: load the file again in a moment.";
      }
      HEAPU8.set(bytes, _webTableFileBuffer());
      writeRefused = false;
      var added = _webMergeTableFile();
      if (added < 0) return notATable + ", or it is damaged; the high scores are unchanged.";
      if (added === 0) return "That file holds no record the high score table lacks.";
      var said = added === 1 ? "1 record loaded" : added + " records loaded";
      return writeRefused ? said + ", for this session only." : said + ".";
    },
    // The damaged table kept aside, as the bytes it held (or its text, when that was not
    // base64), or null when none is kept.
    damaged: function() {
      var s = storage();
      var text = null;
      try {
        text = s ? s.getItem(prefix + tableName + damagedSuffix) : null;
      } catch (e) {
        return null;
      }
      if (text === null) return null;
      try {
        var binary = atob(text);
        var bytes = new Uint8Array(binary.length);
        for (var i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
        return bytes;
      } catch (e) {
        return new TextEncoder().encode(text);
      }
    },
    // The player downloaded the damaged table: the page forgets it, and the stored table
    // too while it is still that damaged value (it reads as none either way).
    forgetDamaged: function() {
      var s = storage();
      if (!s) return;
      try {
        var text = s.getItem(prefix + tableName + damagedSuffix);
        if (text !== null && s.getItem(prefix + tableName) === text) {
          s.removeItem(prefix + tableName);
        }
        s.removeItem(prefix + tableName + damagedSuffix);
      } catch (e) {
      }
    }
  };
  // A damaged table kept by an earlier visit is still offered.
  var s = storage();
  try {
    if (s && s.getItem(prefix + tableName + damagedSuffix) !== null &&
        root.quobexPage && root.quobexPage.scoresDamaged) {
      root.quobexPage.scoresDamaged();
    }
  } catch (e) {
  }
});

// Keeps the stored value of name aside as a damaged table.
EM_JS(void, storageKeepAside, (const char* name), {
  var root = typeof window !== "undefined" ? window : globalThis;
  root.quobexScores.keepAside(UTF8ToString(name));
});

// The bytes of name into out when the storage (or this session's copy) holds exactly size
// bytes, or with upTo at most size: how many; -1 otherwise.
EM_JS(int, storageRead, (const char* name, uint8_t* out, int size, int upTo), {
  var root = typeof window !== "undefined" ? window : globalThis;
  var r = root.quobexScores.read(UTF8ToString(name), size, upTo !== 0);
  if (r.status !== "ok") return -1;
  HEAPU8.set(r.bytes, out);
  return r.bytes.length;
});

// Forgets the stored value of name.
EM_JS(void, storageRemove, (const char* name), {
  var root = typeof window !== "undefined" ? window : globalThis;
  root.quobexScores.remove(UTF8ToString(name));
});

// Stores size bytes as name: 1 when the browser's storage took them, 0 when only this
// session's copy did.
EM_JS(int, storageWrite, (const char* name, const uint8_t* bytes, int size), {
  var root = typeof window !== "undefined" ? window : globalThis;
  return root.quobexScores.write(UTF8ToString(name), HEAPU8.subarray(bytes, bytes + size)) ? 1 : 0;
});
// clang-format on

// The entry's name for a path: its last part. The page's storage is one folder per site,
// and the game names the table "hiscores" when it reads it but by a full path ("/hiscores",
// made in the runtime's own root folder) when it saves it.
std::string entryName(const char* path) {
  const std::string whole(path);
  const size_t slash = whole.find_last_of("/\\");
  return slash == std::string::npos ? whole : whole.substr(slash + 1);
}

// The stored value of name, when it holds at most maxSize bytes (exactly, with exact: a
// value of another size is then a damaged table, kept aside).
bool readStored(const std::string& name, std::vector<uint8_t>& bytes, size_t maxSize,
                bool exact = false) {
  installStorage();
  bytes.resize(maxSize);
  const int size =
      storageRead(name.c_str(), bytes.data(), static_cast<int>(maxSize), exact ? 0 : 1);
  bytes.resize(size < 0 ? 0 : static_cast<size_t>(size));
  return size >= 0;
}

// The page's buttons work before the game first reads its table.
struct InstallAtStart {
  InstallAtStart() { installStorage(); }
} installAtStart;

// What merges a loaded file into the table (main sets it), and the file's bytes, which the
// page puts here before it calls webMergeTableFile.
TableFileMerge tableFileMerge = nullptr;
uint8_t tableFileBytes[1500];

}  // namespace

// No file handles in the browser: a stored value is taken whole.
bool writeAll(FileHandle, const uint8_t*, size_t) { return false; }

// The page keeps one table per site under its name alone: there is no working directory
// to be made full against.
std::string absolutePath(const char* path) { return path; }

bool readWholeFile(const char* path, uint8_t* bytes, size_t size) {
  std::vector<uint8_t> stored;
  if (!readStored(entryName(path), stored, size, true)) return false;
  std::copy(stored.begin(), stored.end(), bytes);
  return true;
}

// One thread and a storage that writes a value whole: nothing to lock, nothing to open.
FileReplacement::FileReplacement(const char* path, const SaveDeadline* deadline)
    : target_(entryName(path)), output_(0), deadline_(deadline) {
  installStorage();
}
FileReplacement::~FileReplacement() {
  // The fields of the systems' own saves, which have files to lock and make.
  (void)locked_;
  (void)missing_;
  (void)deadline_;
}

bool FileReplacement::readCurrent(std::vector<uint8_t>& bytes, size_t maxSize) const {
  return readStored(target_, bytes, maxSize);
}

// The write step is a file's; a stored value has none, so step goes unused.
bool FileReplacement::commit(const uint8_t* bytes, size_t size, WriteStep) {
  if (committed_) return false;
  committed_ = true;
  return storageWrite(target_.c_str(), bytes, static_cast<int>(size)) == 1;
}

void keepDamagedCopy(const char* path) {
  installStorage();
  storageKeepAside(entryName(path).c_str());
}

void acceptTableFiles(TableFileMerge merge) { tableFileMerge = merge; }

// The page's storage is already the player's own, per site.
DataDirectory userDataDirectory() { return {}; }

bool enterDataDirectory(const DataDirectory&, std::string&) { return true; }

// A record the page's storage refused at the end of a game waits in a journal beside the
// table, in the same storage, for the next start, as on the desktops: the storage may take
// its few bytes while it refuses a whole table, or take them at the next visit.
bool readSmallFile(const char* path, std::vector<uint8_t>& bytes, size_t maxSize) {
  return readStored(entryName(path), bytes, maxSize);
}

void removeFile(const char* path) {
  installStorage();
  storageRemove(entryName(path).c_str());
}
std::string makeDataDirectory(const DataDirectory&, std::string& why) {
  why = "the browser keeps no folders";
  return {};
}

}  // namespace platform

// The page's side of "Load scores" (quobexScores.load): where it puts the chosen file's
// bytes, whether the game took over the merging yet, and the merge itself: the records the
// table took, -1 when the bytes are no table.
extern "C" {
EMSCRIPTEN_KEEPALIVE uint8_t* webTableFileBuffer() { return platform::tableFileBytes; }
EMSCRIPTEN_KEEPALIVE int webTableFileAccepted() { return platform::tableFileMerge ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE int webMergeTableFile() {
  return platform::tableFileMerge(platform::tableFileBytes, sizeof platform::tableFileBytes);
}
}
