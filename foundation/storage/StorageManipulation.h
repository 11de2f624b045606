#pragma once
// A statement-table entry that changes rows. An entry whose text holds more
// than one statement runs them in order, with the same row bound to each,
// inside a savepoint of their own, so they take effect together or not at
// all. Storage worker only.

#include <memory>

#include "foundation/storage/SqliteStatement.h"
#include "foundation/storage/StorageStatement.h"

namespace QzGlobal {

class CStorageManipulation : public CStorageStatement {
 public:
  using CStorageStatement::CStorageStatement;

 protected:
  std::vector<QzCommon::CSqliteStatement*> Prepared() override;
  BOOL Prepare() override;
  BOOL Run(CStorageStatementParameter* parameter) override;
  void FinalizeAll() override { parts_.clear(); }

 private:
  std::vector<std::unique_ptr<QzCommon::CSqliteBindingManipulation>> parts_;
};

}  // namespace QzGlobal
