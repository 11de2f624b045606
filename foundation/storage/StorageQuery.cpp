#include "foundation/storage/StorageQuery.h"

#include <sqlite3.h>

#include "foundation/storage/SqliteDb.h"
#include "foundation/storage/StorageStatementMgr.h"

namespace QzGlobal {

std::vector<QzCommon::CSqliteStatement*> CStorageQuery::Prepared() {
  if (!query_.IsPrepared()) return {};
  return {&query_};
}

BOOL CStorageQuery::Prepare() {
  QzCommon::CSqliteDb db(manager_->GetConnection());
  return db.Prepare(Sql().c_str(), query_);
}

namespace {
CStorageValue ReadColumn(const QzCommon::CSqliteQuery& query, int column) {
  switch (query.ColumnType(column)) {
    case SQLITE_INTEGER: {
      int64_t value = 0;
      query.GetInt64(column, &value);
      return CStorageValue(value);
    }
    case SQLITE_FLOAT: {
      double value = 0;
      query.GetDouble(column, &value);
      return CStorageValue(value);
    }
    case SQLITE_TEXT: {
      const char16_t* text = nullptr;
      query.GetText(column, &text);
      return CStorageValue(std::u16string_view(text != nullptr ? text : u""));
    }
    case SQLITE_BLOB: {
      int size = 0;
      const void* data = query.GetBlob(column, &size);
      return CStorageValue::FromBytes(data != nullptr ? data : "", static_cast<size_t>(size));
    }
    default:
      return CStorageValue();
  }
}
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
  while (!query_.IsEndOfRows()) {
    auto row = std::make_unique<CStorageValueVector>();
    for (int column = 0; column < columns; ++column) row->Append(ReadColumn(query_, column));
    parameter->AppendResultRow(std::move(row));
    if (!query_.Next()) return FALSE;
  }
  parameter->SetResultColumnCount(columns);
  query_.Reset();
  return TRUE;
}

}  // namespace QzGlobal
