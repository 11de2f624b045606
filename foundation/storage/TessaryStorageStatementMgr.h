#pragma once
// The kernel's statement manager: verification runs the task database's
// module table in one transaction and maps every module that falls back to
// a versioned table (TaskBase -> TaskBase11). Threads as
// CStorageStatementMgr.

#include <atomic>

#include "foundation/storage/StorageStatementMgr.h"

namespace QzTessary {

class CTessaryStorageStatementMgr : public QzGlobal::CStorageStatementMgr {
 public:
  BOOL VerifyTables() override;
  // Any thread, after the verifying command has come back.
  BOOL HasVerificationFailed() const { return verificationFailed_.load() ? TRUE : FALSE; }

 private:
  BOOL VerifyAllModules();

  std::atomic<bool> verificationFailed_{false};
};

}  // namespace QzTessary
