/*
 * Steps a compiled statement and guards its column readers with two pieces of state: the column
 * count and the end-of-rows flag. Attach, Reset, Finalize and a failed step set the count to -1,
 * which makes the readers refuse. Only Begin sets a real count, so it must come before Next and
 * before any read.
 */
#include "foundation/storage/SqliteQuery.h"

#include <sqlite3.h>

namespace QzCommon {

CSqliteQuery::~CSqliteQuery() { columnCount_ = -1; }

void CSqliteQuery::Attach(sqlite3* db, sqlite3_stmt* statement) {
  CSqliteStatement::Attach(db, statement);
  columnCount_ = -1;
  endOfRows_ = FALSE;
}

BOOL CSqliteQuery::StepOnce() {
  if (statement_ == nullptr) {
    lastResult_ = 0;
    return FALSE;
  }
  lastResult_ = sqlite3_step(statement_);
  // sqlite3_reset returns a code of its own, which is dropped so that lastResult_ keeps the step's
  // error.
  if (lastResult_ != SQLITE_ROW && lastResult_ != SQLITE_DONE) {
    sqlite3_reset(statement_);
    columnCount_ = -1;
    return FALSE;
  }
  endOfRows_ = lastResult_ == SQLITE_DONE ? TRUE : FALSE;
  return TRUE;
}

BOOL CSqliteQuery::Begin() {
  if (!StepOnce()) return FALSE;
  columnCount_ = sqlite3_column_count(statement_);
  return TRUE;
}

// The count from Begin still holds, since the columns belong to the statement and not to the row.
BOOL CSqliteQuery::Next() { return StepOnce(); }

BOOL CSqliteQuery::Reset() {
  if (statement_ == nullptr) {
    lastResult_ = 0;
    return FALSE;
  }
  lastResult_ = sqlite3_reset(statement_);
  if (lastResult_ != SQLITE_OK) return FALSE;
  columnCount_ = -1;
  return TRUE;
}

int CSqliteQuery::Finalize() {
  columnCount_ = -1;
  return CSqliteStatement::Finalize();
}

BOOL CSqliteQuery::IsReadable(int column) const {
  // After SQLITE_DONE there is no current row and column access is undefined, so the flag is
  // tested before SQLite is asked.
  return statement_ != nullptr && column >= 0 && column < columnCount_ && !endOfRows_ &&
         sqlite3_column_type(statement_, column) != SQLITE_NULL;
}

int CSqliteQuery::ColumnType(int column) const {
  if (statement_ == nullptr || column < 0 || column >= columnCount_ || endOfRows_) return 0;
  return sqlite3_column_type(statement_, column);
}

BOOL CSqliteQuery::GetInt64(int column, int64_t* value) const {
  if (!IsReadable(column)) return FALSE;
  *value = sqlite3_column_int64(statement_, column);
  return TRUE;
}

BOOL CSqliteQuery::GetDouble(int column, double* value) const {
  if (!IsReadable(column)) return FALSE;
  *value = sqlite3_column_double(statement_, column);
  return TRUE;
}

BOOL CSqliteQuery::GetText(int column, const char16_t** text) const {
  if (!IsReadable(column)) return FALSE;
  *text = static_cast<const char16_t*>(sqlite3_column_text16(statement_, column));
  // For a non-NULL column, null means the conversion to text ran out of memory.
  return *text != nullptr ? TRUE : FALSE;
}

const void* CSqliteQuery::GetBlob(int column, int* size) const {
  if (!IsReadable(column)) return nullptr;
  // The data is fetched before the size, the order SQLite advises, because fetching may convert
  // the value and change its length.
  const void* data = sqlite3_column_blob(statement_, column);
  *size = sqlite3_column_bytes(statement_, column);
  return *size == 0 ? nullptr : data;
}

}  // namespace QzCommon
