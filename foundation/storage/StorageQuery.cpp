#include "foundation/storage/StorageQuery.h"

#include <sqlite3.h>

#include "foundation/storage/SqliteDb.h"
#include "foundation/storage/StorageStatementMgr.h"

namespace QzGlobal {

int64_t CStorageResultColumns::Int64(int column) const { return sqlite3_column_int64(statement_, column); }

std::vector<QzCommon::CSqliteStatement*> CStorageQuery::Prepared() {
  if (!query_.IsPrepared()) return {};
  return {&query_};
}

BOOL CStorageQuery::Prepare() {
  QzCommon::CSqliteDb db(manager_->GetConnection());
  return db.Prepare(Sql().c_str(), query_);
}

namespace {
// The row loop has checked the index and that a row is there, so the column
// is read straight from the statement, with one call for its type.
CStorageValue ReadColumn(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
      return CStorageValue(static_cast<int64_t>(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
      return CStorageValue(sqlite3_column_double(statement, column));
    case SQLITE_TEXT: {
      const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(statement, column));
      return CStorageValue(std::u16string_view(text != nullptr ? text : u""));
    }
    case SQLITE_BLOB: {
      const void* data = sqlite3_column_blob(statement, column);
      const int size = sqlite3_column_bytes(statement, column);
      return CStorageValue::FromBytes(data != nullptr && size > 0 ? data : "", data != nullptr ? static_cast<size_t>(size) : 0);
    }
    default:
      return CStorageValue();
  }
}

std::unique_ptr<CStorageValueVector> ReadRow(sqlite3_stmt* statement, int columns) {
  auto row = std::make_unique<CStorageValueVector>();
  row->Reserve(static_cast<size_t>(columns));
  for (int column = 0; column < columns; ++column) row->Append(ReadColumn(statement, column));
  return row;
}

// Holds the connection's mutex (none when SQLite runs without one) while
// rows are read and stepped through: every column read takes it otherwise,
// and taking it again while held costs no atomic operation.
class ConnectionLock {
 public:
  explicit ConnectionLock(sqlite3* db) : mutex_(sqlite3_db_mutex(db)) { sqlite3_mutex_enter(mutex_); }
  ~ConnectionLock() { sqlite3_mutex_leave(mutex_); }
  ConnectionLock(const ConnectionLock&) = delete;
  ConnectionLock& operator=(const ConnectionLock&) = delete;

 private:
  sqlite3_mutex* const mutex_;
};
}  // namespace

BOOL CStorageQuery::ReadRows(CStorageStatementParameter* parameter) {
  if (!query_.IsPrepared()) return FALSE;
  if (!query_.IsStepped() && !query_.Begin()) return FALSE;
  int columns = Definition()->resultColumns;
  if (columns < 0) {
    columns = query_.ColumnCount();
    if (columns < 1) {
      query_.Reset();
      return FALSE;
    }
  }
  if (query_.ColumnCount() < columns) {
    query_.Reset();
    return FALSE;
  }
  CStorageRowSink* sink = parameter->GetRowSink();
  // Only this worker uses the connection, so holding its mutex for the
  // whole read keeps nobody waiting.
  const ConnectionLock lock(query_.Connection());
  while (!query_.IsEndOfRows()) {
    if (sink != nullptr)
      sink->Append(CStorageResultColumns(query_.Handle()));
    else
      parameter->AppendResultRow(ReadRow(query_.Handle(), columns));
    if (!query_.Next()) return FALSE;
  }
  parameter->SetResultColumnCount(columns);
  query_.Reset();
  return TRUE;
}

}  // namespace QzGlobal
