#pragma once

// What the category manager needs of the kernel that embeds it. Owning
// thread only.

#include <cstdint>
#include <vector>

#include "tessary/WinTypes.h"

namespace QzGlobal {
class CCommandMgr;
class CConfigurationMgr;
}

namespace QzTessary {

class CTaskMgr;
class CBatchOperationJournal;

class CCategoryMgrDriver {
 public:
  virtual QzGlobal::CCommandMgr* GetCommandMgr() = 0;
  // The "MaxCategoryId" / "MaxCategoryViewId" counters, written with the rows.
  virtual QzGlobal::CConfigurationMgr* GetConfigurationMgr() = 0;
  virtual CTaskMgr* GetTaskMgr() = 0;
  virtual CBatchOperationJournal* GetBatchOperationJournal() = 0;
  // The current user's texts (each falls back to the user id); may be null.
  virtual const WCHAR* GetUserName() = 0;
  virtual const WCHAR* GetUserAltName() = 0;
  virtual const WCHAR* GetUserId() = 0;
  // 16 bytes, or empty without a password.
  virtual const std::vector<uint8_t>& GetUserPasswordDigest() = 0;

 protected:
  ~CCategoryMgrDriver() = default;
};

}  // namespace QzTessary
