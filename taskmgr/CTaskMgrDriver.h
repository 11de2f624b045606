#pragma once

// What the task manager needs of the kernel that embeds it. Owning thread
// only.

#include "tessary/WinTypes.h"

namespace QzGlobal {
class CNotifyWindow;
class CCommandMgr;
class CConfigurationMgr;
class CStorageStatementMgr;
}  // namespace QzGlobal

namespace QzTessary {

class CCategoryMgr;
class CBatchOperationJournal;

class CTaskMgrDriver {
 public:
  virtual QzGlobal::CNotifyWindow* GetNotifyWindow() = 0;
  virtual QzGlobal::CCommandMgr* GetCommandMgr() = 0;
  virtual CCategoryMgr* GetCategoryMgr() = 0;
  virtual QzGlobal::CConfigurationMgr* GetConfigurationMgr() = 0;
  virtual QzGlobal::CStorageStatementMgr* GetStorageStatementMgr() = 0;
  virtual CBatchOperationJournal* GetBatchOperationJournal() = 0;
  // Whether the kernel's initialise command has completed.
  virtual BOOL IsStarted() = 0;
  virtual BOOL IsCommonP2sChannelEnabled() = 0;
  virtual BOOL IsCommonP2pChannelEnabled() = 0;
  // Each falls back to the user id when its own text is empty; may be null.
  virtual const WCHAR* GetUserName() = 0;
  virtual const WCHAR* GetUserAltName() = 0;
  virtual const WCHAR* GetUserId() = 0;
  // The received bytes of a task that leaves, counted into the flow of
  // channel 6; the caller passes them only for tasks that count there.
  virtual void AddRemovedTaskFlow(ULONGLONG receivedBytes) = 0;

 protected:
  ~CTaskMgrDriver() = default;
};

}  // namespace QzTessary
