#pragma once
// A statement-table entry that reads rows into its parameter.
// Storage worker only.

#include "foundation/storage/SqliteQuery.h"
#include "foundation/storage/StorageStatement.h"

namespace QzGlobal {

class CStorageQuery : public CStorageStatement {
 public:
  using CStorageStatement::CStorageStatement;

  // Steps through the result and appends one row per result row. Fails when
  // a step fails (rows read so far stay) or the result has fewer columns
  // than the entry reads.
  BOOL ReadRows(CStorageStatementParameter* parameter);

 protected:
  std::vector<QzCommon::CSqliteStatement*> Prepared() override;
  BOOL Prepare() override;
  BOOL Run(CStorageStatementParameter* parameter) override { return ReadRows(parameter); }
  void FinalizeAll() override { query_.Finalize(); }

 private:
  QzCommon::CSqliteBindingQuery query_;
};

}  // namespace QzGlobal
