#pragma once

// What the task cache, the task lists and the task enumerators need of a
// task's always-resident basic record (CTaskBasic implements it). Nothing
// here counts a reference; the cache counts through GetCacheUnknown.
//
// Threads: owning thread only.

#include "tessary/Unknown.h"
#include "tessary/WinTypes.h"

namespace QzTessary {

class CCategory;

// Whether a task's main or full object is loaded and whether it may be
// released: kReleasable when nothing but its own task holds it and nothing
// else keeps it (CTask::IsReleasable, CTaskExtra::IsReleasable).
enum class CachedObjectState { kAbsent, kReleasable, kHeld };

class CTaskCacheItem {
 public:
  // All ones when the task has no id.
  virtual ULONGLONG GetCacheId() const = 0;
  // The task's COM identity: the cache counts its reference on it, and an
  // enumerator holds it and hands it out as ITaskBasic.
  virtual IUnknown* GetCacheUnknown() = 0;
  virtual bool IsSubTask() const = 0;
  virtual const CCategory* GetOwnerCategory() const = 0;
  // Whether the UserRead flag (0x08) is set.
  virtual bool IsUserRead() const = 0;
  // Whether the task's status is one in which it may hold a running slot
  // (StartPending, Started, StopPending, StartWaiting); the running-task
  // count checks the rest.
  virtual bool MayHoldRunningSlot() const = 0;

  virtual CachedObjectState GetMainObjectState() const = 0;
  virtual CachedObjectState GetFullObjectState() const = 0;
  // Lowers the load level by one step when the object on top (the full
  // object, else the main object) is releasable and the task is not
  // running: the object is detached and released. A task that keeps the
  // object does nothing. The cache calls this only for tasks it has not
  // pinned, some time after they were last released (see CTaskCache).
  virtual void DropTopObject() = 0;

 protected:
  ~CTaskCacheItem() = default;
};

}  // namespace QzTessary
