/*
 * Turns command text, savepoint numbers and queries into SQLite calls on a borrowed connection.
 * Commands and savepoints go through Exec; queries go through Prepare, which hands the compiled
 * statement to the caller's object. Both leave their SQLite code in lastResult_. Without a
 * connection they set it to 0, the value of SQLITE_OK, so success must be read from the return
 * value.
 */
#include "foundation/storage/SqliteDb.h"

#include <sqlite3.h>

#include <cstdio>
#include <string>

#include "foundation/storage/SqliteQuery.h"

namespace QzCommon {

bool IsPlainIdentifier(std::u16string_view name) {
  if (name.empty()) return false;
  for (char16_t c : name) {
    bool ok = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
    if (!ok) return false;
  }
  return true;
}

BOOL CSqliteDb::Exec(std::u16string_view sql, int32_t* changes) {
  if (db_ == nullptr) {
    lastResult_ = 0;
    return FALSE;
  }
  std::string narrow;
  narrow.reserve(sql.size());
  for (char16_t c : sql) {
    // The text ends at the first NUL, as it would for sqlite3_exec.
    if (c == u'\0') break;
    if (c >= 0x80) {
      lastResult_ = SQLITE_MISUSE;
      return FALSE;
    }
    narrow.push_back(static_cast<char>(c));
  }
  lastResult_ = sqlite3_exec(db_, narrow.c_str(), nullptr, nullptr, nullptr);
  if (lastResult_ != SQLITE_OK) return FALSE;
  // SQLite counts only INSERT, UPDATE and DELETE here; after another kind of statement this is
  // still the count of the latest one of those.
  if (changes != nullptr) *changes = sqlite3_changes(db_);
  return TRUE;
}

BOOL CSqliteDb::ExecSavepoint(const char* verb, uint32_t number) {
  // The longest text, "ROLLBACK TO Transaction4294967295", takes 33 characters.
  char text[100];
  std::snprintf(text, sizeof text, "%sTransaction%u", verb, number);
  std::u16string sql(text, text + std::char_traits<char>::length(text));
  return Exec(sql);
}

BOOL CSqliteDb::Savepoint(uint32_t number) { return ExecSavepoint("SAVEPOINT ", number); }

BOOL CSqliteDb::Release(uint32_t number) { return ExecSavepoint("RELEASE ", number); }

BOOL CSqliteDb::RollbackTo(uint32_t number) {
  if (!ExecSavepoint("ROLLBACK TO ", number)) return FALSE;
  // ROLLBACK TO undoes the work but leaves the savepoint open; without the release the transaction
  // it began would stay open.
  return Release(number);
}

BOOL CSqliteDb::Prepare(const char16_t* sql, CSqliteStatement& statement, const char16_t** tail) {
  if (db_ == nullptr) {
    lastResult_ = 0;
    return FALSE;
  }
  sqlite3_stmt* handle = nullptr;
  const void* rest = nullptr;
  lastResult_ = sqlite3_prepare16_v2(db_, sql, -1, &handle, &rest);
  if (tail != nullptr) *tail = static_cast<const char16_t*>(rest);
  // Empty or comment-only text compiles to SQLITE_OK with no handle. That counts as a failure too,
  // with lastResult_ still SQLITE_OK.
  if (lastResult_ != SQLITE_OK || handle == nullptr) {
    if (handle != nullptr) sqlite3_finalize(handle);
    return FALSE;
  }
  statement.Attach(db_, handle);
  return TRUE;
}

BOOL CSqliteDb::PrepareQuery(const char16_t* sql, CSqliteQuery& query) {
  return Prepare(sql, query) && query.Begin() ? TRUE : FALSE;
}

BOOL CSqliteDb::QueryInt(const char16_t* sql, int32_t* value) {
  CSqliteQuery query;
  // The NULL test is needed because sqlite3_column_int would read NULL as 0.
  BOOL ok = PrepareQuery(sql, query) && !query.IsEndOfRows() && query.ColumnCount() >= 1 &&
            query.ColumnType(0) != SQLITE_NULL;
  if (ok) *value = sqlite3_column_int(query.Handle(), 0);
  query.Finalize();
  return ok;
}

BOOL CSqliteDb::TableExists(std::u16string_view name) {
  CSqliteQuery query;
  if (!Prepare(u"SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name=?1", query)) return FALSE;
  std::u16string copy(name);
  // Names in sqlite_master carry no trailing U+0000: bind up to the NUL.
  int64_t count = 0;
  BOOL ok = query.BindText(1, copy.c_str(), -1) && query.Begin() && query.GetInt64(0, &count);
  // SQLITE_OK after a FALSE means "no such table"; anything else is an error.
  lastResult_ = ok ? SQLITE_OK : (query.LastResult() == SQLITE_OK ? SQLITE_ERROR : query.LastResult());
  query.Finalize();
  return ok && count > 0 ? TRUE : FALSE;
}

int CSqliteDb::Close() {
  if (db_ == nullptr) return SQLITE_OK;
  while (sqlite3_stmt* open = sqlite3_next_stmt(db_, nullptr)) sqlite3_finalize(open);
  // SQLite refuses to close a connection with unfinalized statements, hence the loop before.
  // Objects still holding one of those handles must not use it afterwards.
  int result = sqlite3_close(db_);
  db_ = nullptr;
  return result;
}

// An open savepoint also ends autocommit mode, even without a BEGIN.
BOOL CSqliteDb::IsAutocommit() const { return db_ != nullptr && sqlite3_get_autocommit(db_) != 0; }

}  // namespace QzCommon
