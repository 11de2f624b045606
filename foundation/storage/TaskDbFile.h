#pragma once
// Opens the kernel's database file ("TaskDb.dat") and makes sure, before the
// kernel counts as started, that it can be read and written: a file that is
// not a database, a read-only file or a folder where no journal can be made
// fails here rather than at the first change.
//
// A new file is created readable and writable by the user only (0600);
// SQLite gives its journal the same mode. The connection waits up to
// kBusyTimeoutMs for a lock that another connection holds (a backup, the
// sqlite3 shell reading the file) instead of failing at once.
//
// Threads: Open on any one thread; the connection then belongs to the
// caller. SetVfsName while no open runs.

#include <string_view>

struct sqlite3;

namespace QzGlobal {

class CTaskDbFile {
 public:
  static constexpr int kBusyTimeoutMs = 5000;

  // SQLITE_OK with `*db` open, or SQLite's error code with `*db` null (the
  // cause also goes to the diagnostic sink). A new database stores its texts
  // as UTF-16LE.
  static int Open(std::u16string_view path, sqlite3** db);

  // The SQLite VFS later opens go through, by name (null: the default); a
  // seam for tests that inject I/O faults.
  static void SetVfsName(const char* name);
};

}  // namespace QzGlobal
