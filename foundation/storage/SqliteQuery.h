#pragma once
// A prepared SQLite query: the first step (Begin), further steps (Next),
// Reset and typed column readers. Same threading as CSqliteStatement.

#include "foundation/storage/SqliteStatement.h"

namespace QzCommon {

class CSqliteQuery : public CSqliteStatement {
 public:
  ~CSqliteQuery() override;

  // First step. A result other than ROW or DONE resets and fails (column
  // count -1); otherwise records end-of-rows and the column count.
  BOOL Begin();
  // Further steps, with the same failure handling as Begin.
  BOOL Next();
  // Back to the start, bindings kept; column count -1 on success.
  BOOL Reset();
  int Finalize() override;

  // Readers fail (FALSE, or null for GetBlob) without a statement, for an
  // index outside [0, column count) or for a NULL column.
  BOOL GetInt64(int column, int64_t* value) const;
  BOOL GetDouble(int column, double* value) const;
  // Valid until the next step, reset or finalize; stops at the first NUL.
  BOOL GetText(int column, const char16_t** text) const;
  // Null for a zero-byte blob, with `size` 0.
  const void* GetBlob(int column, int* size) const;
  // The column's storage class (SQLITE_INTEGER ...); 0 for a bad index.
  int ColumnType(int column) const;

  int ColumnCount() const { return columnCount_; }
  BOOL IsEndOfRows() const { return endOfRows_; }
  // Whether Begin has run since the last reset.
  BOOL IsStepped() const { return columnCount_ >= 0; }

 protected:
  void Attach(sqlite3* db, sqlite3_stmt* statement) override;

 private:
  BOOL StepOnce();
  BOOL IsReadable(int column) const;

  int columnCount_ = -1;
  BOOL endOfRows_ = FALSE;
};

using CSqliteBindingQuery = CSqliteQuery;

}  // namespace QzCommon
