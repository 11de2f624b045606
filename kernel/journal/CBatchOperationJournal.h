#pragma once

// The batch operation journal: while open it would collect the task
// inserted/removed and view-change events of a batch and wrap its storage
// work in one transaction. This kernel never opens it (its slots answer
// E_NOTIMPL), so it records nothing and every caller fires at once. The
// kernel hands it the two managers at its second phase and lets it go
// before the command manager stops, so no flush can reach a stopped or
// deleted command manager.
//
// Threads: owning thread only.

#include "platform/thread/OwningThreadChecker.h"
#include "tessary/WinTypes.h"

namespace QzTessary {

class CCategoryMgr;
class CTaskMgr;

class CBatchOperationJournal {
 public:
  void SetCategoryMgr(CCategoryMgr* categoryMgr) { categoryMgr_ = categoryMgr; }
  void SetTaskMgr(CTaskMgr* taskMgr) { taskMgr_ = taskMgr; }
  CCategoryMgr* GetCategoryMgr() const { return categoryMgr_; }
  CTaskMgr* GetTaskMgr() const { return taskMgr_; }

  BOOL IsStarted() const { return FALSE; }
  // Flushes what a batch holds (nothing) and forgets the managers.
  void Close();

 private:
  // Immutable after construction: debug builds check each public entry.
  const tessary::platform::OwningThreadChecker owner_;
  // Owning thread only; the managers are members of the same kernel.
  CCategoryMgr* categoryMgr_ = nullptr;
  CTaskMgr* taskMgr_ = nullptr;
};

}  // namespace QzTessary
