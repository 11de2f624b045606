#pragma once
// A non-owning wrapper of an SQLite connection: exec, savepoints, prepare,
// one-value queries, table lookup and close. Destroying it closes nothing;
// wrappers are made on the fly around a handle another object keeps.
// A connection is used by one thread at a time (see CStorageStatementMgr).

#include <cstdint>
#include <string_view>

#include "tessary/WinTypes.h"

struct sqlite3;

namespace QzCommon {

class CSqliteStatement;
class CSqliteQuery;

class CSqliteDb {
 public:
  CSqliteDb() = default;
  explicit CSqliteDb(sqlite3* db) : db_(db) {}
  virtual ~CSqliteDb() = default;

  // Runs SQL text through sqlite3_exec. The text must be ASCII (keywords,
  // identifiers, numbers); anything else fails with SQLITE_MISUSE.
  BOOL Exec(std::u16string_view sql, int32_t* changes = nullptr);
  // "SAVEPOINT Transaction<n>", "RELEASE Transaction<n>"; RollbackTo rolls
  // back and, only when that worked, releases.
  BOOL Savepoint(uint32_t number);
  BOOL Release(uint32_t number);
  BOOL RollbackTo(uint32_t number);
  // Compiles the first statement of `sql` into `statement`; `tail`, when
  // given, receives where the rest of the text begins.
  BOOL Prepare(const char16_t* sql, CSqliteStatement& statement, const char16_t** tail = nullptr);
  BOOL PrepareQuery(const char16_t* sql, CSqliteQuery& query);
  // TRUE only when a row came back with a non-NULL first column.
  BOOL QueryInt(const char16_t* sql, int32_t* value);
  // Whether a table of that name exists. The name is bound, never spliced.
  // After FALSE, LastResult() is SQLITE_OK when the table is absent and an
  // error code when the lookup itself failed.
  BOOL TableExists(std::u16string_view name);
  // Finalizes every statement still open on the connection, then closes it.
  int Close();

  // TRUE when the connection is in autocommit mode (no transaction open).
  BOOL IsAutocommit() const;

  sqlite3* Handle() const { return db_; }
  void SetHandle(sqlite3* db) { db_ = db; }
  int LastResult() const { return lastResult_; }

 private:
  BOOL ExecSavepoint(const char* verb, uint32_t number);

  sqlite3* db_ = nullptr;
  int lastResult_ = 0;
};

// Table names that reach SQL as text: non-empty, [A-Za-z0-9_] only.
bool IsPlainIdentifier(std::u16string_view name);

}  // namespace QzCommon
